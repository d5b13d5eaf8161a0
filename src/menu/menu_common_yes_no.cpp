/*
 * Lays out a question screen with centred text lines and two buttons, and reports the choice to a
 * callback. The constructor creates the widgets and hands them to the screen's tree; later either
 * button calls Answer, which runs the callback and then leaves the screen.
 */
#include "menu/menu_common_yes_no.h"

#include "core/strings/qzstring_path.h"
#include "menu/paint_button.h"
#include "menu/paint_label.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

menu_common_yes_no::menu_common_yes_no(float height, const qzstring& title, const qzstring& yesText,
                                       const qzstring& noText, const qzlist<qzstring>& lines, Result result)
    : menu_screen(height, title, false, true)
    , m_Result(std::move(result))
{
    const float h = GetScreenHeight();
    // Three non-empty lines get h/2 plus 1.5, 0.5 and -0.5 line heights.
    float y = float(lines.GetCount()) * 0.5f * kLineHeight + h / 2.0f;
    for (const qzstring& line : lines)
    {
        if (line.IsEmpty())
        {
            continue;
        }
        auto* label = new (std::nothrow) paint_label(y, line);
        if (label != nullptr)
        {
            label->SetPosition(0.5f, y);
            label->m_TextSize = kTextSize;
            label->m_Alignment = kCentredText;
            label->m_Color[0] = 1.0f;
            label->m_Color[1] = 1.0f;
            label->m_Color[2] = 1.0f;
            label->m_Color[3] = 1.0f;
            GetTree().Append(label);
        }
        y -= kLineHeight;
    }
    // Buttons grow with the square root of H, so they keep their look on tall and wide screens alike.
    const float buttonHeight = 0.07f * std::sqrt(h);
    // Taking x as the left edge, the offsets of -1.2 and +0.2 widths below mirror the buttons
    // about 0.5, with 0.4 widths between them.
    const float buttonWidth = 5.2f * buttonHeight;
    const float bottom = buttonHeight + 0.04f;
    auto* yes = new (std::nothrow)
        paint_button([this](float, float) { Answer(true); }, yesText, 0.0f, 0.5f - 1.2f * buttonWidth, bottom,
                     buttonWidth, buttonHeight, qzstring_path(), kCentredText);
    auto* no = new (std::nothrow)
        paint_button([this](float, float) { Answer(false); }, noText, 0.0f, 0.5f + 0.2f * buttonWidth, bottom,
                     buttonWidth, buttonHeight, qzstring_path(), kCentredText);
    // Stays null when the allocation failed or Append returned null.
    m_Yes = GetTree().Append(yes) != nullptr ? yes : nullptr;
    m_No = GetTree().Append(no) != nullptr ? no : nullptr;
    GetTree().SetFocus(nullptr);
}

void menu_common_yes_no::Answer(bool yes)
{
    if (m_Result)
    {
        // Runs before OnBack, so the callback must not destroy this screen.
        m_Result(yes);
    }
    OnBack();
}
