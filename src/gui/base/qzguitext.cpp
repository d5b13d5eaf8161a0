/*
 * Shows a string as one or more lines of glyphs and, when editable, lets keys and pointer change
 * it. SetText stores the string and SetDisplayString points m_Display at it, resets caret and
 * selection and asks for a new layout. LayoutLines then cuts the string into m_Lines,
 * PositionLines gives those lines their places inside the item, and Draw renders them one by one.
 * Lines and selections are inclusive index ranges, empty when last is first − 1, while the caret
 * is a gap between characters from 0 to the length. Key handling edits the string behind m_Display
 * directly, so indices kept from before an edit have to be clamped again.
 */
#include "gui/base/qzguitext.h"

#include "gui/base/qzgui_draw.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_vertexbatch.h"
#include "renderer/qzrenderer.h"
#include "xgl/textures/qzrenderer_font.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draw skips the whole item below this opacity, and DrawLine skips the selection's background at
// or below this alpha.
constexpr float kTextVisibleOpacity = 0.001f;
constexpr float kPi = 3.14159265358979f;
constexpr uint8_t kTextTriangles = 1;

// Key codes and modifier bits of the input layer.
constexpr int kTextKeyUp = 256;
constexpr int kTextKeyDown = 257;
constexpr int kTextKeyLeft = 258;
constexpr int kTextKeyRight = 259;
constexpr int kTextKeyEscape = 260;
constexpr int kTextKeyBackspace = 264;
constexpr int kTextKeyDelete = 266;
constexpr int kTextKeyReturn = 269;
constexpr int kTextKeySpace = 303;
constexpr int kCtrl = 0x400;
constexpr int kAlt = 0x800;

// Accepts ASCII from space to tilde and the Latin-1 range from 160 to 254. The control codes 127
// to 159 lie between the two, and 255 is refused.
bool IsPrintable(int32_t c)
{
    return (c >= 32 && c <= 126) || (c >= 160 && c <= 254);
}

bool IsDigit(int32_t c)
{
    return c >= '0' && c <= '9';
}

// The characters Windows does not allow in a file name. Control characters are not listed because
// FilterAccepts tests IsPrintable first.
bool IsFileNameSpecial(int32_t c)
{
    return c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' || c == '|';
}

// A line may end right after one of these, and the character stays on the line it ends:
// "left-hand" can break into "left-" and "hand".
bool IsBreakAfter(char16_t c)
{
    return c == '*' || c == '+' || c == '-' || c == '/' || c == '=' || c == '_';
}
} // namespace

// Removes the inclusive range from the string and clears the selection. In "abcdef" a range of 1
// to 3 keeps "a" and "ef", giving "aef". A last index past the end removes up to the end; a first
// index outside the string changes nothing and leaves the selection as it is.
void qzguitextselection::DeleteSelection()
{
    if (string == nullptr || IsEmpty() || string->IsEmpty() || first < 0 ||
        static_cast<uint64_t>(first) >= string->GetLength())
    {
        return;
    }
    const uint64_t length = string->GetLength();
    // One past the last removed character. Limiting it to the length keeps the unsigned length −
    // end below from wrapping round.
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(last) + 1, length);
    qzstring rest;
    rest.AppendRaw(string->GetData(), static_cast<uint64_t>(first));
    // Both halves are copied while the old string is still whole; it is replaced only afterwards.
    rest.AppendRaw(string->GetData() + end, length - end);
    *string = std::move(rest);
    Clear();
}

// The text is set last because SetDisplayString measures it with the font chosen here, and in
// layout mode 0 replaces the natural width of 0 with the measured one.
qzguitext::qzguitext(const qzstring& text, int alignment, int fontSize, float red, float green, float blue, float alpha,
                     float angle, int style)
{
    m_Selection.string = m_Display;
    m_Font = FontForSize(fontSize);
    m_Style = style;
    m_Alignment = alignment;
    SetColour({red, green, blue, alpha});
    // Callers give a clockwise angle in degrees; the stored one is negated for the usual
    // counter-clockwise formula in text_transform. An angle of 90 is stored as −90, with a sine of
    // −1 and a cosine of about 0. Sine and cosine are cached, so a change to m_Angle must renew
    // both.
    m_Angle = -angle;
    m_AngleSin = std::sin(m_Angle * kPi / 180.0f);
    m_AngleCos = std::cos(m_Angle * kPi / 180.0f);
    SetSizing(4, 4);
    InvalidateLayout();
    SetHitMode(1); // a plain text lets the pointer pass
    SetNaturalSize(0, FontHeight());
    SetText(text);
}

qzguitext::~qzguitext() = default;

// Makes an unrotated text of font size 14 and switches it to wrapping. It is allocated with new
// and given no parent here, so the caller has to attach or delete it.
qzguitext* qzguitext::ConstructLabel(const qzstring& text, int alignment, const qzvector4f& colour, int style)
{
    auto* label = new qzguitext(text, alignment, 14, colour.x, colour.y, colour.z, colour.w, 0.0f, style);
    label->SetLayoutMode(2);
    label->SetSizing(1, 4);
    label->InvalidateLayout();
    return label;
}

// Judges the character as it would be inserted, after case conversion. The low byte of the filter
// picks the class; the conversion flags are read in ConvertCase.
bool qzguitext::FilterAccepts(int32_t filter, int32_t character)
{
    const int32_t c = ConvertCase(filter, character);
    // Zero and negative values are no characters, and anything above 0xFFFF would not fit the
    // single char16_t that InsertAt stores.
    if (c <= 0 || c > 0xFFFF)
    {
        return false;
    }
    switch (filter & 0xFF)
    {
    case kFilterAll:
        return true;
    case kFilterPrintable:
        return IsPrintable(c);
    case kFilterFileName:
        return IsPrintable(c) && !IsFileNameSpecial(c);
    case kFilterAlphanumeric:
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c);
    case kFilterNumber:
        // One character is judged without its surroundings, so the sign and the point are accepted
        // at any position.
        return IsDigit(c) || c == '-' || c == '.';
    case kFilterDigits:
        return IsDigit(c);
    default:
        return false;
    }
}

