/*
 * Keeps a ring of chat lines and draws them bottom up inside a scroll frame above an edit box.
 * AddLine fills the next slot and scrolls down; DrawContents walks the ring backwards from
 * m_Newest and lets WrapLine split a line into rows, so wrapping is worked out anew at drawing and
 * follows the current width. Typed text leaves through OnEnter, which the box's Return reaches by
 * way of OnOK, and is not put into the ring here: it shows up once something calls AddLine with
 * it.
 */
#include "sim/net/qzguiviewwindow_chat.h"

#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiscrollbar.h"
#include "sim/gui/qzguiviewwindow_console.h"
#include "sim/gui/qzguiviewwindow_flightinfo.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/simnet_session.h"
#include "sim/qzsim_commands.h"
#include "xgl/textures/qzrenderer_font.h"

#include <algorithm>

namespace
{
constexpr int32_t kChatWidth = 550; // pixels
constexpr int32_t kChatHeight = 150;
constexpr int32_t kChatOpenWidth = 600;
constexpr int32_t kChatOpenLines = 10;
constexpr int32_t kChatUnbounded = 10000000;
constexpr int kChatScrollEnd = 10000; // past any range: the bar clamps it to its end
constexpr int32_t kChatInset = 4;
constexpr float kChatShadow[4] = {0.0f, 0.0f, 0.0f, 0.4f};

int32_t ChatLineHeight()
{
    const qzrenderer_font* font = qzguiviewwindow_console::GetTextFont();
    return font != nullptr ? font->height : 0;
}
} // namespace

qzguiviewwindow_chat::qzguiviewwindow_chat(qzsimplayer* player)
    : qzguiviewwindow(player)
{
    SetSizing(0, 0);
    SetMinSize(kChatWidth, kChatHeight);
    SetMaxSize(kChatUnbounded, kChatUnbounded);
    SetSize(kChatWidth, kChatHeight);

    // The info area moves into a scroll frame, the edit box goes below it.
    qzguiframe* info = GetContentArea();
    RemoveChild(info);
    m_Box = new qzguieditbox(0, true, 1, kInputUnits);
    m_Box->SetSizing(1, 4);
    m_Box->SetColour(qzvector4f{0.0f, 0.0f, 0.0f, 0.3f});
    m_Box->GetTextItem()->SetColour(qzvector4f{1.0f, 1.0f, 1.0f, 1.0f});
    AddChild(m_Box, 6, qzguimargin(4), 1);
    qzguiobject_Connect(m_Box, 46, this, 46);
    qzguiobject_Connect(m_Box->GetTextItem(), 47, this, 47);

    m_Scroll = new qzguiframe;
    m_Scroll->SetSizing(1, 1);
    m_Scroll->SetMinSize(0, 0);
    m_Scroll->SetMaxSize(kChatUnbounded, kChatUnbounded);
    m_Scroll->EnableScrollBarY();
    AddChild(m_Scroll, 7, qzguimargin(), 1);
    // Room for one row per ring slot with two spare pixels: a font 14 high gives (14 + 2) * 64 =
    // 1024. Wrapped lines use up more rows, and DrawContents stops at the top of this area.
    const int32_t areaHeight = (ChatLineHeight() + 2) * kRingSize;
    info->SetSizing(1, 0);
    info->SetMinSize(0, areaHeight);
    info->SetMaxSize(kChatUnbounded, areaHeight);
    info->SetSize(kChatWidth, areaHeight);
    m_Scroll->AddChild(info, 4, qzguimargin(8), 1);
    ScrollToEnd();
}

qzguiviewwindow_chat::~qzguiviewwindow_chat() = default;

qzguiviewwindow* qzguiviewwindow_chat::Create(qzsimplayer* player, qzpaint*)
{
    return new qzguiviewwindow_chat(player);
}

void qzguiviewwindow_chat::ScrollToEnd()
{
    if (qzguiscrollbar* bar = m_Scroll->GetScrollBar(1))
    {
        bar->SetScroll(kChatScrollEnd);
    }
}

void qzguiviewwindow_chat::AddLine(const qzstring& text, const qzstring& sender, const float* colour)
{
    // Advancing first makes m_Newest the slot being written: the first line lands in slot 1, and
    // slot 63 is followed by slot 0, so a full ring loses its oldest line.
    m_Newest = (m_Newest + 1) % kRingSize;
    qzchatline& line = m_Lines[m_Newest];
    if (text.GetLength() > kMaxTextUnits)
    {
        // The end index is inclusive: 0 to 126 gives 127 units.
        text.GetSubstring(0, kMaxTextUnits - 1, line.text);
    }
    else
    {
        line.text = text;
    }
    line.sender = sender;
    line.sender.Append(qzstring(": "));
    for (int i = 0; i < 4; ++i)
    {
        line.colour[i] = colour != nullptr ? colour[i] : 1.0f;
    }
    ScrollToEnd();
}

void qzguiviewwindow_chat::Open()
{
    SetSize(kChatOpenWidth, kChatOpenLines * ChatLineHeight());
    qzguiwindow::Open();
    // Layout comes before scrolling because the bar clamps the scroll to its range, which depends
    // on the new size.
    Relayout();
    ScrollToEnd();
}

void qzguiviewwindow_chat::OnEnter()
{
    const qzstring typed = m_Box->GetText();
    if (!typed.IsEmpty())
    {
        // The text is captured by value, since the box is emptied before the command runs.
        qzsim::GetCommandQueue().PostFunction([typed] { simnet_OnChatText(typed); });
        m_Box->SetText(qzstring());
    }
    m_Box->SendEvent(58, nullptr);
}

