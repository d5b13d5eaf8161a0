/*
 * Keeps a list of timed text lines and draws those still alive upwards from the lower edge of the
 * content frame. Adding and drawing both drop expired lines first, measured on the same clock, so
 * a line's expiry means the same in both places. The clock and the font are static: replacing
 * either one affects every console at once.
 */
#include "sim/gui/qzguiviewwindow_console.h"

#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_vertexbatch.h"
#include "renderer/qzrenderer.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_testswitch.h"
#include "xgl/textures/qzrenderer_font.h"

#include <cmath>
#include <string>

namespace
{
constexpr int32_t kConsoleWidth = 1024; // pixels
constexpr int32_t kConsoleMinimumWidth = 1000;
constexpr int32_t kUnbounded = 10000;
constexpr int32_t kFramePadding = 32; // pixels beyond the lines
constexpr float kTextInset = 4.0f;
constexpr float kConsoleShadowColour[4] = {0.0f, 0.0f, 0.0f, 0.3f};
// A soft dark rim: the four copies lie right and below twice, left and above once.
constexpr float kShadowOffsets[4][2] = {{1.0f, -1.0f}, {2.0f, -2.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}};

qzguiviewwindow_console::clock_function s_Clock = nullptr;
qzrenderer_font* s_TextFont = nullptr;

// Gives GetMessageText something to refer to for an index out of range; a local string would be
// gone on return.
const qzstring& EmptyText()
{
    static const qzstring empty;
    return empty;
}
} // namespace

qzguiviewwindow_console::qzguiviewwindow_console(qzsimplayer* player)
    : qzguiviewwindow(player)
{
    m_Messages.Reserve(kInitialCapacity);
    const qzrenderer_font* font = GetTextFont();
    const int32_t lineHeight = font != nullptr ? font->height : 0;
    // Room for eight lines and the padding: a font 20 pixels high gives 8 * 20 + 32 = 192. Without
    // a font only the 32 pixels of padding remain.
    const int32_t height = int32_t(kInitialCapacity) * lineHeight + kFramePadding;
    SetSizing(0, 0);
    SetMinSize(kConsoleMinimumWidth, height);
    SetMaxSize(kUnbounded, kUnbounded);
    SetSize(kConsoleWidth, height);
    qzguiframe* content = GetContentArea();
    content->SetSizing(1, 1);
    content->SetMinSize(0, 0);
    content->SetMaxSize(kUnbounded, kUnbounded);
    content->SetSize(kConsoleWidth, height);
    // Clicks on the console reach the view or the windows beneath it.
    SetHitMode(1);
    GetContentFrame()->SetHitMode(1);
    content->SetHitMode(1);
    SetResizeBorder(qzguimargin());
}

qzguiviewwindow_console::~qzguiviewwindow_console()
{
    // The GUI tree goes before the info-window set forgets its windows: the simulator must not reach a dead one.
    if (qzsim::GetConsoleWindow() == this)
    {
        qzsim::SetConsoleWindow(nullptr);
    }
}

void qzguiviewwindow_console::Open()
{
    // A console already on screen keeps its alpha and its running timers.
    if (IsShown())
    {
        return;
    }
    qzguiwindow::Open();
    if (qzguiframe* strip = GetTitleStrip())
    {
        strip->Close();
    }
    SetAlpha(0.0f);
    StopTimers();
}

void qzguiviewwindow_console::SetClock(clock_function clock)
{
    s_Clock = clock;
}

double qzguiviewwindow_console::Now()
{
    return s_Clock != nullptr ? s_Clock() : qzsystimer::GetTime();
}

qzrenderer_font* qzguiviewwindow_console::GetTextFont()
{
    if (s_TextFont != nullptr)
    {
        return s_TextFont;
    }
    qzsim_main* main = qzsim_main::GetCurrent();
    return main != nullptr ? main->font_normal.get() : nullptr;
}

void qzguiviewwindow_console::SetTextFont(qzrenderer_font* font)
{
    s_TextFont = font;
}

