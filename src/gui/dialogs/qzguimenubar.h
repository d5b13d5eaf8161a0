#pragma once
#include "core/memory/qzlist.h"
#include "gui/dialogs/qzguitoolbar.h"

#include <cstdint>

class qzguimenuselector;
class qzguipulldown;
class qzguiselectablegroup;
class qzguitext;
class qzstring;

// The main menu: a horizontal tool bar of menu titles, each opening its pull-down below it. Hovering titles while
// a menu is open moves the open menu along; with none open it only highlights. Alt, Escape, the arrows, Tab and
// Return drive it from the keyboard. At most one menu is open (the open pull-down). Owns a wrapping single-
// selection group of its titles, attached as a child object; the pull-downs are children of their titles. Built
// once by the simulator's GUI and kept; render thread only.
class qzguimenubar : public qzguitoolbar
{
public:
    qzguimenubar();
    ~qzguimenubar() override;

    std::string_view GetTypeName() const override { return "qzguimenubar"; }

    const qzguiskin& GetSkin() const override;

    void DrawFocus() override {}

    // Shown as any item, then in front of its siblings.
    void Show() override;
    void OnChildEvent(qzguiobject* sender) override;
    int OnKeyDown(int key, int modifiers, int character) override;

    // The bar that AddMenu and AddMenuItem build on; its owner sets it after making the bar and clears it before
    // deleting it (the bar's destructor clears it too). None at first.
    static qzguimenubar* GetCurrent();
    static void SetCurrent(qzguimenubar* bar);

    // A menu (title and pull-down of that kind) on the current bar, which records it as its last menu; none
    // without a current bar.
    static qzguipulldown* AddMenu(const qzstring& title, int kind);
    // An entry showing the text in the bar's font size on the bar's last menu; the entry's text item, none (and
    // nothing added) when the bar has no menu yet.
    static qzguitext* AddMenuEntry(qzguimenubar* bar, const qzstring& text, qzguiitem* left, const qzstring& rightText);
    // A disabled caption line, centred, on the current bar's last menu, outside every group so that stepping
    // skips it. Nothing without one.
    static void AddMenuItem(const qzstring& caption);

    // A title and its pull-down of that kind on this bar; the pull-down becomes the last menu.
    qzguipulldown* AddMenuHere(const qzstring& title, int kind);

    int32_t GetFontSize() const { return m_FontSize; }

    qzguipulldown* GetLastMenu() const { return m_LastMenu; }

    qzguipulldown* GetOpenPullDown() const { return m_OpenPullDown; }

    void SetOpenPullDown(qzguipulldown* menu) { m_OpenPullDown = menu; }

    const qzlist<qzguipulldown*, 8>& GetMenus() const { return m_Menus; }

    qzguiselectablegroup* GetTitleGroup() const { return m_TitleGroup; }

private:
    // Makes a text of the bar's font size that keeps the size it measured.
    qzguitext* MakeText(const qzstring& text) const;

    int32_t m_FontSize = 14;
    qzguipulldown* m_LastMenu = nullptr;          // a descendant
    qzguipulldown* m_OpenPullDown = nullptr;      // a descendant
    qzlist<qzguipulldown*, 8> m_Menus;            // in the order added; the pull-downs are the titles' children
    qzguiselectablegroup* m_TitleGroup = nullptr; // a child object
};