// Converts ASCII letters and returns the rest unchanged: with the lower-case flag 'G' (71) becomes
// 71 − 65 + 97 = 103, 'g', while an accented letter stays as typed.
int32_t qzguitext::ConvertCase(int32_t filter, int32_t character)
{
    if ((filter & kFilterToLower) != 0 && character >= 'A' && character <= 'Z')
    {
        return character - 'A' + 'a';
    }
    if ((filter & kFilterToUpper) != 0 && character >= 'a' && character <= 'z')
    {
        return character - 'a' + 'A';
    }
    return character;
}

// Null when the index is neither 0 nor 1 or when that font slot is empty, so callers must test the
// result.
qzrenderer_font* qzguitext::GetFont() const
{
    return m_Font >= 0 && m_Font < 2 ? qzgui_Fonts[m_Font] : nullptr;
}

// Returns 0 without a font, so layout still runs and simply gives the lines no height of their
// own.
int32_t qzguitext::FontHeight() const
{
    const qzrenderer_font* font = GetFont();
    return font != nullptr ? font->height : 0;
}

// The glyph list is indexed directly by code unit. Control characters, the newline among them, and
// units past the list take no room, so they can stay inside a line without shifting what follows.
int32_t qzguitext::CharAdvance(char16_t unit) const
{
    const qzrenderer_font* font = GetFont();
    if (font == nullptr || unit < 32 || unit >= font->glyph_list.GetCount())
    {
        return 0;
    }
    return static_cast<int32_t>(font->glyph_list[unit].width);
}

// Sums the widths over an inclusive range clamped to the string. An empty range gives 0, which
// callers rely on: Advance(0, m_Caret − 1) with the caret at 0 asks for 0 to −1. The sum is kept
// in 64 bits and capped before it is narrowed.
int32_t qzguitext::Advance(int64_t first, int64_t last) const
{
    const qzstring& s = *m_Display;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, static_cast<int64_t>(s.GetLength()) - 1);
    int64_t sum = 0;
    for (int64_t i = first; i <= last; ++i)
    {
        sum += CharAdvance(s[static_cast<uint64_t>(i)]);
    }
    return static_cast<int32_t>(std::min<int64_t>(sum, kMaxSize));
}

// The length itself is a valid caret, standing after the last character.
void qzguitext::SetCaret(int64_t caret)
{
    const int64_t length = static_cast<int64_t>(m_Display->GetLength());
    m_Caret = std::clamp<int64_t>(caret, 0, length);
}

// Ties the selection to the string now displayed, since DeleteSelection works through that
// pointer. Callers express "nothing" as last = first − 1, and an empty range is reset rather than
// kept with stale indices.
void qzguitext::SetSelection(int64_t first, int64_t last)
{
    m_Selection.string = m_Display;
    m_Selection.first = first;
    m_Selection.last = last;
    if (m_Selection.IsEmpty())
    {
        m_Selection.Clear();
    }
}

// For "abc" this selects 0 to 2 and puts the caret at 3. An empty text gives 0 to −1, which
// SetSelection clears.
void qzguitext::SelectAll()
{
    SetSelection(0, static_cast<int64_t>(m_Display->GetLength()) - 1);
    m_Caret = static_cast<int64_t>(m_Display->GetLength());
}

// Stores the text, cut to m_MaxLength, and makes m_Text the displayed string again even if another
// one was shown before.
void qzguitext::SetText(const qzstring& text)
{
    // The argument may be m_Text itself, in which case there is nothing to copy.
    if (&text != &m_Text)
    {
        m_Text = text;
    }
    if (m_Text.GetLength() > static_cast<uint64_t>(m_MaxLength))
    {
        qzstring cut;
        cut.AppendRaw(m_Text.GetData(), static_cast<uint64_t>(m_MaxLength));
        m_Text = std::move(cut);
    }
    SetDisplayString(&m_Text);
}

// Builds on m_Text, not on a string set through SetDisplayString. It goes through SetText, so the
// length limit applies, the selection is lost and the caret moves to the end.
void qzguitext::AppendText(const qzstring& text)
{
    SetText(m_Text.Concat(text));
}

// Keeps the pointer without copying, so the string must outlive its use here, and the editing keys
// write straight into it. Null goes back to m_Text.
void qzguitext::SetDisplayString(qzstring* string)
{
    // FollowCaret uses the layout margin as a scroll offset; clearing the left one shows the new
    // text from its start.
    if (m_Editable != 0)
    {
        qzguimargin margin = GetLayoutMargin();
        margin.left = 0;
        SetLayoutMargin(margin);
    }
    m_Display = string != nullptr ? string : &m_Text;
    m_Selection.string = m_Display;
    m_Selection.Clear();
    m_Caret = static_cast<int64_t>(m_Display->GetLength());
    m_Anchor = m_Caret;
    // In this mode the item is as wide as its text, so the natural size has to follow each new
    // string.
    if (m_LayoutMode == 0)
    {
        SetNaturalSize(Advance(0, static_cast<int64_t>(m_Display->GetLength()) - 1), FontHeight());
    }
    InvalidateLayout();
}

// Mode 0 is one line that sizes the item, 1 is one line cut at the item's width, 2 wraps, and 3
// puts one character on a line. LayoutLines treats any other value as wrapping.
void qzguitext::SetLayoutMode(int mode)
{
    m_LayoutMode = mode;
    if (mode == 0)
    {
        SetSizing(4, 4);
    }
    else if (mode == 1 || mode == 2)
    {
        SetSizing(1, 4);
    }
    else if (mode == 3)
    {
        SetSizing(4, 4);
        // Stacked characters stand three pixels closer than the font height.
        m_LineSpacing = -3;
    }
    InvalidateLayout();
}

