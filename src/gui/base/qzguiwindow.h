#pragma once
#include "gui/base/qzguiframe.h"

class qzguititlebar;
class qzguiwindowbutton;
class qzstring;

// The top-level window of the in-flight GUI and the base of every dialog and tool window: a title strip along its
// top (the title bar with the title item, the maximize and the close button) and one content frame that every
// child added to the window goes into. Built once by its owner, added to the root screen and kept: Open and Close
// only show and hide it, through the exclusive-window queue (of the shown exclusive windows only the first is
// visible) and the modal list (the first holds the pointer). A window that keeps its relative position records
// its edges as fractions of the screen in units of 2^-18 and is placed again from them. Owned by its parent;
// render thread only.
class qzguiwindow : public qzguiframe
{
public:
    static constexpr int32_t kRelativeOne = 262144; // 2^18: the whole screen width or height
    static constexpr int32_t kNoRelative = -1;      // a relative left value meaning "no relative position"

    explicit qzguiwindow(int style = 0); // style 1 a plain content frame, any other a skinned main frame

    std::string_view GetTypeName() const override { return "qzguiwindow"; }

    // Building; a part that is already there is left as it is.
    void EnsureTitleBar();
    // Changes the text of the title item, or makes a 14-point black title text when there is none.
    void SetTitle(const qzstring& text);
    // The window takes the item; the previous title item is removed and deleted.
    void SetTitleItem(qzguiitem* item);
    void AddCloseButton();    // its click raises 47 (cancel), then 33 (close) on the window
    void AddMaximizeButton(); // its click raises 64; left of the close button
    // Places and sizes the window from its relative rectangle within the root screen's usable area; nothing
    // unless it keeps its relative position and has one.
    void ApplyRelativePosition();

    // The item operations the window replaces.
    int OnMouseWheel(int delta) override;
    void OnLeftDown() override; // remembers the rectangle for a drag or resize, then presses, activates, focuses
    void Open() override;
    void Close() override;
    void Activate() override;
    void Deactivate() override;
    void OnBlink() override; // the modal blink: the active look toggles
    void ToggleMaximize() override;
    const qzguiskin& GetSkin() const override;
    void SetSizing(int horizontal, int vertical) override; // mode 4 also goes to the content frame
    void Place(int code, const qzguiarea& rect) override;  // nothing while the window keeps its own place

    bool IsModal() const override { return m_Modal; }

    void DrawFocus() override {} // windows never show the focus mark

    void UpdateOrigin() override; // then records the relative rectangle
    // Escape clicks the close button (1); Tab and Backtab step the focus (2); Return clicks the default button
    // (1). Anything else, and any key with a modifier: 3 for a modal window, else 0; keys stop at the window.
    int OnKeyDown(int key, int modifiers, int character) override;
    void EnableScrollBars() override;
    void EnableScrollBarX() override;
    void EnableScrollBarY() override;
    // Into the content frame.
    void AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight) override;

    qzguiframe* GetContentFrame() const { return m_Content; }

    qzguiframe* GetTitleStrip() const { return m_TitleStrip; }

    qzguititlebar* GetTitleBar() const { return m_TitleBar; }

    qzguiframe* GetTitleButtonFrame() const { return m_TitleButtons; }

    qzguiitem* GetTitleItem() const { return m_TitleItem; }

    qzguiwindowbutton* GetCloseButton() const { return m_CloseButton; }

    qzguiwindowbutton* GetMaximizeButton() const { return m_MaximizeButton; }
    // Maximized: the maximize button shows its restore look.
    bool IsMaximized() const;

    void SetModal(bool modal) { m_Modal = modal; }

    bool IsExclusive() const { return m_Exclusive; }

    void SetExclusive(bool exclusive) { m_Exclusive = exclusive; }

    bool IsViewWindow() const { return m_ViewWindow; }

    void SetViewWindow(bool view) { m_ViewWindow = view; }

    bool KeepsRelativePosition() const { return m_KeepsRelative; }

    void SetKeepsRelativePosition(bool keeps) { m_KeepsRelative = keeps; }

    const qzguiarea& GetRestoreRect() const { return m_RestoreRect; }

    // Left, bottom, right, top in units of 2^-18 of the screen's width or height; left −1: none.
    const int32_t* GetRelativeRect() const { return m_Relative; }

    void SetRelativeRect(int32_t left, int32_t bottom, int32_t right, int32_t top)
    {
        m_Relative[0] = left, m_Relative[1] = bottom, m_Relative[2] = right, m_Relative[3] = top;
    }

private:
    qzguiframe* m_Content = nullptr;               // child; a qzguimainframe unless style 1
    qzguiframe* m_TitleStrip = nullptr;            // child; holds the title bar
    qzguititlebar* m_TitleBar = nullptr;           // child of the strip, made on demand
    qzguiframe* m_TitleButtons = nullptr;          // child of the title bar, made with it
    qzguiitem* m_TitleItem = nullptr;              // child of the title bar
    qzguiwindowbutton* m_CloseButton = nullptr;    // child of the button frame
    qzguiwindowbutton* m_MaximizeButton = nullptr; // child of the button frame
    bool m_Modal = false;
    bool m_Exclusive = false;
    bool m_ViewWindow = false; // set by the view windows with the next one; not read here
    bool m_KeepsRelative = false;
    qzguiarea m_RestoreRect; // the rectangle before maximizing
    int32_t m_Relative[4] = {kNoRelative, kNoRelative, kNoRelative, kNoRelative};
};

// Installs the root's view-window placer (qzgui_SetViewWindowPlacer): a "qzguiviewwindow" child of the root is
// placed again from its relative rectangle whenever the screen changes size. qzgui_Init calls it.
void qzguiwindow_Install();
