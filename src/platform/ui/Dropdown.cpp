/*
 * Keeps a dropdown's chosen index, its open state and the geometry of its list. A tap toggles
 * between Show and Hide; Show also picks the direction the list opens in, which RowRect turns into
 * rectangles for RowAt to search. ChooseRow leads to SetValue, and the index is clamped and the
 * caption refreshed on the way.
 */
#include "platform/ui/Dropdown.h"

#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UserInterface.h"

void Dropdown::SetValue(int index) {
    const int previous = value;
    SetValueWithoutNotify(index);
    // Compared after clamping: with three options and value 2, SetValue(9) ends at 2 again and
    // calls nothing.
    if (value != previous) {
        onValueChanged.Invoke(value);
    }
}

void Dropdown::SetValueWithoutNotify(int index) {
    const int last = static_cast<int>(options.size()) - 1;
    value = last < 0 ? 0 : Maths::Clamp(index, 0, last);
    RefreshCaption();
}

std::string Dropdown::CurrentText() const {
    // The options are public and can shrink without the value being clamped again, so the index is
    // checked here.
    if (value < 0 || value >= static_cast<int>(options.size())) {
        return "";
    }
    return options[static_cast<std::size_t>(value)];
}

void Dropdown::RefreshCaption() {
    if (Text* caption = captionText.Get()) {
        caption->text = CurrentText();
    }
}

float Dropdown::RowHeight() const {
    if (itemHeight > 0.0f) {
        return itemHeight;
    }
    const RectTransform* rect = Object()->GetComponent<RectTransform>();
    return rect != nullptr ? rect->Size().y : 0.0f;
}

void Dropdown::Show() {
    if (options.empty() || !IsActiveAndEnabled()) {
        return;
    }
    expanded = true;
    if (UserInterface* ui = UserInterface::Current()) {
        ui->DropdownOpened(*this, true);
    }
    // Open downwards unless the list would leave the bottom of the canvas and fits better above.
    opensUpward = false;
    const RectTransform* rect = Object()->GetComponent<RectTransform>();
    Canvas* root = UiLayout::RootCanvasOf(Object());
    if (rect == nullptr || root == nullptr) {
        return;
    }
    const Vec2 screen = UiLayout::ScreenSize();
    const CanvasFrame frame = UiLayout::FrameOf(*root, screen);
    const Affine2 toCanvas = UiLayout::ToCanvas(Object(), *root, screen);
    const float listHeight = RowHeight() * static_cast<float>(options.size());
    // Canvas coordinates start at the pivot: a height of 1080 with pivot 0.5 runs from -540 to
    // 540. A 300 high list under a bottom edge at -400 would end at -700, below the canvas.
    const float canvasBottom = -frame.size.y * frame.pivot.y;
    const float canvasTop = frame.size.y * (1.0f - frame.pivot.y);
    const float belowEnd = toCanvas.Apply({rect->LocalMin().x, rect->LocalMin().y - listHeight}).y;
    const float aboveEnd = toCanvas.Apply({rect->LocalMin().x, rect->LocalMax().y + listHeight}).y;
    // When neither side has room the list still opens downwards.
    opensUpward = belowEnd < canvasBottom && aboveEnd <= canvasTop;
}

void Dropdown::Hide() {
    expanded = false;
}

bool Dropdown::RowRect(int row, Vec2& min, Vec2& max) const {
    const RectTransform* rect = Object()->GetComponent<RectTransform>();
    if (rect == nullptr || row < 0 || row >= static_cast<int>(options.size())) {
        return false;
    }
    const float height = RowHeight();
    const Vec2 own0 = rect->LocalMin();
    const Vec2 own1 = rect->LocalMax();
    const float r = static_cast<float>(row);
    if (opensUpward) {
        // Row 0 stays nearest the dropdown, so the order reads the same either way.
        min = {own0.x, own1.y + r * height};
        max = {own1.x, own1.y + (r + 1.0f) * height};
    } else {
        // With rows 40 high and the dropdown's bottom at -20, row 0 spans -60 to -20 and row 1
        // spans -100 to -60.
        min = {own0.x, own0.y - (r + 1.0f) * height};
        max = {own1.x, own0.y - r * height};
    }
    return true;
}

int Dropdown::RowAt(const Vec2& local) const {
    for (int row = 0; row < static_cast<int>(options.size()); ++row) {
        Vec2 min;
        Vec2 max;
        // Edges count as inside, so a point on the border of two rows goes to the lower index.
        if (RowRect(row, min, max) && local.x >= min.x && local.x <= max.x && local.y >= min.y &&
            local.y <= max.y) {
            return row;
        }
    }
    return -1;
}

void Dropdown::ChooseRow(int row) {
    // Closed first, so a binding called by SetValue already sees the list closed.
    Hide();
    SetValue(row);
}

void Dropdown::OnPointerUp(PointerEvent& /*event*/, bool isClick) {
    if (!isClick) {
        return;
    }
    if (expanded) {
        Hide();
    } else {
        Show();
    }
}