// The position stays 0, 0 until PositionLines runs. An empty line is stored with last = first − 1.
void qzguitext::AddLine(int64_t first, int64_t last)
{
    m_Lines.PushBack(qzguitextline{first, last, 0.0f, 0.0f});
}

// Rebuilds m_Lines from nothing, using the current width. Each path leaves at least one line, even
// for an empty text, so an editable item has a line on which to draw its caret.
void qzguitext::LayoutLines()
{
    m_Lines.Clear();
    const qzstring& s = *m_Display;
    const int64_t length = static_cast<int64_t>(s.GetLength());
    const int32_t lineHeight = FontHeight() + m_LineSpacing;
    if (m_LayoutMode == 0)
    {
        AddLine(0, length - 1);
        m_TextWidth = Advance(0, length - 1);
        m_TextHeight = lineHeight;
        // SetSize calls LayoutLines again when the width changes. That inner pass measures the
        // same text, finds the width already set and ends the recursion.
        SetSize(m_TextWidth, m_TextHeight);
        return;
    }
    if (m_LayoutMode == 1)
    {
        const int64_t width = GetWidth();
        int64_t sum = 0;
        for (int64_t i = 0; i < length; ++i)
        {
            sum += CharAdvance(s[static_cast<uint64_t>(i)]);
            // Character i is the first that does not fit. With characters 10 wide and a width of
            // 35, the sum reaches 40 at i = 3 and the line is 0 to 2; with a width of 25 it stops
            // at i = 2 and nothing is shown.
            if (sum > width)
            {
                // Two characters and an ellipsis-free cut say too little: show nothing rather than a stub.
                if (i < 3)
                {
                    AddLine(0, -1);
                    m_TextWidth = 0;
                }
                else
                {
                    AddLine(0, i - 1);
                }
                m_TextHeight = lineHeight;
                return;
            }
        }
        AddLine(0, length - 1);
        m_TextWidth = static_cast<int32_t>(std::min<int64_t>(sum, kMaxSize));
        m_TextHeight = lineHeight;
        return;
    }
    if (length == 0)
    {
        AddLine(0, -1);
        m_TextWidth = 0;
        m_TextHeight = lineHeight;
        // The width is passed back unchanged, so SetSize does not start another layout.
        SetSize(GetRect().width, lineHeight);
        return;
    }
    WrapLines(s);
    int32_t widest = 0;
    for (uint64_t i = 0; i < m_Lines.GetCount(); ++i)
    {
        widest = std::max(widest, Advance(m_Lines[i].first, m_Lines[i].last));
    }
    m_TextWidth = widest;
    const int64_t height = static_cast<int64_t>(m_Lines.GetCount()) * lineHeight;
    // The product is formed in 64 bits and limited before narrowing. It can be negative: without a
    // font, mode 3 has a line height of 0 − 3.
    m_TextHeight = static_cast<int32_t>(std::clamp<int64_t>(height, -kMaxSize, kMaxSize));
    // The height follows from the wrapping, so axis 1 is marked again now that the number of lines
    // is known.
    InvalidateAxis(1);
    SetSize(GetRect().width, m_TextHeight);
}

void qzguitext::WrapLines(const qzstring& s)
{
    wrap_state w;
    const int64_t available = GetWidth();
    const int64_t length = static_cast<int64_t>(s.GetLength());
    for (int64_t i = 0; i < length; ++i)
    {
        const char16_t c = s[static_cast<uint64_t>(i)];
        if (c == 10)
        {
            if (m_LineLimit == 1)
            {
                // No line ends in a one-line text: the newline stays in the line, taking no room.
                ++w.pendingCount;
                continue;
            }
            EndLine(w);
            ++w.lineStart; // the newline belongs to no line
            continue;
        }
        if (c == 32)
        {
            const int32_t a = CharAdvance(c);
            // The first space after a word accepts that word and itself without a width test, so a
            // space at the end of a full line hangs over the edge instead of starting the next
            // line. Further spaces join the pending part and move with the next word.
            if (i == 0 || s[static_cast<uint64_t>(i - 1)] != 32)
            {
                w.lineCount += w.pendingCount + 1;
                w.lineWidth += w.pendingWidth + a;
                w.pendingCount = 0;
                w.pendingWidth = 0;
            }
            else
            {
                ++w.pendingCount;
                w.pendingWidth += a;
            }
        }
        else if (c == '(')
        {
            // A break may come before an opening parenthesis: the word so far is accepted first
            // and the parenthesis starts a new pending part.
            w.lineCount += w.pendingCount;
            w.lineWidth += w.pendingWidth;
            w.pendingCount = 0;
            w.pendingWidth = 0;
            WrapCharacter(w, c, available);
        }
        else if (IsBreakAfter(c))
        {
            // Here the character is placed first and everything is accepted afterwards, so the
            // break comes behind it.
            WrapCharacter(w, c, available);
            w.lineCount += w.pendingCount;
            w.lineWidth += w.pendingWidth;
            w.pendingCount = 0;
            w.pendingWidth = 0;
        }
        else
        {
            WrapCharacter(w, c, available);
        }
        // Ending the line after each character is what stacks the text vertically.
        if (m_LayoutMode == 3)
        {
            EndLine(w);
        }
    }
    // The last word has no break after it and is still pending, so it is joined to the line here.
    w.lineCount += w.pendingCount;
    if (w.lineCount > 0)
    {
        AddLine(w.lineStart, w.lineStart + w.lineCount - 1);
    }
}

