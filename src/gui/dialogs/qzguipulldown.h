#pragma once
#include "gui/base/qzguiframe.h"

#include <cstdint>

class qzguimenubar;
class qzguipulldownselector;
class qzguiselectablegroup;
class qzguiseparatorh;
class qzstring;

// The panel of a menu or a context menu: entries stacked from the top, each with a left column (check mark or
// icon), a text and a right column (key name); an entry may open a sub-menu, itself a pull-down hanging at the
// entry's right side. A popup: while shown it is in the GUI's popup list and a press outside every popup closes
// it. Owns a single-selection, wrapping group of its entries; the group's change reaches the pull-down's 36 with
// the group as parameter. At most one sub-menu of a pull-down is open. Owned by its title, entry or window (the
// entries and sub-menus are its children); render thread only.
class qzguipulldown : public qzguiframe
{
public:
    explicit qzguipulldown(int kind); // kind 1 gives every entry's left column 16 × 14 pixels
    ~qzguipulldown() override;        // the group goes before the entries

    std::string_view GetTypeName() const override { return "qzguipulldown"; }

    const qzguiskin& GetSkin() const override;

    void DrawFocus() override {}

    // Building; every call goes to the current pull-down, which AddSubmenu moves down to the newest sub-menu.
    void AddSeparator();
    void AddTextEntry(const qzstring& text);
    // The pull-down takes the text item and the optional left item; clicking the entry closes this pull-down,
    // clicking it also clicks the left item (a check box toggles). The new entry.
    qzguipulldownselector* AddEntry(qzguiitem* text, qzguiitem* left, const qzstring& rightText);
    // Gives the last entry a sub-menu that later entries fill; pressing or hovering the entry opens it. Nothing
    // without a last entry.
    void AddSubmenu();

    void Open() override;
    void Close() override;
    void Disable() override; // its entries, not the pull-down itself
    // The pull-down itself as sender (an entry hovered) closes the open sub-menu; the group's changes only pass on.
    void OnChildEvent(qzguiobject* sender) override;

    void OnStepUp() override { StepBack(); }

    void OnStepDown() override { StepForward(); }

    int OnKeyDown(int key, int modifiers, int character) override;

    // The previous or next entry becomes current and lights up, wrapping; nothing without entries.
    void StepBack();
    void StepForward();
    // The first entry becomes current unless it is already.
    void SelectFirstEntry();

    int32_t GetKind() const { return m_Kind; }

    qzguimenubar* GetMenuBar() const { return m_MenuBar; }

    void SetMenuBar(qzguimenubar* bar) { m_MenuBar = bar; }

    qzguipulldown* GetParentPullDown() const { return m_ParentPullDown; }

    void SetParentPullDown(qzguipulldown* parent) { m_ParentPullDown = parent; }

    qzguipulldownselector* GetLastEntry() const { return m_LastEntry; }

    void SetLastEntry(qzguipulldownselector* entry) { m_LastEntry = entry; }

    qzguipulldown* GetCurrentPullDown() const { return m_Current; }

    // Where the next entries go: this pull-down again after a sub-menu is filled, or one of its sub-menus.
    void SetCurrentPullDown(qzguipulldown* menu) { m_Current = menu != nullptr ? menu : this; }

    qzguipulldown* GetOpenSubmenu() const { return m_OpenSubmenu; }

    void SetOpenSubmenu(qzguipulldown* submenu) { m_OpenSubmenu = submenu; }

    qzguiselectablegroup* GetGroup() const { return m_Group; }

    qzguiseparatorh* GetLastSeparator() const { return m_LastSeparator; }

    bool IsInPopupList() const;

protected:
    // The closing steps that pull-downs and pop-ups share around the base closing.
    void CloseChain();
    // A key this pull-down does not use: to the parent pull-down, else to the menu bar, else unused.
    int PassKeyOn(int key, int modifiers, int character);
    void Step(int groupEvent);

private:
    int32_t m_Kind = 0;
    qzguimenubar* m_MenuBar = nullptr;            // not owned; the bar whose menu this is
    qzguipulldown* m_ParentPullDown = nullptr;    // not owned; for a sub-menu, the pull-down whose entry opens it
    qzguipulldownselector* m_LastEntry = nullptr; // a descendant; where AddSubmenu attaches
    qzguipulldown* m_Current = this;              // this or a descendant: where new entries go
    qzguipulldown* m_OpenSubmenu = nullptr;       // a descendant
    qzguiselectablegroup* m_Group = nullptr;      // owned
    qzguiseparatorh* m_LastSeparator = nullptr;   // a descendant
};
