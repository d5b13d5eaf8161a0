/*
 * Shows an aircraft's speed as a needle turned over a dial texture, with a dimmer needle for the
 * peak. On each draw, DrawContents takes the length of the velocity vector, updates the peak and
 * then paints dial, peak and current needle in that order. Speeds stay in the model's own unit and
 * are multiplied by m_Scale.unit_factor just before the angle is computed. The dial texture and
 * m_Scale must belong to the same unit system, so Open and ApplyUnits set both.
 */
#include "sim/gui/qzguiviewwindow_speed.h"

#include "core/numerics/qzvector3d.h"
#include "scene/models/qzscenemodel.h"
#include "sim/gui/qzsimgui.h"

#include <cmath>

qzguiviewwindow_speed::qzguiviewwindow_speed(qzsimplayer* player, qzshell_painter* painter)
    : qzguiviewwindow_dial(player, painter)
{
}

qzguiviewwindow_speed::~qzguiviewwindow_speed()
{
    m_Dial.texture.Release();
    m_Needle.texture.Release();
}

qzguiviewwindow* qzguiviewwindow_speed::Create(qzsimplayer* player, qzpaint* painter)
{
    return new qzguiviewwindow_speed(player, PainterFor(painter));
}

void qzguiviewwindow_speed::LoadDial()
{
    LoadDialTexture(m_Dial, m_Us ? "menu/speedometer_us.png" : "menu/speedometer.png");
}

void qzguiviewwindow_speed::Open()
{
    WithStaging(
        [this]
        {
            qzguiviewwindow::Open();
            // The unit system may have changed while the window was closed.
            m_Us = qzsimgui::UsesAlternateUnits();
            m_Scale = m_Us ? qzguiviewwindow_needles::kSpeedUs : qzguiviewwindow_needles::kSpeedMetric;
            LoadDial();
            LoadDialTexture(m_Needle, "menu/speedometer_indicator.png");
        });
}

void qzguiviewwindow_speed::Close()
{
    qzguiwindow::Close();
    m_Dial.texture.Release();
    m_Needle.texture.Release();
}

void qzguiviewwindow_speed::ApplyUnits(bool us)
{
    m_Us = us;
    m_Scale = us ? qzguiviewwindow_needles::kSpeedUs : qzguiviewwindow_needles::kSpeedMetric;
    // A closed window holds no textures, so nothing is loaded here; Open reads the unit setting
    // again and loads the matching dial.
    if (IsShown())
    {
        WithStaging([this] { LoadDial(); });
    }
    InvalidateLayout();
}

float qzguiviewwindow_speed::NeedleAngle(double display) const
{
    return qzguiviewwindow_needles::SpeedAngle(float(display), m_Scale);
}

void qzguiviewwindow_speed::DrawContents()
{
    const qzscenemodel* aircraft = FindSceneAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    const qzvector3d& velocity = aircraft->state.velocity;
    double speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // A broken state reads as standing still rather than spinning the needle.
    if (!std::isfinite(speed))
    {
        speed = 0.0;
    }
    if (IsFlying(*aircraft))
    {
        // The peak restarts on the step of m_Tracking from 0 to 1. Landing clears m_Tracking but
        // not m_MaximumSpeed, so the last flight's peak stays on the dial until the next climb.
        if (m_Tracking == 0 && aircraft->state.status == 0 && HeightAboveGround(*aircraft) > aircraft->radius)
        {
            m_Tracking = 1;
            m_MaximumSpeed = 0.0;
        }
    }
    else
    {
        m_Tracking = 0;
    }
    if (m_Tracking != 0 && aircraft->state.status == 0 && speed > m_MaximumSpeed)
    {
        m_MaximumSpeed = speed;
    }

    if (!BeginDialSpace(layout::kFull))
    {
        return;
    }
    qzshell_painter& painter = *GetPainter();
    painter.FillRect(-0.5f, -0.5f, 1.0f, 1.0f, m_Dial);
    if (m_MaximumSpeed > 0.001)
    {
        PushTurn(NeedleAngle(m_MaximumSpeed * m_Scale.unit_factor));
        // The tint goes into a copy, because m_Needle is painted with its own colour right after.
        qzshell_paintstyle faint = m_Needle;
        const float colour[4] = {0.3f, 0.3f, 0.3f, 0.2f};
        std::copy(colour, colour + 4, faint.color);
        painter.FillRect(-0.5f, -0.5f, 1.0f, 1.0f, faint);
        painter.PopState();
    }
    PushTurn(NeedleAngle(speed * m_Scale.unit_factor));
    painter.FillRect(-0.5f, -0.5f, 1.0f, 1.0f, m_Needle);
    painter.PopState();
    EndDialSpace();
}