// Adds a character to the pending word or breaks the line to make room. It does not mark a break
// itself; WrapLines decides before or after the call whether the pending part is accepted.
void qzguitext::WrapCharacter(wrap_state& w, char16_t c, int64_t available)
{
    const int32_t a = CharAdvance(c);
    if (w.lineWidth + w.pendingWidth + a <= available)
    {
        ++w.pendingCount;
        w.pendingWidth += a;
    }
    else if (w.lineCount == 0)
    {
        // A word alone wider than the line breaks at the character that does not fit; a character that does not
        // fit an empty line still takes it (no empty line before it).
        if (w.pendingCount > 0)
        {
            AddLine(w.lineStart, w.lineStart + w.pendingCount - 1);
            w.lineStart += w.pendingCount;
        }
        w.pendingCount = 1;
        w.pendingWidth = a;
    }
    else
    {
        // Ends the line at its last possible break; the pending word, with the new character,
        // moves down whole and becomes the start of the next line.
        AddLine(w.lineStart, w.lineStart + w.lineCount - 1);
        w.lineStart += w.lineCount;
        w.lineCount = 0;
        w.lineWidth = 0;
        ++w.pendingCount;
        w.pendingWidth += a;
    }
}

// Closes the line with its pending part. In "a\n\nb" the second newline finds nothing gathered and
// adds the range 2 to 1, an empty line. With a line limit of 1 it changes nothing and the
// gathering goes on.
void qzguitext::EndLine(wrap_state& w)
{
    if (m_LineLimit == 1)
    {
        return;
    }
    AddLine(w.lineStart, w.lineStart + w.lineCount + w.pendingCount - 1);
    w.lineStart += w.lineCount + w.pendingCount;
    // The counts restart at zero; the start index is carried over, as it has already been moved
    // past the closed line.
    w = wrap_state{0, 0, 0, 0, w.lineStart};
}

// Works in the item's own unrotated pixels with y pointing up; DrawLine applies origin and angle
// later. With a height of 48 and lines of 16, the lines get y = 32, 16 and 0, so the first line is
// on top.
void qzguitext::PositionLines()
{
    const int32_t lineHeight = FontHeight() + m_LineSpacing;
    const float width = static_cast<float>(GetRect().width);
    float y = static_cast<float>(GetRect().height - lineHeight);
    for (uint64_t i = 0; i < m_Lines.GetCount(); ++i)
    {
        qzguitextline& line = m_Lines[i];
        const float advance = static_cast<float>(Advance(line.first, line.last));
        line.x = m_Alignment == 1 ? width - advance : m_Alignment == 2 ? (width - advance) / 2.0f : 0.0f;
        line.y = y;
        y -= static_cast<float>(lineHeight);
    }
}

// Width of the upright box around the turned item, not of the item itself: 100 × 20 turned by 90
// degrees reports 20 here and 100 from GetHeight. Layout takes its available width from this
// value, whereas PositionLines uses the unrotated rectangle.
int qzguitext::GetWidth() const
{
    const float w = static_cast<float>(GetRect().width);
    const float h = static_cast<float>(GetRect().height);
    return static_cast<int>(std::fabs(w * m_AngleCos) + std::fabs(h * m_AngleSin));
}

int qzguitext::GetHeight() const
{
    const float w = static_cast<float>(GetRect().width);
    const float h = static_cast<float>(GetRect().height);
    return static_cast<int>(std::fabs(h * m_AngleCos) + std::fabs(w * m_AngleSin));
}

// Lays the lines out again only when the width really changed, comparing the stored width before
// and after because the base class has the last word on it. LayoutLines calls back into this
// method, so the test is also what stops the two from calling each other for ever.
void qzguitext::SetSize(int width, int height)
{
    const int32_t before = GetRect().width;
    qzguiitem::SetSize(width, height);
    if (GetRect().width != before)
    {
        LayoutLines();
    }
}

// Remembers the area the item was given, which can be narrower than its text; FollowCaret scrolls
// against that width.
void qzguitext::Place(int code, const qzguiarea& rect)
{
    m_PlacementRect = rect;
    qzguiitem::Place(code, rect);
}

// A text that leaves the focus path drops its selection.
void qzguitext::MarkFocusPath(int flag)
{
    qzguiitem::MarkFocusPath(flag);
    if (flag == 0)
    {
        m_Selection.Clear();
    }
}

// Style 4 is drawn with a shadow but without the outline of style 5.
void qzguitext::SetOverlayTextStyle()
{
    SetColour({1.0f, 1.0f, 1.0f, 1.0f});
    m_Style = 4;
}

// The lines are rebuilt before the base class handles the horizontal axis, because in mode 0 the
// text decides the width and in the wrapping modes the width decides the height.
void qzguitext::LayoutAxis(int axis)
{
    if (axis == 0 && GetSizeCount(0) > 0)
    {
        LayoutLines();
    }
    qzguiitem::LayoutAxis(axis);
}

// Line positions depend on the item's final rectangle, so they are computed when a placement is
// due and not during wrapping.
void qzguitext::PlaceIfPending()
{
    if (GetPlacementCount() > 0)
    {
        PositionLines();
    }
    qzguiitem::PlaceIfPending();
}

void qzguitext::DrawFocus()
{
    const qzguiarea& r = GetAbsoluteRect();
    // One pixel wider than the item on both sides but slightly lower: an item of 100 × 20 at 10,
    // 10 gets a frame at 9, 11 of 102 × 17.
    const qzguiarea around{r.x - 1, r.y + 1, GetRect().width + 2, GetRect().height - 3};
    around.DrawFocusHighlight();
}

