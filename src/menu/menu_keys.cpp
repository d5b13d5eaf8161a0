#include "menu/menu_keys.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "menu/paint_control_tree.h"
#include "menu/paint_label.h"
#include "menu/qzpaint.h"
#include "shell/menu_metrics.h"
#include "sim/qzsim_keycommands.h"
#include "system/qzsyskeycodes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

namespace
{
// Registered for the language files; the screen shows no title.
QZ_LOCALIZED_TEXT(s_KeysTextTitle, "module_keys", "TextTitle", "Keyboard shortcuts");

constexpr float kKeysTextSize = 0.0235f; // of H
constexpr float kKeysPitch = 1.05f;      // of the text size
constexpr uint32_t kKeysBottomLeft = 0;  // DrawText: left edge at x, cell bottom at y
constexpr float kKeysHeadingShade = 0.8f;
// The heading from which the commands are the developers' own; a translated heading no longer matches.
constexpr char16_t kKeysDeveloperHeading[] = u"Developer";

bool IsDeveloperHeading(const qzstring& text)
{
    const uint64_t length = std::size(kKeysDeveloperHeading) - 1;
    return text.GetLength() == length && std::equal(text.GetData(), text.GetData() + length, kKeysDeveloperHeading);
}
} // namespace

menu_keys::layout::layout(float height)
    : text_size(kKeysTextSize * height)
    , pitch(kKeysPitch * text_size)
    , top((1.0f - menu_screen::kTitleBarHeight - menu_screen::kTitleBarMargin) * height - 2.0f * pitch)
{
}

void menu_keys::layout::Scale(float factor)
{
    const float titleLine = top + 2.0f * pitch;
    text_size *= factor;
    pitch *= factor;
    top = titleLine - 2.0f * pitch;
}

menu_keys::menu_keys(float height)
    : menu_keys(height, qzsim::GetKeyCommands(), qzsim::kKeyCommandCount)
{
}

menu_keys::menu_keys(float height, const qzsim_keycommand* commands, int32_t count)
    : menu_screen(height, qzstring(), true, true)
{
    Build(commands, count);
    GetTree().SetFocus(nullptr);
}

void menu_keys::Build(const qzsim_keycommand* commands, int32_t count)
{
    layout l(GetScreenHeight());
    if (qzpaint* painter = GetPainter(); painter != nullptr)
    {
        const qzstring widthSample("#######");
        const auto measure = [painter](const qzstring& text, float size)
        { return text.IsEmpty() ? 0.0f : painter->MeasureText(text, 0, int64_t(text.GetLength()) - 1, size); };
        m_DescriptionOffset = measure(widthSample, l.text_size);
        // On a narrow screen (5:4) the height's text size makes the widest line longer than its column: the
        // text shrinks until every line ends a gap short of the next column, and no column is cut.
        float widest = 0.0f;
        for (int32_t i = 0; commands != nullptr && i < count; ++i)
        {
            const qzstring& description = commands[i].text.GetText();
            if (IsDeveloperHeading(description))
            {
                break;
            }
            widest = std::max(widest,
                              (commands[i].key == 0 ? 0.0f : m_DescriptionOffset) + measure(description, l.text_size));
        }
        const float room = kColumnStep - kColumnGap;
        if (widest > room)
        {
            l.Scale(room / widest);
            m_DescriptionOffset = measure(widthSample, l.text_size);
        }
    }
    m_TextSize = l.text_size;
    const float* text = menu_metrics::Get().text_color;
    const float textColor[4] = {text[0], text[1], text[2], text[3]};
    const float headingColor[4] = {text[0] * kKeysHeadingShade, text[1] * kKeysHeadingShade,
                                   text[2] * kKeysHeadingShade, 1.0f};
    float x = kFirstColumn;
    float y = l.top;
    bool headingPlaced = false;
    // Columns never wrap back: a list longer than the width allows goes on past the right edge.
    const auto nextColumnIfBelow = [&]()
    {
        if (y < l.pitch)
        {
            x += kColumnStep;
            y = l.top;
        }
    };
    for (int32_t i = 0; commands != nullptr && i < count; ++i)
    {
        const qzsim_keycommand& command = commands[i];
        const qzstring& description = command.text.GetText();
        if (IsDeveloperHeading(description))
        {
            break;
        }
        nextColumnIfBelow();
        if (command.key == 0)
        {
            if (headingPlaced)
            {
                y -= l.pitch;
                nextColumnIfBelow();
            }
            AddLabel(x, y, description, headingColor);
            headingPlaced = true;
        }
        else
        {
            AddLabel(x, y, qzsyskeycodes_GetKeyText(command.key, true), textColor);
            AddLabel(x + m_DescriptionOffset, y, description, textColor);
        }
        y -= l.pitch;
    }
}

paint_label* menu_keys::AddLabel(float x, float y, const qzstring& text, const float (&color)[4])
{
    auto* label = new (std::nothrow) paint_label(y, text);
    if (label == nullptr)
    {
        return nullptr;
    }
    label->SetPosition(x, y);
    label->m_TextSize = m_TextSize;
    std::copy(color, color + 4, label->m_Color);
    label->m_Alignment = kKeysBottomLeft;
    return GetTree().Append(label) != nullptr ? label : nullptr;
}