void qzguiviewwindow_chat::OnOK()
{
    // Return takes the focus from the box before it raises the event; a box filled by typing still holds it.
    if (qzgui_Focus == m_Box->GetTextItem())
    {
        return;
    }
    OnEnter();
}

void qzguiviewwindow_chat::OnEscape()
{
    m_Box->SendEvent(58, nullptr);
}

int qzguiviewwindow_chat::OnKeyDown(int key, int modifiers, int)
{
    if (key != kTabKey || modifiers != 0)
    {
        return 0;
    }
    m_Box->SetText(qzstring());
    SendEvent(61, nullptr);
    m_Box->SendEvent(57, nullptr);
    return 2;
}

void qzguiviewwindow_chat::Activate()
{
    qzguiviewwindow::Activate();
    m_Box->SendEvent(57, nullptr);
}

// Greedy wrap in one pass: glyph widths add up until the next one would pass width, then the row
// ends after its last space or, without one, before that glyph. With glyphs 10 wide, a sender 20
// wide and width 50, "a bcd" reaches 50 after b; c would make 60, so the break falls after the
// space and the result is 0, 2.
qzlist<uint64_t> qzguiviewwindow_chat::WrapLine(const qzchatline& line, const qzrenderer_font& font, int32_t width)
{
    const qzlist<qzxfont_glyph>& glyphs = font.GetGlyphs();
    const auto glyphWidth = [&glyphs](char16_t code)
    { return code >= 32 && code < glyphs.GetCount() ? int64_t(glyphs[code].width) : 0; };
    qzlist<uint64_t> starts;
    starts.PushBack(0);
    const uint64_t length = line.text.GetLength();
    uint64_t rowStart = 0;
    uint64_t afterSpace = 0; // where a break after the row's last space would start the next row; 0: none
    int64_t used = line.text.IsEmpty() ? 0 : qzguiviewwindow_flightinfo::MeasureText(line.sender, font);
    for (uint64_t i = 0; i < length; ++i)
    {
        const int64_t advance = glyphWidth(line.text.GetData()[i]);
        // The first row may hold the sender alone when the sender already fills it.
        const bool breakable = i > rowStart || (i == 0 && used > 0);
        // Needing i > rowStart gives a row of text at least one glyph, however narrow the width.
        // When the sender leaves no room for the first glyph, the break at i = 0 yields starts 0,
        // 0: row 0 holds no text and row 1 begins it.
        if (used + advance > width && breakable)
        {
            rowStart = afterSpace > rowStart ? afterSpace : i;
            starts.PushBack(rowStart);
            afterSpace = 0;
            used = 0;
            // The part of the word already passed moves down with the break, so its width opens
            // the new row: in the example b counts 10 before c is added.
            for (uint64_t j = rowStart; j < i; ++j)
            {
                used += glyphWidth(line.text.GetData()[j]);
            }
        }
        used += advance;
        if (line.text.GetData()[i] == u' ')
        {
            afterSpace = i + 1;
        }
    }
    return starts;
}

void qzguiviewwindow_chat::DrawContents()
{
    qzrenderer_font* font = qzguiviewwindow_console::GetTextFont();
    if (font == nullptr || !IsShown())
    {
        return;
    }
    const qzguiframe* info = GetContentArea();
    const qzguiarea& area = info->GetAbsoluteRect();
    const qzguimargin& inset = info->GetPadding();
    const qzguiarea& visible = m_Scroll->GetAbsoluteRect();
    const int32_t x = area.x + inset.left + kChatInset;
    int32_t y = area.y + inset.bottom + kChatInset;
    const int32_t end = area.y + area.height + inset.bottom;
    const int32_t right = std::min(area.x + area.width - inset.right, visible.x + visible.width) - kChatInset;
    const int32_t rowWidth = std::max(right - x, 1);
    // The glyph lists are static and shared with other text, so leftovers must go before this
    // window gathers its glyphs for the single batch at the end.
    qzrenderer_font::GetGlyphVertices().Clear();
    qzrenderer_font::GetGlyphIndices().Clear();
    int32_t index = m_Newest;
    for (int32_t n = 0; n < kRingSize && y <= end; ++n)
    {
        const qzchatline& line = m_Lines[index];
        const qzlist<uint64_t> starts = WrapLine(line, *font, rowWidth);
        // The last row lowest, the row with the sender on top.
        for (uint64_t row = starts.GetCount(); row-- > 0 && y <= end;)
        {
            // Only what the scroll frame shows: rows scrolled out stay undrawn.
            const bool shown = y >= visible.y && y + font->height <= visible.y + visible.height;
            if (shown)
            {
                int32_t width = 0;
                if (row == 0 && !line.text.IsEmpty())
                {
                    font->AddTextWithShadow(float(x), float(y), line.sender, line.colour, kChatShadow);
                    // WrapLine charged the sender's width to row 0 with this same measure, so the
                    // text placed after it stays within the row.
                    width = qzguiviewwindow_flightinfo::MeasureText(line.sender, *font);
                }
                const uint64_t first = starts[row];
                const uint64_t stop = row + 1 < starts.GetCount() ? starts[row + 1] : line.text.GetLength();
                if (stop > first)
                {
                    qzstring part;
                    line.text.GetSubstring(first, stop - 1, part);
                    qzsimview::DrawShadowedText(x + width, y, part, *font);
                }
            }
            // Undrawn rows move y as well; otherwise the rows in view would not shift as the frame
            // scrolls.
            y += font->height;
        }
        // Backwards through the ring: slot 0 is followed by slot 63.
        index = index == 0 ? kRingSize - 1 : index - 1;
    }
    if (qzrenderer_font::GetGlyphVertices().GetCount() != 0)
    {
        qzsimview::DrawGlyphBatch(*font);
    }
}