// Turns a screen position into a caret index: first down to the line, then along it. Positions
// below the last line give the end of the text, and without any lines the result is 0.
int64_t qzguitext::CaretFromPointer(int32_t x, int32_t y) const
{
    const qzstring& s = *m_Display;
    const int64_t length = static_cast<int64_t>(s.GetLength());
    float dx = static_cast<float>(x - GetOriginX() - GetRect().x);
    // Distance downwards from the item's top edge, since screen y grows upwards. With lines of 16,
    // a distance of 20 passes one line, leaves 4 and so falls on the second line.
    int64_t dy = int64_t{GetOriginY()} + GetRect().y + GetRect().height - y;
    const int32_t lineHeight = FontHeight();
    int64_t caret = 0;
    uint64_t lineIndex = 0;
    if (m_Lines.GetCount() == 0)
    {
        return 0;
    }
    while (lineHeight < dy)
    {
        if (lineIndex + 1 >= m_Lines.GetCount())
        {
            return length;
        }
        dy -= lineHeight;
        const qzguitextline& line = m_Lines[lineIndex];
        caret += line.last - line.first + 1;
        // The newline that ended the line is in no line's range and has to be stepped over to
        // reach the next line's first index.
        if (caret >= 0 && caret < length && s[static_cast<uint64_t>(caret)] == 10)
        {
            ++caret;
        }
        ++lineIndex;
    }
    const qzguitextline& line = m_Lines[lineIndex];
    int64_t i = caret;
    while (i >= 0 && i <= line.last && i < length)
    {
        const float a = static_cast<float>(CharAdvance(s[static_cast<uint64_t>(i)]));
        // The caret goes to the nearer side of a character: for one 10 wide, an offset of 4 stops
        // before it and 6 goes past it.
        if (!(a / 2.0f < dx))
        {
            break;
        }
        dx -= a;
        ++i;
    }
    return std::clamp<int64_t>(i, 0, length);
}

uint64_t qzguitext::CaretLine(int64_t caret) const
{
    uint64_t found = 0;
    for (uint64_t i = 0; i < m_Lines.GetCount(); ++i)
    {
        if (m_Lines[i].first <= caret)
        {
            found = i;
        }
    }
    return found;
}

// Moves by pixels, not by character count, so the caret stays roughly below or above where it was.
// The offset is measured anew at each move and not remembered, so passing through a short line
// shifts the column. On the first or last line the caret stays where it is.
void qzguitext::MoveCaretLine(int direction)
{
    const uint64_t count = m_Lines.GetCount();
    if (count == 0)
    {
        return;
    }
    const uint64_t from = CaretLine(m_Caret);
    if ((direction < 0 && from == 0) || (direction > 0 && from + 1 >= count))
    {
        return;
    }
    const int32_t x = Advance(m_Lines[from].first, m_Caret - 1);
    const uint64_t to = direction < 0 ? from - 1 : from + 1;
    const qzguitextline& line = m_Lines[to];
    // A wrapped line's end is the next line's start: the caret stops before its last character so it stays on
    // the line it went to.
    const bool wrapped = to + 1 < count && m_Lines[to + 1].first == line.last + 1;
    const int64_t end = wrapped ? line.last : line.last + 1;
    const qzstring& s = *m_Display;
    float remaining = static_cast<float>(x);
    int64_t i = line.first;
    // Uses the same half-width rule as CaretFromPointer.
    while (i < end && i < static_cast<int64_t>(s.GetLength()))
    {
        const float a = static_cast<float>(CharAdvance(s[static_cast<uint64_t>(i)]));
        if (!(a / 2.0f < remaining))
        {
            break;
        }
        remaining -= a;
        ++i;
    }
    SetCaret(std::max<int64_t>(i, line.first));
}

// Inserts before the given index, so 'c' at 2 turns "abd" into "abcd". The caller checks
// m_MaxLength beforehand and moves the caret afterwards.
void qzguitext::InsertAt(int64_t index, char16_t unit)
{
    qzstring& s = *m_Display;
    const uint64_t at = static_cast<uint64_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(s.GetLength())));
    qzstring out;
    out.Reserve(s.GetLength() + 1);
    out.AppendRaw(s.GetData(), at);
    out.AppendChar(unit);
    out.AppendRaw(s.GetData() + at, s.GetLength() - at);
    s = std::move(out);
}

// Deletes through a one-character selection of its own, so the range checks in DeleteSelection
// apply and an index outside the string removes nothing.
void qzguitext::RemoveAt(int64_t index)
{
    m_Selection.string = m_Display;
    qzguitextselection one{index, index, m_Display};
    one.DeleteSelection();
}

// Scrolls a one-line text within its placement by making a margin negative. Placement code 4
// measures from the start of the text to the caret and shifts the left margin; code 5 measures
// from the caret to the end and shifts the right one. Other codes do not scroll.
void qzguitext::FollowCaret()
{
    const int32_t code = GetPlacementCode();
    if (code != 4 && code != 5)
    {
        return;
    }
    const int64_t visible = m_PlacementRect.width;
    qzguimargin margin = GetLayoutMargin();
    int32_t& side = code == 4 ? margin.left : margin.right;
    const int64_t length = static_cast<int64_t>(m_Display->GetLength());
    const int64_t w = code == 4 ? Advance(0, m_Caret - 1) : Advance(m_Caret, length - 1);
    // The caret lies beyond the far edge. With 100 visible, a caret at 130 and no shift yet, 30 >
    // 0 sets the margin to −30 and brings the caret exactly to the edge.
    if (w - visible > -int64_t{side})
    {
        side = static_cast<int32_t>(visible - w);
    }
    // The caret lies in the part already scrolled out: moving it back to 10 while the margin is
    // −30 gives 10 < 30 and a margin of −10.
    if (w < -int64_t{side})
    {
        side = static_cast<int32_t>(-w);
    }
    SetLayoutMargin(margin);
}

