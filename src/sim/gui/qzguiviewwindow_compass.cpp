/*
 * Draws a rose that turns with the aircraft, a fixed aircraft symbol and a wind arrow, all in the
 * square dial space of the base class. Opening loads the three pictures; closing and destruction
 * both let them go. Each draw looks up the aircraft, its heading and the wind afresh, and rewrites
 * the arrow's texture mapping to fit its size.
 */
#include "sim/gui/qzguiviewwindow_compass.h"

#include "core/numerics/qzvector3d.h"
#include "gui/base/qzguiframe.h"
#include "scene/models/qzscenemodel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

qzguiviewwindow_compass::qzguiviewwindow_compass(qzsimplayer* player, qzshell_painter* painter)
    : qzguiviewwindow_dial(player, painter)
{
}

qzguiviewwindow_compass::~qzguiviewwindow_compass()
{
    ReleaseTextures();
}

qzguiviewwindow* qzguiviewwindow_compass::Create(qzsimplayer* player, qzpaint* painter)
{
    return new qzguiviewwindow_compass(player, PainterFor(painter));
}

void qzguiviewwindow_compass::Open()
{
    WithStaging(
        [this]
        {
            qzguiviewwindow::Open();
            LoadDialTexture(m_Rose, "menu/compass.png");
            LoadDialTexture(m_Arrow, "menu/compass_arrow.png");
            LoadDialTexture(m_Airplane, "menu/compass_airplane.png");
        });
}

void qzguiviewwindow_compass::Close()
{
    qzguiwindow::Close();
    ReleaseTextures();
}

void qzguiviewwindow_compass::ReleaseTextures()
{
    m_Rose.texture.Release();
    m_Arrow.texture.Release();
    m_Airplane.texture.Release();
}

void qzguiviewwindow_compass::DrawContents()
{
    const qzscenemodel* aircraft = FindSceneAircraft();
    if (aircraft == nullptr || !BeginDialSpace(layout::kSquare))
    {
        return;
    }
    qzshell_painter& painter = *GetPainter();
    const double heading = Heading(*aircraft);
    // A heading of pi/2 leaves the rose unturned; a heading of 0 turns it by a quarter.
    PushTurn(float(std::numbers::pi / 2.0 - heading));
    painter.FillRect(-0.5f, -0.5f, 1.0f, 1.0f, m_Rose);
    painter.PopState();
    painter.FillRect(-0.5f, -0.5f, 1.0f, 1.0f, m_Airplane);

    const qzvector3d wind = WindAt(*aircraft);
    // Relative to the nose: wind blowing along the heading gives a turn of 0.
    PushTurn(float(std::atan2(wind.y, wind.x) - heading));
    const double speed = std::sqrt(wind.x * wind.x + wind.y * wind.y);
    // Scaled by the dial's width in the frame's units, as the dial's own scale is.
    const float dialWidth = float(GetContentArea()->GetAbsoluteRect().width) * ViewportUnit();
    // Speed 1 gives a factor of 0.5, speed 4 and above 1.0; a dial 0.25 wide then has an arrow of
    // at most 0.15.
    const float size = std::isfinite(speed) ? float(std::min(std::sqrt(0.25 * speed), 1.0)) * dialWidth * 0.6f : 0.0f;
    // The scale is the reciprocal of the size, so a size of zero must not get here.
    if (size > 0.0f)
    {
        m_Arrow.texture_origin[0] = -size * 0.5f;
        m_Arrow.texture_origin[1] = -0.4f - size;
        m_Arrow.texture_scale[0] = 1.0f / size;
        m_Arrow.texture_scale[1] = 1.0f / size;
    }
    painter.FillRect(-size * 0.5f, -0.4f - size, size, size, m_Arrow);
    painter.PopState();
    EndDialSpace();
}
