/*
 * Lays out and draws a push button whose parts are placed apart from its rectangle. The
 * constructor works out the icon rectangle and the text anchor from the corner and height,
 * SetPosition works them out again after a move, and Draw only reads them, so code that writes
 * m_X0 or m_Y0 directly leaves icon and text behind. Tap and Activate both end in the one stored
 * action. Draw paints background, outline, icon and text in that order, each over the one before.
 */
#include "menu/paint_button.h"

#include "core/strings/qzstring_path.h"
#include "menu/paint_pointer.h"
#include "menu/qzpaint.h"
#include "shell/menu_metrics.h"
#include "xgl/textures/qztexture_ref.h"

#include <algorithm>
#include <utility>

namespace
{
// Where the first line break of the text is; -1 without one.
int64_t FirstLineBreak(const qzstring& text)
{
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // A break in the first unit gives 0, which the constructor must tell apart from -1 for
        // none; both leave the text single-line.
        if (text.GetData()[i] == u'\n')
        {
            return int64_t(i);
        }
    }
    return -1;
}
} // namespace

paint_button::paint_button(Action onPress, const qzstring& text, float textSize, float x, float y, float width,
                           float height, const qzstring_path& icon, uint32_t alignment)
    : paint_control_tinted(x, y, width, height)
    , m_Text(text)
    , m_TextSize(textSize > 0.0f ? textSize : menu_metrics::Get().GetButtonTextSize())
    , m_Alignment(alignment)
    , m_Action(std::move(onPress))
{
    m_Focusable = 1;
    const float* color = menu_metrics::Get().text_color;
    std::copy(color, color + 4, m_TextColor);

    // The icon is a square of half the height, inset by a quarter: a button 0.05 high gets an icon
    // of 0.025, 0.0125 from the left and bottom edges.
    const float side = height / 2.0f;
    m_IconX = x + height / 4.0f;
    m_IconY = y + height / 4.0f;
    m_IconWidth = side;
    m_IconHeight = side;
    bool wideIcon = false;
    if (icon.GetLength() > 0)
    {
        m_IconStyle.texture = qztexture_ref::Load(icon);
        const qztexture* texture = m_IconStyle.texture.Get();
        if (texture != nullptr && texture->width > texture->height)
        {
            // Keeps the height and follows the texture's proportions: 128 x 64 at a side of 0.025
            // gives a width of 0.05.
            m_IconWidth = side * float(texture->width) / float(texture->height);
            wideIcon = true;
        }
    }
    m_TextY = y + height / 2.0f;
    m_TextX = alignment == 17 ? x + width / 2.0f : x + 1.1f * height;
    if (wideIcon)
    {
        // Replaces the anchor chosen above, the centred one of alignment 17 included, as a wide
        // icon would otherwise run under the text.
        m_TextX = m_IconX + 1.1f * m_IconWidth;
    }
    // A text that starts with its break shows as one line, on which the break takes no room.
    m_MultiLine = FirstLineBreak(m_Text) > 0 ? 1 : 0;

    SetHandler(paint_event::Tap,
               [this](const void* record, const void*)
               {
                   const paint_pointer& pointer = *static_cast<const paint_pointer*>(record);
                   if (m_Action)
                   {
                       m_Action(pointer.x, pointer.y);
                   }
                   // True even without an action, so the tap counts as taken and routing stops
                   // here.
                   return true;
               });
    SetHandler(paint_event::Activate,
               [this](const void*, const void*)
               {
                   if (m_Action)
                   {
                       // Activate is raised without a record, so there is no point to pass on and
                       // neither argument may be read.
                       m_Action(0.0f, 0.0f);
                   }
                   return true;
               });
}

void paint_button::SetPosition(float x, float y)
{
    paint_control_tinted::SetPosition(x, y);
    // Fixed offsets for the menus' buttons 0.05 high: the icon where the constructor puts it, the text a little
    // closer to it.
    m_IconX = x + 0.025f - m_IconHeight / 2.0f;
    // Equals the constructor's y + height / 4 while the icon is half as high as the button.
    m_IconY = y + m_Height / 2.0f - m_IconHeight / 2.0f;
    m_TextX = m_Alignment == 17 ? x + m_Width / 2.0f : x + 0.05f;
    m_TextY = y + m_Height / 2.0f;
}

void paint_button::Draw(qzpaint& painter, bool /*dim*/)
{
    if (!HasDrawableRect())
    {
        return;
    }
    const float x = m_X0;
    const float y = m_Y0;
    const float w = m_Width;
    const float h = m_Height;

    // The same four stops on every button, so all of them share one band of the painter's gradient texture.
    if (m_BackgroundReady == 0)
    {
        const float stops[4][2] = {{0.0f, 0.25f}, {0.3f, 0.2f}, {0.7f, 0.2f}, {1.0f, 0.25f}};
        for (const auto& [position, alpha] : stops)
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, alpha};
            m_BackgroundStyle.gradient.AddColorStop(position, black);
        }
        // Keeps later draws from adding the four stops again.
        m_BackgroundReady = 1;
    }
    // Set at each draw, because the axis lies in the same coordinates as the button and has to
    // follow its moves and size.
    painter.SetGradientAxis(x, y, x, y + h, m_BackgroundStyle);
    painter.FillRect(x, y, w, h, m_BackgroundStyle);

    qzpaint_style& outline = painter.GetDefaultStyle();
    const float frame[4] = {1.0f, 1.0f, 1.0f, 0.4f};
    std::copy(frame, frame + 4, outline.color);
    const float corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    painter.DrawPolyline(corners, 4, 0.001f, outline);

    // The sizes are divisors below, so an icon without extent is left out.
    if (!m_IconStyle.texture.IsEmpty() && m_IconWidth > 0.0f && m_IconHeight > 0.0f)
    {
        std::fill(m_IconStyle.color, m_IconStyle.color + 4, 1.0f);
        m_IconStyle.texture_origin[0] = m_IconX;
        m_IconStyle.texture_origin[1] = m_IconY;
        // With the origin at the icon's corner, one over the size spreads the texture exactly once
        // over the icon.
        m_IconStyle.texture_scale[0] = 1.0f / m_IconWidth;
        m_IconStyle.texture_scale[1] = 1.0f / m_IconHeight;
        painter.FillRect(m_IconX, m_IconY, m_IconWidth, m_IconHeight, m_IconStyle);
    }

    std::copy(m_TextColor, m_TextColor + 4, m_TextStyle.color);
    if (m_MultiLine != 0)
    {
        const int32_t lines = painter.CountTextLines(m_Text, m_TextSize, w);
        // y points up, so the first line is raised by half the height of the others: three lines
        // of 0.02 start 0.02 above m_TextY, which centres the block on it.
        const float top = m_TextY + float(lines - 1) * 0.5f * m_TextSize;
        painter.DrawTextWrappedStyled(m_TextX, top, m_Text, m_TextSize, m_TextSize, w, m_Alignment, m_TextStyle);
    }
    else
    {
        painter.DrawText(m_TextX, m_TextY, m_Text, m_TextSize, m_Alignment, m_TextStyle);
    }
}