// Returns 1 when the key is used up here and otherwise what the parent returns. Editing keys come
// first, then typed characters, then the caret, scroll and event work common to both. A text that
// is not editable leaves everything to the base class.
int qzguitext::OnKeyDown(int key, int modifiers, int character)
{
    qzguiitem* parent = GetParentItem();
    if (m_Editable == 0)
    {
        return qzguiitem::OnKeyDown(key, modifiers, character);
    }
    // The displayed string can be changed from outside between two keys, so the caret is brought
    // into range before it is used as an index.
    SetCaret(m_Caret);
    m_Selection.string = m_Display;
    bool changed = false;
    bool handled = false;
    bool keyUsed = false; // a key of the table: its character is not typed as well
    const int64_t length = static_cast<int64_t>(m_Display->GetLength());
    if (modifiers == 0)
    {
        keyUsed = true;
        switch (key)
        {
        case kTextKeyUp:
        case kTextKeyDown:
            // Vertical movement exists only in the wrapping mode. In other modes the key stays
            // unhandled and, being above 255, goes on to the parent.
            if (m_LayoutMode == 2)
            {
                MoveCaretLine(key == kTextKeyUp ? -1 : 1);
                handled = true;
            }
            m_Selection.Clear();
            break;
        case kTextKeyLeft:
            // At the very start there is nowhere to go, so event 48 is sent instead; event 49 is
            // its counterpart at the end of the text.
            if (m_Caret == 0)
            {
                SendEvent(48, nullptr);
            }
            else
            {
                --m_Caret;
            }
            m_Selection.Clear();
            handled = true;
            break;
        case kTextKeyRight:
            if (m_Caret >= length)
            {
                SendEvent(49, nullptr);
            }
            else
            {
                ++m_Caret;
            }
            m_Selection.Clear();
            handled = true;
            break;
        case kTextKeyEscape:
        {
            // Brings back the text saved by SetFocus when the focus arrived.
            const qzstring saved = m_SavedText;
            SetText(saved);
            m_Selection.Clear();
            SendEvent(47, nullptr);
            handled = true;
            break;
        }
        case kTextKeyBackspace:
        case kTextKeyDelete:
            if (!m_Selection.IsEmpty())
            {
                // The caret takes the start of the range first, because DeleteSelection clears the
                // selection and the index with it.
                m_Caret = std::clamp<int64_t>(m_Selection.first, 0, length);
                m_Selection.DeleteSelection();
            }
            else if (key == kTextKeyDelete)
            {
                if (m_Caret < length)
                {
                    RemoveAt(m_Caret);
                }
            }
            else if (m_Caret == 0)
            {
                SendEvent(48, nullptr);
            }
            else
            {
                // Steps back and then removes the character now to the right of the caret: in
                // "abcd" with the caret at 3, 'c' at index 2 goes and "abd" remains with the caret
                // at 2.
                --m_Caret;
                RemoveAt(m_Caret);
            }
            m_Selection.Clear();
            changed = true;
            handled = true;
            break;
        case kTextKeyReturn:
            // Return breaks the line in the wrapping mode, if the length limit leaves room.
            // Elsewhere it leaves the text alone and sends events 58 and 46.
            if (m_LayoutMode == 2)
            {
                if (length < m_MaxLength)
                {
                    InsertAt(m_Caret, 10);
                    ++m_Caret;
                }
                changed = true;
            }
            else
            {
                SendEvent(58, nullptr);
                SendEvent(46, nullptr);
                m_Selection.Clear();
            }
            handled = true;
            break;
        // Not an editing key, so its character may still be typed below.
        default:
            keyUsed = false;
            break;
        }
    }
    // With Ctrl or Alt held the key is a command and not text. Other modifiers, such as the one
    // that gives capitals, do not stop typing.
    if (!keyUsed && character > 0 && (modifiers & (kCtrl | kAlt)) == 0)
    {
        const int32_t c = ConvertCase(m_Filter, character);
        if (FilterAccepts(m_Filter, character))
        {
            changed = true;
            if (!m_Selection.IsEmpty())
            {
                // Typing replaces the selection. The length is read again after this, as the text
                // has just become shorter.
                m_Caret = std::clamp<int64_t>(m_Selection.first, 0, static_cast<int64_t>(m_Display->GetLength()));
                m_Selection.DeleteSelection();
            }
            const int64_t now = static_cast<int64_t>(m_Display->GetLength());
            // At the length limit typing overwrites instead of inserting: with a limit of 4,
            // "abcd" and the caret at 1, typing 'x' gives "axcd" and moves the caret to 2. At the
            // end of a full text the character is dropped.
            if (now < m_MaxLength)
            {
                InsertAt(m_Caret, static_cast<char16_t>(c));
                ++m_Caret;
            }
            else if (m_Caret < now)
            {
                (*m_Display)[static_cast<uint64_t>(m_Caret)] = static_cast<char16_t>(c);
                ++m_Caret;
            }
        }
        // A character refused by the filter counts as handled too, so it does not travel on to the
        // parent.
        handled = true;
    }
    SetCaret(m_Caret);
    m_Anchor = std::clamp<int64_t>(m_Anchor, 0, static_cast<int64_t>(m_Display->GetLength()));
    // Mode 0 alone grows wider than its placement and needs scrolling to keep the caret in view.
    if ((changed || handled) && m_LayoutMode == 0)
    {
        FollowCaret();
    }
    if (changed)
    {
        InvalidateLayout();
        // Sent after the edit and the caret update, so a receiver reads the finished state from
        // the item passed along.
        SendEvent(36, this);
        // Filling the text to its limit at the end sends the same event 46 as Return in a one-line
        // text.
        if (static_cast<int64_t>(m_Display->GetLength()) == m_MaxLength &&
            m_Caret == static_cast<int64_t>(m_Display->GetLength()))
        {
            SendEvent(46, nullptr);
        }
    }
    if (handled)
    {
        InvalidateLayout();
        // Shows the caret at full strength and restarts its cycle, so it stays visible while keys
        // are pressed.
        qzgui_CaretIntensity = 1.0f;
        qzgui_CaretRestart = 1;
        return 1;
    }
    // Unused keys above 255, apart from Space, climb to the parent. Codes up to 255 and Space stop
    // here with 1, so a letter pressed while editing does not trigger something further up.
    if (key > 255 && key != kTextKeySpace)
    {
        return parent != nullptr ? parent->OnKeyDown(key, modifiers, character) : 0;
    }
    return 1;
}

// Event 59 goes out for any text, 57 only for an editable one. Caret and anchor start at the same
// gap, which is where a following drag begins to select.
void qzguitext::OnLeftDown()
{
    SendEvent(59, nullptr);
    if (m_Editable == 0)
    {
        return;
    }
    m_Selection.Clear();
    SendEvent(57, nullptr);
    m_Caret = CaretFromPointer(qzgui_MouseX, qzgui_MouseY);
    m_Anchor = m_Caret;
}

