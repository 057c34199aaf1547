/*
 * Turns a scene's root canvases into batches of images and texts, back to front. BuildUiDrawList
 * orders the canvases, lays each out through UiLayout and walks the resulting nodes in order, so
 * node order becomes drawing order. A Placement converts rectangles, lengths and clips into the
 * batch's units, and a map built beforehand supplies the button tints. Rows of open dropdowns
 * follow their canvas's nodes, or go into one final batch for screen canvases.
 */
#include "platform/ui/UiDrawList.h"

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

Color Multiply(const Color& a, const Color& b) {
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Places an element's rectangle (its own units) into the batch's units: screen pixels for screen
// canvases, canvas units for world canvases.
struct Placement {
    // Held by reference, so the layout that owns the frame must outlive the Placement.
    const CanvasFrame& frame;

    void Put(UiDrawItem& item, const Affine2& toCanvas, const Vec2& min, const Vec2& max) const {
        const float scale = frame.world ? 1.0f : frame.scale;
        // Only the centre goes through the full transform; the rectangle is rebuilt unturned
        // around it and the turn is stored apart. With scale 2 and origin (400,300), a 50 by 20
        // element centred at (10,20) gets centre (420,340) and size 100 by 40, so it spans
        // (370,320) to (470,360).
        const Vec2 centre =
            toCanvas.Apply((min + max) * 0.5f) * scale + (frame.world ? Vec2(0.0f) : frame.origin);
        const Vec2 size = (max - min) * Vec2(glm::length(toCanvas.x), glm::length(toCanvas.y)) * scale;
        item.min = centre - size * 0.5f;
        item.max = centre + size * 0.5f;
        item.rotation = toCanvas.IsAxisAligned() ? 0.0f : toCanvas.RotationDegrees();
    }

    // Canvas units to batch units for lengths (font sizes, corner radii) of an element.
    float Length(const Affine2& toCanvas) const {
        // The vertical axis sets the length, so stretching an element only sideways leaves its
        // font size and corner radius alone.
        return glm::length(toCanvas.y) * (frame.world ? 1.0f : frame.scale);
    }

    void Clip(UiDrawItem& item, const CanvasLayout& layout, int clip) const {
        // A negative index means no mask applies; the item then keeps its equal clip corners,
        // which stand for the whole screen.
        if (clip < 0) {
            return;
        }
        const UiClip& box = layout.clips[static_cast<std::size_t>(clip)];
        if (frame.world) {
            item.clipMin = box.min;
            item.clipMax = box.max;
        } else {
            item.clipMin = box.min * frame.scale + frame.origin;
            item.clipMax = box.max * frame.scale + frame.origin;
        }
        // An empty clip rectangle would read as "no clip": keep it a hair wide so it hides all.
        if (item.clipMin == item.clipMax) {
            item.clipMax.x += 1e-3f;
        }
    }
};

// The press tint of every image that a button shows its feedback on.
std::unordered_map<const Image*, Color> Tints(const CanvasLayout& layout) {
    // Keyed by image because a button's target may sit on another object, drawn before or after
    // the button. If two enabled buttons share an image, the later one in node order sets the
    // tint.
    std::unordered_map<const Image*, Color> tints;
    for (const UiNode& node : layout.nodes) {
        for (const Button* button : node.object->GetComponents<Button>()) {
            if (button->IsEnabled()) {
                if (const Image* image = button->TargetImage()) {
                    tints[image] = button->CurrentTint();
                }
            }
        }
    }
    return tints;
}

void AddNode(const UiNode& node, const CanvasLayout& layout, const Placement& place,
             const std::unordered_map<const Image*, Color>& tints, std::vector<UiDrawItem>& items) {
    // The image is added before the text, so a label on the same object lies over its background.
    if (const Image* image = node.object->GetComponent<Image>(); image != nullptr && image->IsEnabled()) {
        Color color = image->color;
        if (auto tint = tints.find(image); tint != tints.end()) {
            color = Multiply(color, tint->second);
        }
        // Tested after the tint is applied, so an image that its button fades to zero alpha adds
        // no item.
        if (color.a > 0.0f && image->fillAmount > 0.0f) {
            UiDrawItem item;
            item.kind = UiDrawItem::Kind::Image;
            place.Put(item, node.toCanvas, node.localMin, node.localMax);
            item.color = color;
            item.sprite = image->sprite;
            item.fill = Maths::Clamp01(image->fillAmount);
            item.cornerRadius = image->cornerRadius * place.Length(node.toCanvas);
            place.Clip(item, layout, node.clip);
            items.push_back(item);
        }
    }
    if (const Text* text = node.object->GetComponent<Text>(); text != nullptr && text->IsEnabled()) {
        if (!text->text.empty() && text->color.a > 0.0f && text->fontSize > 0) {
            UiDrawItem item;
            item.kind = UiDrawItem::Kind::Text;
            place.Put(item, node.toCanvas, node.localMin, node.localMax);
            item.color = text->color;
            item.text = text->text;
            item.fontSize = static_cast<float>(text->fontSize) * place.Length(node.toCanvas);
            item.align = text->align;
            item.verticalAlign = text->verticalAlign;
            item.outlineColor = text->outlineColor;
            place.Clip(item, layout, node.clip);
            items.push_back(item);
        }
    }
}

// The rows of an open dropdown list, on top of everything of its canvas.
void AddDropdownList(const Dropdown& dropdown, const CanvasLayout& layout, const Placement& place,
                     std::vector<UiDrawItem>& items) {
    // A dropdown whose object was left out of the layout, for example because it is inactive, has
    // no node and so shows no rows.
    const UiNode* node = nullptr;
    for (const UiNode& candidate : layout.nodes) {
        if (candidate.object == dropdown.Object()) {
            node = &candidate;
        }
    }
    if (node == nullptr) {
        return;
    }
    for (int row = 0; row < static_cast<int>(dropdown.options.size()); ++row) {
        Vec2 min;
        Vec2 max;
        if (!dropdown.RowRect(row, min, max)) {
            continue;
        }
        UiDrawItem background;
        background.kind = UiDrawItem::Kind::Image;
        // Row rectangles are in the dropdown's own coordinates, hence its node's transform. No
        // clip is set on the rows, so a mask around the dropdown does not cut its list.
        place.Put(background, node->toCanvas, min, max);
        background.color = row == dropdown.Value() ? dropdown.selectedItemColor : dropdown.listColor;
        background.cornerRadius = dropdown.cornerRadius * place.Length(node->toCanvas);
        items.push_back(background);

        UiDrawItem label;
        label.kind = UiDrawItem::Kind::Text;
        place.Put(label, node->toCanvas, min, max);
        label.color = dropdown.itemTextColor;
        label.text = dropdown.options[static_cast<std::size_t>(row)];
        label.fontSize = static_cast<float>(dropdown.itemFontSize) * place.Length(node->toCanvas);
        items.push_back(label);
    }
}

} // namespace

