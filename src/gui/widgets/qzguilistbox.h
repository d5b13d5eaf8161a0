#pragma once
#include "gui/widgets/qzguieditbox.h"

class qzguiarrow;
class qzguibox;
class qzguilistboxpulldown;
class qzguiselectorlist;

// The drop-down choice of the in-flight windows: a read-only edit box showing the chosen entry, a down-arrow button
// at its right and a pull-down list of text entries that a press on the box opens. The choice is the anchor entry of
// the list's group; choosing raises 36 on the box. Owns its button, arrow and pull-down through the frame tree;
// render thread only.
class qzguilistbox : public qzguieditbox
{
public:
    qzguilistbox();
    ~qzguilistbox() override;

    std::string_view GetTypeName() const override { return "qzguilistbox"; }

    // From the pull-down: the box shows the chosen entry's text. The event then reaches the bindings whoever sent it.
    void OnChildEvent(qzguiobject* sender) override;
    // Clears the list's selection.
    void OnSelectNone() override;
    void ApplyAlternateStyle() override;
    // Up and Down step the choice; Escape, Return and Space close a shown pull-down.
    int OnKeyDown(int key, int modifiers, int character) override;

    // A new last entry showing the text; releasing the pointer on it closes the pull-down.
    void AddItem(const qzstring& text);

    // The box width that shows the text whole in the box's font: the text's advance, its margins, the box's
    // borders and the arrow button.
    int32_t WidthToShow(const qzstring& text) const;
    // The room the shown text has: the box's inner width less the text's margins and the arrow button.
    int32_t GetTextRoom() const;

    qzguibox* GetArrowButton() const { return m_ArrowButton; }

    qzguiarrow* GetArrow() const { return m_Arrow; }

    qzguilistboxpulldown* GetPullDown() const { return m_PullDown; }

    qzguiselectorlist* GetList() const;

private:
    qzguibox* m_ArrowButton = nullptr; // child
    qzguiarrow* m_Arrow = nullptr;     // child of the arrow button
    qzguilistboxpulldown* m_PullDown = nullptr;
};