// Reads the pointer's position instead of summing the deltas. The anchor stays and the caret
// moves: an anchor of 2 with the caret at 5 selects 2 to 4, with the caret at 0 it selects 0 to 1,
// and with both at 2 the range 2 to 1 is empty and gets cleared.
void qzguitext::OnDragMove(int /*dx*/, int /*dy*/)
{
    m_Caret = CaretFromPointer(qzgui_MouseX, qzgui_MouseY);
    m_Anchor = std::clamp<int64_t>(m_Anchor, 0, static_cast<int64_t>(m_Display->GetLength()));
    SetSelection(std::min(m_Caret, m_Anchor), std::max(m_Caret, m_Anchor) - 1);
}

void qzguitext::OnDoubleClick()
{
    if (m_Editable == 0 || GetFocusMode() == 0)
    {
        return;
    }
    Activate();
    // Selecting comes after Activate so that the whole text ends up selected whatever activation
    // does to the caret or selection.
    SelectAll();
}

void qzguitext::SetFocus()
{
    if (!IsShown())
    {
        return;
    }
    // The focus path is tested before the base class call below, so the text is saved as the focus
    // arrives. A repeated call while focused leaves the saved copy alone, and Escape still goes
    // back to the text from before the editing.
    if (m_Editable != 0 && GetFocusMode() != 0 && GetFocusPath() == 0)
    {
        if (m_SelectOnFocus != 0)
        {
            SelectAll();
        }
        m_SavedText = m_Text;
    }
    qzgui_ShowFocus = 1;
    qzguiitem::SetFocus();
}

void qzguitext::Draw()
{
    const qzguiarea& clip = GetClipRect();
    if (GetOpacity() < kTextVisibleOpacity || !IsShown() || clip.width <= 0 || clip.height <= 0)
    {
        return;
    }
    // DrawLine uses the font and the renderer without testing them, so this check has to stay in
    // front of it.
    if (GetFont() != nullptr && qzrenderer::GetCurrent() != nullptr)
    {
        for (uint64_t i = 0; i < m_Lines.GetCount(); ++i)
        {
            DrawLine(m_Lines[i], static_cast<int64_t>(i));
        }
    }
    // The frame is for texts that are not editable; an editable one shows its focus by the caret.
    if (GetFocusPath() != 0 && m_Editable == 0 && qzgui_ShowFocus != 0)
    {
        DrawFocus();
    }
    AfterDraw();
}

namespace
{
// Item pixels to screen pixels: the item's lower-left corner at its absolute position, turned clockwise by the
// angle about the centre of the rotated bounding box.
struct text_transform
{
    float originX = 0.0f;
    float originY = 0.0f;
    bool rotated = false;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float halfW = 0.0f;
    float halfH = 0.0f;
    float cosA = 1.0f;
    float sinA = 0.0f;

    // Changes the point in place and must be applied once to each point.
    void Apply(float& x, float& y) const
    {
        if (!rotated)
        {
            x += originX;
            y += originY;
            return;
        }
        // Take an item of 100 × 20 at the origin turned 90 degrees clockwise: centre 10, 50,
        // halves 50 and 10, cosine 0, sine −1. The corner 0, 0 becomes −50, −10 and lands at x =
        // 10 − 10 = 0 and y = 50 + 50 = 100, so the lower-left corner ends up at the upper left.
        const float px = x - halfW;
        const float py = y - halfH;
        // The stored angle is negated: turning by it counter-clockwise is the clockwise turn of the text.
        x = centreX + px * cosA - py * sinA;
        y = centreY + px * sinA + py * cosA;
    }
};
} // namespace

