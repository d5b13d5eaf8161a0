#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiitem.h"

#include <cstdint>
#include <string_view>

class qzrenderer_font;

// The fonts (qzgui_Fonts: index 0 for sizes up to 14, 1 above) and the caret blink (qzgui_CaretRestart,
// qzgui_CaretIntensity) belong to the GUI root, declared in gui/base/qzgui_root.h and gui/base/qzgui_state.h.

// A run of selected characters in a text's displayed string, indices inclusive; empty when last is below first
// (stored as 0, −1).
struct qzguitextselection
{
    static constexpr std::string_view kTypeName = "qzguitextselection";

    int64_t first = 0;
    int64_t last = -1;
    qzstring* string = nullptr; // the text's displayed string; not owned

    bool IsEmpty() const { return last < first; }

    void Clear() { first = 0, last = -1; }

    // Removes the selected characters from the string and empties the selection; nothing when there is nothing
    // to remove.
    void DeleteSelection();
};

// One laid-out line: characters first..last of the displayed string (−1 with first 0 for an empty text), placed
// at x, y in the item (y of the line's bottom).
struct qzguitextline
{
    int64_t first = 0;
    int64_t last = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// The item that shows text: labels, captions and, made editable, the entry fields. Lays the displayed string out
// in lines (one line sized to the text, one line cut to the width, word wrap, one character per line), draws it
// with an alignment, colour, rotation and shadow style, and when editable handles the editing keys, a selection,
// a caret and the pointer. Widths are sums of the font's glyph advances. Render thread only.
class qzguitext : public qzguiitem
{
public:
    static constexpr int64_t kMaxLength = 2147483647;

    // Character filter: the low byte is the class, the bits turn typed letters to lower or upper case.
    static constexpr int32_t kFilterAll = 0;
    static constexpr int32_t kFilterPrintable = 1;
    static constexpr int32_t kFilterFileName = 2;
    static constexpr int32_t kFilterAlphanumeric = 4;
    static constexpr int32_t kFilterNumber = 8;
    static constexpr int32_t kFilterDigits = 16;
    static constexpr int32_t kFilterToLower = 0x100;
    static constexpr int32_t kFilterToUpper = 0x200;

    qzguitext(const qzstring& text, int alignment, int fontSize, float red, float green, float blue, float alpha,
              float angle, int style);
    ~qzguitext() override;

    // A label: font size 14, unrotated, word-wrapped to its width (layout mode 2), natural width and filling
    // height (sizing 1/4), sized again on both axes. The caller owns it until a frame takes it.
    static qzguitext* ConstructLabel(const qzstring& text, int alignment, const qzvector4f& colour, int style);

    std::string_view GetTypeName() const override { return "qzguitext"; }

    // Font 0 for sizes up to 14, font 1 above (only two fonts exist).
    static int32_t FontForSize(int size) { return size <= 14 ? 0 : 1; }

    // Whether the filter (class and case bits) accepts the character after its case conversion.
    static bool FilterAccepts(int32_t filter, int32_t character);
    static int32_t ConvertCase(int32_t filter, int32_t character);

    const qzstring& GetText() const override { return m_Text; }

    void OnLeftDown() override;
    void OnDoubleClick() override;
    void OnDragMove(int dx, int dy) override;
    void SetFocus() override;

    int WantsTextInput() const override { return 1; }

    void Place(int code, const qzguiarea& rect) override;
    void SetText(const qzstring& text) override;
    void MarkFocusPath(int flag) override;
    int GetWidth() const override;
    int GetHeight() const override;

    void PlaceLayoutChildren() override { PositionLines(); }

    void SetSize(int width, int height) override;
    void Draw() override;
    void DrawFocus() override;

    void StoreDragStart() override {}

    void SetOverlayTextStyle() override;
    void LayoutAxis(int axis) override;
    void PlaceIfPending() override;
    int OnKeyDown(int key, int modifiers, int character) override;

    qzguiitem* FindTextItem() override { return this; }

    // The string that is laid out, drawn and edited (normally the text): selection emptied, caret at its end.
    virtual void SetDisplayString(qzstring* string);
    virtual void AppendText(const qzstring& text);
    virtual void LayoutLines();

    // 0 one line sized to the text, 1 one line cut to the width, 2 word wrap, 3 one character per line.
    void SetLayoutMode(int mode);
    // The line positions from the alignment, first line at the top.
    void PositionLines();
    // The caret index under the pointer at (x, y), screen pixels.
    int64_t CaretFromPointer(int32_t x, int32_t y) const;