UiDrawList BuildUiDrawList(Scene& scene, int screenWidth, int screenHeight) {
    // At least one pixel each way, so that a window of zero size still gives the layout a positive
    // screen size.
    const Vec2 screen{static_cast<float>(std::max(screenWidth, 1)),
                      static_cast<float>(std::max(screenHeight, 1))};
    std::vector<Canvas*> world;
    std::vector<Canvas*> overlay;
    for (Canvas* canvas : UiLayout::RootCanvases(scene)) {
        (canvas->IsWorld() ? world : overlay).push_back(canvas);
    }
    // The sort is stable: canvases with equal sortOrder keep the order in which RootCanvases
    // returned them, and the later one is drawn on top.
    std::stable_sort(overlay.begin(), overlay.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });

    std::vector<const Dropdown*> open;
    if (Engine* engine = Engine::Current()) {
        if (UserInterface* ui = engine->GetModule<UserInterface>()) {
            for (const Dropdown* dropdown : ui->OpenDropdowns()) {
                open.push_back(dropdown);
            }
        }
    }

    UiDrawList list;
    UiDrawBatch lists; // open dropdown lists of screen canvases, drawn over everything
    for (const std::vector<Canvas*>* group : {&world, &overlay}) {
        for (Canvas* canvas : *group) {
            const CanvasLayout layout = UiLayout::LayOut(*canvas, screen);
            const Placement place{layout.frame};
            UiDrawBatch batch;
            batch.inWorld = layout.frame.world;
            batch.canvasToWorld = layout.frame.toWorld;
            const auto tints = Tints(layout);
            for (const UiNode& node : layout.nodes) {
                AddNode(node, layout, place, tints, batch.items);
            }
            for (const Dropdown* dropdown : open) {
                // RootCanvasOf gives the topmost canvas, so a dropdown inside a nested canvas is
                // still matched to the root being drawn here.
                if (UiLayout::RootCanvasOf(dropdown->Object()) == canvas) {
                    // World rows must stay in their canvas's batch, which carries the matrix that
                    // places them. Screen rows are already in pixels, so they can wait in the
                    // shared batch that covers later canvases too.
                    AddDropdownList(*dropdown, layout, place, batch.inWorld ? batch.items : lists.items);
                }
            }
            list.batches.push_back(std::move(batch));
        }
    }
    if (!lists.items.empty()) {
        list.batches.push_back(std::move(lists));
    }
    return list;
}
