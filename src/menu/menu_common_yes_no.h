#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "menu/menu_screen.h"

#include <cstdint>

class paint_button;

// A full-screen question: a title, centred message lines and the buttons Yes and No. Either button hands the
// answer to the result callback and goes back to the previous screen; Escape goes back without an answer. Made
// by the factory a caller registers, deleted when left; render thread.
class menu_common_yes_no : public menu_screen
{
public:
    using Result = qzfunction<void(bool yes)>;

    static constexpr float kLineHeight = 0.03f; // the menus' line spacing
    static constexpr float kTextSize = 0.025f;
    static constexpr uint32_t kCentredText = 17; // DrawText: centred both ways

    // height: H. Empty lines count towards the block's height when it is centred, but take no room themselves.
    menu_common_yes_no(float height, const qzstring& title, const qzstring& yesText, const qzstring& noText,
                       const qzlist<qzstring>& lines, Result result);

    paint_button* GetYesButton() const { return m_Yes; }

    paint_button* GetNoButton() const { return m_No; }

private:
    void Answer(bool yes);

    Result m_Result;
    paint_button* m_Yes = nullptr; // owned by the tree
    paint_button* m_No = nullptr;
};
