#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "menu/paint_control_tinted.h"
#include "menu/qzpaint_style.h"

#include <cstdint>

class qzstring_path;

// A push button: a shaded box with an outline, an optional icon on the left and a text, single-line or wrapped
// to the width. A tap calls the action with the tap point in screen units, Return with (0, 0). Focusable; render
// thread.
class paint_button : public paint_control_tinted
{
public:
    using Action = qzfunction<void(float x, float y)>;

    // A text size not above 0 takes the menu's button text size. A text whose first line break comes after its
    // first unit is wrapped. An icon texture wider than high widens the icon and moves the text behind it.
    paint_button(Action onPress, const qzstring& text, float textSize, float x, float y, float width, float height,
                 const qzstring_path& icon, uint32_t alignment);

    // Moves the icon and the text anchor along with the corner.
    void SetPosition(float x, float y) override;
    void Draw(qzpaint& painter, bool dim) override;

    const qzstring* GetText() const override { return &m_Text; }

    float m_IconX = 0.0f; // icon rectangle, screen units
    float m_IconY = 0.0f;
    float m_IconWidth = 0.0f;
    float m_IconHeight = 0.0f;
    qzpaint_style m_IconStyle;
    uint8_t m_BackgroundReady = 0; // the background's stops are added at the first draw
    qzpaint_style m_BackgroundStyle;
    qzstring m_Text;
    float m_TextSize = 0.0f;
    uint32_t m_Alignment = 0; // qzpaint::DrawText's code
    float m_TextX = 0.0f;     // text anchor
    float m_TextY = 0.0f;
    float m_TextColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t m_MultiLine = 0;
    qzpaint_style m_TextStyle;

private:
    Action m_Action;
};