    // The advance of characters first..last of the displayed string (inclusive; out-of-range parts count nothing).
    int32_t Advance(int64_t first, int64_t last) const;
    int32_t CharAdvance(char16_t unit) const;
    // The font's line height, 0 without a font.
    int32_t FontHeight() const;
    qzrenderer_font* GetFont() const;

    const qzstring& GetDisplayString() const { return *m_Display; }

    const qzlist<qzguitextline, 4>& GetLines() const { return m_Lines; }

    const qzguitextselection& GetSelection() const { return m_Selection; }

    void SetSelection(int64_t first, int64_t last);

    int64_t GetCaret() const { return m_Caret; }

    void SetCaret(int64_t caret);

    int64_t GetAnchor() const { return m_Anchor; }

    int64_t GetMaxLength() const { return m_MaxLength; }

    void SetMaxLength(int64_t length) { m_MaxLength = length < 0 ? 0 : length; }

    int64_t GetLineLimit() const { return m_LineLimit; }

    void SetLineLimit(int64_t limit) { m_LineLimit = limit; }

    int32_t GetStyle() const { return m_Style; }

    void SetStyle(int32_t style) { m_Style = style; }

    int32_t GetFontIndex() const { return m_Font; }

    int32_t GetAlignment() const { return m_Alignment; }

    void SetAlignment(int32_t alignment) { m_Alignment = alignment; }

    int32_t GetLayoutMode() const { return m_LayoutMode; }

    // Whether the text is drawn turned (its lines are then not the item's rows).
    bool IsRotated() const { return m_AngleSin != 0.0f; }

    int32_t GetLineSpacing() const { return m_LineSpacing; }

    bool IsEditable() const { return m_Editable != 0; }

    void SetEditable(bool editable) { m_Editable = editable ? 1 : 0; }

    int32_t GetFilter() const { return m_Filter; }

    void SetFilter(int32_t filter) { m_Filter = filter; }

    void SetSelectOnFocus(bool on) { m_SelectOnFocus = on ? 1 : 0; }

    const qzstring& GetSavedText() const { return m_SavedText; }

    int32_t GetTextWidth() const { return m_TextWidth; }

    int32_t GetTextHeight() const { return m_TextHeight; }

    const qzguiarea& GetPlacementRect() const { return m_PlacementRect; }

private:
    // Word-wrap state while LayoutLines runs.
    struct wrap_state
    {
        int64_t pendingWidth = 0;
        int64_t lineWidth = 0;
        int64_t pendingCount = 0;
        int64_t lineCount = 0;
        int64_t lineStart = 0;
    };

    void WrapLines(const qzstring& s);
    void WrapCharacter(wrap_state& w, char16_t c, int64_t available);
    void EndLine(wrap_state& w);
    void AddLine(int64_t first, int64_t last);
    // The line the caret is shown on: the last whose first index is not above the caret.
    uint64_t CaretLine(int64_t caret) const;
    // Up (-1) and Down (1) in word wrap: the caret to the nearest character of the neighbouring line.
    void MoveCaretLine(int direction);
    // The mode-0 field's visible part follows the caret through the layout margins.
    void FollowCaret();
    void DrawLine(const qzguitextline& line, int64_t lineIndex);
    void InsertAt(int64_t index, char16_t unit);
    void RemoveAt(int64_t index);
    void SelectAll();

    qzguitextselection m_Selection;
    int64_t m_Caret = 0;
    int64_t m_Anchor = 0;
    int64_t m_MaxLength = kMaxLength;
    int64_t m_LineLimit = 1000;
    int32_t m_Style = 0;
    int32_t m_Font = 0;
    float m_Angle = 0.0f; // degrees, negated
    float m_AngleSin = 0.0f;
    float m_AngleCos = 1.0f;
    int32_t m_Alignment = 0; // 0 left, 1 right, 2 centred
    qzstring m_Text;
    qzstring* m_Display = &m_Text; // not owned
    qzstring m_SavedText;          // the text at first focus, for Escape
    qzlist<qzguitextline, 4> m_Lines;
    int32_t m_LayoutMode = 0;
    int32_t m_LineSpacing = 0;
    int32_t m_Editable = 0;
    int32_t m_Filter = kFilterPrintable;
    uint8_t m_SelectOnFocus = 1;
    int32_t m_TextWidth = 0;
    int32_t m_TextHeight = 0;
    qzguiarea m_PlacementRect;
};
