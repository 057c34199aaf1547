/*
 * Builds interface elements in code: an object is created under its parent, given a RectTransform,
 * and then given a picture, text or a button. Panel, Icon, Label, MakeButton and Bar all start
 * from Element, and their pictures go through AddImage, so placement and picture setup each live
 * in one place. Sprites come from the sheet that RegisterUISource registers, so that call has to
 * come before any builder is given a slice number.
 */
#include "content/ui/UiKit.h"

#include "content/ui/UiSource.h"
#include "platform/render/Rendering.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace content::ui {

Canvas* ScreenCanvas(SceneObject* object, int sortOrder) {
    Canvas* canvas = object->AddComponent<Canvas>();
    canvas->renderMode = Canvas::RenderMode::ScreenSpace;
    canvas->sortOrder = sortOrder;
    // The object may already have a RectTransform by now, so one is added only when the lookup
    // finds none.
    if (object->GetComponent<RectTransform>() == nullptr) {
        object->AddComponent<RectTransform>();
    }
    return canvas;
}

SceneObject* Element(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size) {
    SceneObject* element = SceneObject::Create(name, parent);
    element->AddComponent<RectTransform>()->PlaceAt(anchor, offset, size);
    return element;
}

SceneObject* Filler(SceneObject* parent, const std::string& name, float inset) {
    SceneObject* element = SceneObject::Create(name, parent);
    element->AddComponent<RectTransform>()->Stretch(inset);
    return element;
}

Image* AddImage(SceneObject* element, const Color& color, int slice, float cornerRadius) {
    Image* image = element->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = cornerRadius;
    // Slice 0 is a real picture, so only negative numbers mean that no sprite is set.
    if (slice >= 0) {
        image->sprite = UISourceSlice(slice);
    }
    return image;
}

SceneObject* Panel(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size,
                   const Color& color, float cornerRadius) {
    SceneObject* panel = Element(parent, name, anchor, offset, size);
    AddImage(panel, color, -1, cornerRadius);
    return panel;
}

SceneObject* Icon(SceneObject* parent, const std::string& name, int slice, Vec2 anchor, Vec2 offset,
                  Vec2 size, const Color& tint) {
    SceneObject* icon = Element(parent, name, anchor, offset, size);
    // Taps pass through the icon to whatever lies beneath it, such as a button it decorates.
    AddImage(icon, tint, slice)->raycastTarget = false;
    return icon;
}

Text* Label(SceneObject* parent, const std::string& name, const std::string& text, int fontSize,
            const Color& color, Vec2 anchor, Vec2 offset, Vec2 size, Text::Align align) {
    SceneObject* element = Element(parent, name, anchor, offset, size);
    Text* label = element->AddComponent<Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->align = align;
    return label;
}

Text* Outlined(Text* label) {
    label->outlineColor = Color{0.12f, 0.08f, 0.05f, 0.92f};
    return label;
}

Button* MakeButton(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset, Vec2 size,
                   const Color& face, const std::string& text, int fontSize, const Color& textColor,
                   int slice) {
    SceneObject* element = Element(parent, name, anchor, offset, size);
    // A sprite face brings its own corners, so its radius is 0. A plain face rounds by 0.3 of its
    // shorter side: 300 x 100 gives a radius of 30.
    Image* image = AddImage(element, face, slice, slice >= 0 ? 0.0f : std::min(size.x, size.y) * 0.3f);
    Button* button = element->AddComponent<Button>();
    button->targetGraphic = image;
    if (!text.empty()) {
        // The label is a child centred on the button with the same size, so its alignment works
        // across the whole face.
        Label(element, "Text", text, fontSize, textColor, Centre, Vec2(0.0f), size);
    }
    return button;
}

SceneObject* Bar(SceneObject* parent, const std::string& backgroundName, const std::string& barName,
                 Vec2 anchor, Vec2 offset, Vec2 size, const Color& fill) {
    SceneObject* background = Element(parent, backgroundName, anchor, offset, size);
    // Half the height as radius turns the short ends into half circles.
    AddImage(background, Palette::Slot, -1, size.y * 0.5f)->raycastTarget = false;
    SceneObject* bar = Filler(background, barName, 6.0f);
    // The inset of 6 on each edge takes 12 off the height, so the fill needs its own radius to
    // keep round ends: a bar 40 high has radius 20 outside and 14 inside. The height must exceed
    // 12 for this radius to be positive.
    Image* image = AddImage(bar, fill, -1, (size.y - 12.0f) * 0.5f);
    image->raycastTarget = false;
    return bar;
}

} // namespace content::ui
