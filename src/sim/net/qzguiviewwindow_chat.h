#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "sim/gui/qzguiviewwindow.h"

#include <cstdint>

class qzguieditbox;
class qzguiframe;
class qzpaint;
class qzrenderer_font;

// One line of the chat: the sender part ("name: ", empty for an empty line) in its colour, then the text in white.
struct qzchatline
{
    qzstring text; // at most kMaxTextUnits units
    qzstring sender;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The session's chat: the last 64 lines in a ring, newest at the bottom, over an edit box whose Enter sends the
// typed line through the command queue to simnet_OnChatText. Each pilot slot has one; the session writes to slot
// 0's. Owned by the GUI root; render thread only.
class qzguiviewwindow_chat : public qzguiviewwindow
{
public:
    static constexpr int32_t kRingSize = 64;
    static constexpr uint64_t kMaxTextUnits = 127;
    static constexpr int64_t kInputUnits = 63;
    static constexpr int kTabKey = 263;

    explicit qzguiviewwindow_chat(qzsimplayer* player);
    ~qzguiviewwindow_chat() override;

    // The next ring slot takes the line (text cut to 127 units, sender followed by ": "); the view scrolls to it.
    // colour: RGBA 0..1, null for white.
    void AddLine(const qzstring& text, const qzstring& sender, const float* colour);

    // 600 wide and ten text lines high, the toolkit's plain opening, laid out and scrolled to the newest line.
    void Open() override;
    // Enter in the box: a typed line goes to the session one frame later and the box empties; the box gives the
    // focus up either way, so the flight keys fly again.
    void OnEnter();
    // Escape in the box gives the focus up.
    void OnEscape();
    // Tab (no modifier) empties the box, shows the window and focuses the box: 2 (used); other keys 0.
    int OnKeyDown(int key, int modifiers, int character) override;
    // Newest line first at the bottom of the info area, each older one above it; a line wider than the area wraps
    // onto more text lines.
    void DrawContents() override;

    // Where the rows of line start in its text when drawn width pixels wide: the first row follows the sender, a
    // row breaks after its last space, or inside a word that fills a row alone. Row 0 starts at 0.
    static qzlist<uint64_t> WrapLine(const qzchatline& line, const qzrenderer_font& font, int32_t width);

    // Activating the window focuses the box.
    void Activate() override;

    // The box's Return; the box raises the same event when typing fills it, which sends nothing.
    void OnOK() override;

    void OnCancel() override { OnEscape(); }

    const qzchatline& GetLine(int32_t index) const { return m_Lines[index]; }

    int32_t GetNewestIndex() const { return m_Newest; }

    qzguieditbox* GetEditBox() const { return m_Box; }

    qzguiframe* GetScrollFrame() const { return m_Scroll; }

    // The factory of the info-window set's chat kind.
    static qzguiviewwindow* Create(qzsimplayer* player, qzpaint* painter);

private:
    void ScrollToEnd();

    qzchatline m_Lines[kRingSize];
    int32_t m_Newest = 0;
    qzguieditbox* m_Box = nullptr;  // child of the content frame
    qzguiframe* m_Scroll = nullptr; // holds the info area
};
