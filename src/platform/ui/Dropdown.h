#pragma once

#include "core/Maths.h"
#include "platform/scene/Ref.h"
#include "platform/ui/UiControl.h"
#include "platform/ui/UiEvent.h"

#include <string>
#include <vector>

class Text;

// A choice among option texts. A tap opens the list of options over everything else; a tap on an
// option chooses it, a tap anywhere else closes the list without choosing. Choosing another option
// calls the change binding with the new index.
class Dropdown final : public UiControl {
public:
    std::vector<std::string> options;
    UiEvent<int> onValueChanged;
    // The label that shows the current option, if any.
    Ref<Text> captionText;

    // Look of the open list.
    float itemHeight = 0.0f; // canvas units; 0: the dropdown's own height
    int itemFontSize = 32;
    Color listColor = Color::FromBytes(255, 255, 255);
    Color selectedItemColor = Color::FromBytes(220, 232, 245);
    Color itemTextColor = Color::FromBytes(50, 50, 50);
    float cornerRadius = 0.0f;

    int Value() const { return value; }
    // Chooses an option (clamped to the list); calls the change binding when the index changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    // The text of the current option ("" with no options).
    std::string CurrentText() const;

    bool IsExpanded() const { return expanded; }
    void Show();
    void Hide();

    // The open list's rows in the dropdown's own coordinates (relative to its pivot).
    bool RowRect(int row, Vec2& min, Vec2& max) const;
    // The row under a point of the dropdown's own coordinates, or -1.
    int RowAt(const Vec2& local) const;
    // What a tap on a row does: choose it and close the list.
    void ChooseRow(int row);

private:
    void OnPointerUp(PointerEvent& event, bool isClick) override;
    void OnDisable() override { Hide(); }
    void LateUpdate() override { RefreshCaption(); }
    void RefreshCaption();
    float RowHeight() const;

    int value = 0;
    bool expanded = false;
    bool opensUpward = false; // no room below: the list opens above the dropdown
};
