#pragma once
#include "gui/base/qzguiframe.h"

#include <cstdint>

class qzguitext;

// The text field of the in-flight windows: a skinned frame around an inner text that holds the string, the caret
// and the selection and does the editing. The box raises 36 (with the inner text as parameter) whenever the text
// changes and 46 when Return is pressed in it. Read-only boxes leave the pointer to the box itself. Owns its text
// through the frame tree; render thread only.
class qzguieditbox : public qzguiframe
{
public:
    // Edit mode: the text's layout mode (0 one line, 1 cut to the width, 2 word wrap, 3 a character a line).
    // Texts set or appended keep at most characterLimit characters.
    qzguieditbox(int editMode, bool editable, int64_t lineLimit, int64_t characterLimit);
    ~qzguieditbox() override;

    std::string_view GetTypeName() const override { return "qzguieditbox"; }

    const qzstring& GetText() const override;

    // The inner text does the selecting.
    void OnDragMove(int /*dx*/, int /*dy*/) override {}

    const qzguiskin& GetSkin() const override;
    // Cut to the character limit; then the scroll update.
    void SetText(const qzstring& text) override;

    // Appends what still fits under the character limit; then the scroll update.
    virtual void AppendText(const qzstring& text);

    qzguitext* GetTextItem() const { return m_Text; }

    bool GetScrollToEnd() const { return m_ScrollToEnd != 0; }

    // Growing logs (a chat) set it: after a change the view follows the last line instead of the first.
    void SetScrollToEnd(bool toEnd) { m_ScrollToEnd = toEnd ? 1 : 0; }

private:
    // With a vertical scroll bar: the last line shown with the scroll-to-end flag, else the first.
    void UpdateScroll();

    qzguitext* m_Text = nullptr; // child
    uint8_t m_ScrollToEnd = 0;
};