// Walks the whole list, because life times differ and a newer message may expire before an older
// one. The index stays put after a removal, since the next message has moved into that place. The
// comparison is strict: a message whose expiry equals now survives until the clock moves on.
void qzguiviewwindow_console::DropExpired(double now)
{
    for (uint64_t i = 0; i < m_Messages.GetCount();)
    {
        if (m_Messages[i].expiry < now)
        {
            m_Messages.RemoveAt(i);
        }
        else
        {
            ++i;
        }
    }
}

void qzguiviewwindow_console::AddMessage(const qzstring& text, const float colour[4], double seconds)
{
    const double now = Now();
    // Messages otherwise expire only while the console is drawn; a hidden one would grow without bound.
    DropExpired(now);
    // Only the newest message is compared, so A, B, A makes three entries. A repeat's colour and
    // life time are ignored, but once the first copy has expired the same text is added again.
    if (!m_Messages.IsEmpty() && m_Messages[m_Messages.GetCount() - 1].text == text)
    {
        return;
    }
    qzconsolemessage message;
    message.text = text;
    // A life time that is not a number would never expire.
    message.expiry = now + (std::isnan(seconds) ? 0.0 : seconds);
    for (int i = 0; i < 4; ++i)
    {
        // Without a colour the text is opaque white.
        message.colour[i] = colour != nullptr ? colour[i] : 1.0f;
    }
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        // A smoke test reads the contests' messages from the log: the console itself is only pixels.
        const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
        const std::string line(bytes.GetData(), bytes.GetLength());
        qzsysdebug::Debug(false, "test", "test console text=%s rgba=%.3f,%.3f,%.3f,%.3f\n", line.c_str(),
                          double(message.colour[0]), double(message.colour[1]), double(message.colour[2]),
                          double(message.colour[3]));
    }
    // The move comes last, as the log line above still reads the message's colour.
    m_Messages.PushBack(std::move(message));
}

void qzguiviewwindow_console::ClearMessages()
{
    m_Messages.Clear();
}

// The reference points into the list, so it holds only until the list changes.
const qzstring& qzguiviewwindow_console::GetMessageText(uint64_t index) const
{
    return index < m_Messages.GetCount() ? m_Messages[index].text : EmptyText();
}

// Later messages move down by one index; an index past the end is ignored.
void qzguiviewwindow_console::RemoveMessage(uint64_t index)
{
    if (index < m_Messages.GetCount())
    {
        m_Messages.RemoveAt(index);
    }
}

void qzguiviewwindow_console::DrawContents()
{
    // Comes before the font check, so messages expire even when there is no font to draw them
    // with.
    DropExpired(Now());
    qzrenderer_font* font = GetTextFont();
    if (font == nullptr)
    {
        return;
    }
    const qzguiframe* content = GetContentArea();
    const qzguiarea& area = content->GetAbsoluteRect();
    const qzguimargin& inset = content->GetPadding();
    const float x = float(area.x + inset.left) + kTextInset;
    float y = float(area.y + inset.bottom) + kTextInset;
    const float farEdge = float(area.y + area.height + inset.bottom);
    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    // The glyph lists are shared by whoever draws text; leftovers would be drawn again with this
    // batch.
    vertices.Clear();
    indices.Clear();
    for (const qzconsolemessage& message : m_Messages)
    {
        // An empty message takes up no line, though it stays in the list until it expires.
        if (!message.text.IsEmpty())
        {
            // The shadow copies go into the batch before the text, so that the text lies over
            // them.
            for (const auto& offset : kShadowOffsets)
            {
                font->AddText(x + offset[0], y + offset[1], 1.0f, message.text, kConsoleShadowColour);
            }
            font->AddText(x, y, 1.0f, message.text, message.colour);
            y += float(font->height);
        }
        // Tested after the step, so the last line may stick out at the top: from y = 4 with
        // 20-pixel lines and the edge at 100, five lines are drawn, the fifth reaching 104.
        if (y > farEdge)
        {
            break;
        }
    }
    qzsimview::DrawGlyphBatch(*font);
}