// Draws in layers: selection background, glyphs, then caret. The glyphs of a line are gathered in
// item coordinates, moved to the screen together and sent in one call.
void qzguitext::DrawLine(const qzguitextline& line, int64_t lineIndex)
{
    qzrenderer_font* font = GetFont();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    const qzstring& s = *m_Display;
    const int64_t length = static_cast<int64_t>(s.GetLength());
    const qzvector4f& c = GetColour();
    const float opacity = GetOpacity();
    const float alpha = c.w * opacity;
    const float lineHeight = static_cast<float>(font->height);

    text_transform t;
    t.originX = static_cast<float>(GetOriginX() + GetRect().x);
    t.originY = static_cast<float>(GetOriginY() + GetRect().y);
    if (std::fabs(m_Angle) > 0.001f)
    {
        t.rotated = true;
        t.centreX = t.originX + static_cast<float>(GetWidth()) / 2.0f;
        t.centreY = t.originY + static_cast<float>(GetHeight()) / 2.0f;
        t.halfW = static_cast<float>(GetRect().width) / 2.0f;
        t.halfH = static_cast<float>(GetRect().height) / 2.0f;
        t.cosA = m_AngleCos;
        t.sinA = m_AngleSin;
    }

    qzlist<qzrenderer_vertex4>& vertices = qzrenderer_font::GetGlyphVertices();
    qzlist<uint16_t>& indices = qzrenderer_font::GetGlyphIndices();
    // The two lists are shared by the users of the font class, so they are emptied before the line
    // is gathered and again after it is drawn.
    vertices.Clear();
    indices.Clear();

    // Clamping to the string keeps a line laid out for a longer text from reading past the end.
    const int64_t first = std::max<int64_t>(line.first, 0);
    const int64_t last = std::min<int64_t>(line.last, length - 1);
    auto part = [&](int64_t from, int64_t to)
    {
        qzstring out;
        if (to >= from)
        {
            out.AppendRaw(s.GetData() + from, static_cast<uint64_t>(to - from + 1));
        }
        return out;
    };
    auto add = [&](float x, float y, const qzstring& text, const float colour[4])
    {
        if (!text.IsEmpty())
        {
            font->AddText(x, y, 1.0f, text, colour);
        }
    };

    const float normal[4] = {c.x, c.y, c.z, alpha};
    // Cuts the selection down to this line: a selection of 2 to 8 on a line of 5 to 9 gives 5 to
    // 8. If nothing remains, first is greater than last and the line is drawn as unselected.
    const int64_t selFirst = std::max<int64_t>(m_Selection.first, first);
    const int64_t selLast = std::min<int64_t>(m_Selection.last, last);
    const bool selected = !m_Selection.IsEmpty() && selFirst <= selLast;
    if (selected)
    {
        const float x0 = line.x + static_cast<float>(Advance(first, selFirst - 1));
        const float x1 = x0 + static_cast<float>(Advance(selFirst, selLast));
        float corners[4][2] = {{x0, line.y}, {x1, line.y}, {x1, line.y + lineHeight}, {x0, line.y + lineHeight}};
        // The corners are not in the glyph lists, so they are transformed here on their own.
        for (auto& corner : corners)
        {
            t.Apply(corner[0], corner[1]);
        }
        const qzvector4f blue{0.05f, 0.3f, 0.8f, alpha};
        qzlist<qzrenderer_vertex1, 4> quad;
        for (int k : {0, 1, 2, 0, 2, 3})
        {
            quad.PushBack(
                qzrenderer_vertex1{{blue.x, blue.y, blue.z, blue.w}, {corners[k][0], corners[k][1], 0.0f, 1.0f}});
        }
        if (qzgui_LineShader != nullptr && alpha > kTextVisibleOpacity)
        {
            // Drawn at once, while the glyphs are still being gathered, so the text lands on top
            // of it.
            qzgui_SetDrawState();
            renderer->gl_DrawStreamedLayout1(qzgui_RenderContext, *qzgui_LineShader, kTextTriangles, quad);
        }
        // Inverts the colour but keeps the alpha: white text turns black inside the selection.
        const float inverted[4] = {1.0f - c.x, 1.0f - c.y, 1.0f - c.z, alpha};
        // The line is split into the text before, inside and after the selection, each starting
        // where the last one's width ends. Empty pieces are dropped by add.
        add(line.x, line.y, part(first, selFirst - 1), normal);
        add(x0, line.y, part(selFirst, selLast), inverted);
        add(x1, line.y, part(selLast + 1, last), normal);
    }
    else
    {
        const qzstring text = part(first, last);
        if (GetState() == kDisabled)
        {
            // Halfway between the text's colour and a light grey of 0.8: a channel of 0 becomes
            // 0.4 and one of 1 becomes 0.9.
            const float disabled[4] = {0.8f + (c.x - 0.8f) * 0.5f, 0.8f + (c.y - 0.8f) * 0.5f,
                                       0.8f + (c.z - 0.8f) * 0.5f, alpha};
            add(line.x, line.y, text, disabled);
        }
        else
        {
            // Whole-number division makes the offset grow with the font: 1 pixel below a height of
            // 30, 2 from 30 and 3 from 60.
            const int32_t r = font->height / 30 + 1;
            if (m_Style == 1)
            {
                // A fainter copy shifted to the right thickens the strokes.
                const float copy[4] = {c.x, c.y, c.z, alpha * 0.4f};
                add(line.x + static_cast<float>(r), line.y, text, copy);
            }
            else if (m_Style == 4 || m_Style == 5)
            {
                if (m_Style == 5)
                {
                    const float outline[4] = {0.1f, 0.1f, 0.1f, 0.4f * opacity};
                    for (int32_t dy = -r; dy <= r; ++dy)
                    {
                        for (int32_t dx = -r; dx <= r; ++dx)
                        {
                            // Keeps the copies within a circle of radius r and leaves out the
                            // centre. For r = 1 this gives the four direct neighbours, as a
                            // diagonal has 1 + 1 = 2 > 1; for r = 2 it gives twelve copies.
                            if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= r * r)
                            {
                                add(line.x + static_cast<float>(dx), line.y + static_cast<float>(dy), text, outline);
                            }
                        }
                    }
                }
                const float shadow[4] = {0.1f, 0.1f, 0.1f, (m_Style == 5 ? 0.4f : 0.3f) * opacity};
                // One pixel right and one down. It is queued before the main text, whose glyphs
                // follow in the same batch and cover it.
                add(line.x + 1.0f, line.y - 1.0f, text, shadow);
            }
            add(line.x, line.y, text, normal);
        }
    }
    // Gathering is finished, so one pass places the text with its outline and shadow copies on the
    // screen and turns them together.
    for (uint64_t v = 0; v < vertices.GetCount(); ++v)
    {
        t.Apply(vertices[v].position[0], vertices[v].position[1]);
    }
    if (vertices.GetCount() > 0)
    {
        qzgui_SetDrawState();
        renderer->gl_DrawStreamedIndexedLayout4(qzgui_RenderContext, font->GetShader(), kTextTriangles, indices,
                                                vertices);
    }
    vertices.Clear();
    indices.Clear();

    // The caret is drawn on the line it falls on.
    if (m_Editable != 0 && GetFocusPath() != 0 && CaretLine(m_Caret) == static_cast<uint64_t>(lineIndex))
    {
        const int64_t caret = std::clamp<int64_t>(m_Caret, 0, length);
        // Measured from the line's first character to the one before the caret; at the start of
        // the line the range is empty and the caret stands at line.x.
        const float x = line.x + static_cast<float>(Advance(first, caret - 1));
        // Two upright strokes one pixel apart make the caret two pixels wide. They pass through
        // the same transform, so the caret leans with turned text.
        float segments[8] = {x, line.y, x, line.y + lineHeight, x + 1.0f, line.y, x + 1.0f, line.y + lineHeight};
        for (int k = 0; k < 4; ++k)
        {
            t.Apply(segments[2 * k], segments[2 * k + 1]);
        }
        qzgui_DrawSegments(segments, 2, {c.x, c.y, c.z, qzgui_CaretIntensity * alpha});
    }
}
