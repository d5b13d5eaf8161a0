/*
 * Draws a variometer: an arc and a number for the climb rate, a needle for vertical speed, a dot
 * for vertical wind, and rows for altitude, height and flight time. DrawContents first updates the
 * timer, then fills the value models and m_Shown, and last paints from them, so the computed
 * values are current even if painting is skipped. ApplyUnits sets the scale, bias, range and dial
 * texture together, since the needles match the dial only when these agree. A button beside the
 * dial switches the sound setting in the player's configuration.
 */
#include "sim/gui/qzguiviewwindow_vario.h"

#include "core/numerics/qzvector3d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiskin.h"
#include "scene/models/qzscenemodel.h"
#include "sim/gui/qzguiviewwindow_needles.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/config_player.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr char kVarioTextSource[] = __FILE__;
constexpr char kVarioTextContext[] = "simview";

// clang-format off
qzlocalizedtext s_TextVarioAltitude(kVarioTextSource, kVarioTextContext, "TextVarioAltitude", u"ASL");
qzlocalizedtext s_TextVarioGroundHeight(kVarioTextSource, kVarioTextContext, "TextVarioGroundHeight", u"AGL");
qzlocalizedtext s_TextVarioTime(kVarioTextSource, kVarioTextContext, "TextVarioTime", u"Time");
// clang-format on

constexpr int32_t kVarioMinimum = 256;
constexpr int32_t kSoundMargin = 4;                     // pixels around the sound button
constexpr int32_t kSoundColumn = 32 + 2 * kSoundMargin; // the button's column at the content's right
constexpr int32_t kVarioMaximum = 10000000;
constexpr int32_t kVarioClickEvent = 5;
constexpr int32_t kVarioChangeEvent = 36;
constexpr int32_t kAlignLeftCentred = 0x10;
constexpr int32_t kAlignRightCentred = 0x12;
constexpr float kArcFraction = 0.42441317f; // 1 / 135 degrees in radians
constexpr float kVarioBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kVarioWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Narrows text to one char per UTF-16 unit. "m/s" passes unchanged, while a unit of 128 or above
// becomes '?', so a surrogate pair gives two of them.
std::string VarioAscii(const qzstring& text)
{
    std::string out;
    out.reserve(size_t(text.GetLength()));
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const char16_t unit = text.GetData()[i];
        out.push_back(unit < 128 ? char(unit) : '?');
    }
    return out;
}

// Turns NaN and infinities into 0, so a broken model state cannot reach the needle angles or the
// printed numbers.
double VarioFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}
} // namespace

qzguiviewwindow_volumebutton::qzguiviewwindow_volumebutton()
{
    ApplySkin();
}

const qzguiskin& qzguiviewwindow_volumebutton::GetSkin() const
{
    return Skin();
}

// The skin is built on the first call and shared by the buttons; as a static it outlives them, so
// returning a reference is fine.
const qzguiskin& qzguiviewwindow_volumebutton::Skin()
{
    static const qzguiskin s_Skin("qzguiviewwindow_volumebutton", {"volume_button_off", "volume_button"}, 0, 32, 32,
                                  qzguimargin(), qzguimargin(), 1, 6);
    return s_Skin;
}

qzguiviewwindow_vario::qzguiviewwindow_vario(qzsimplayer* player, qzshell_painter* painter)
    : qzguiviewwindow_dial(player, painter)
{
    SetMinSize(kVarioMinimum, kVarioMinimum);
    SetMaxSize(kVarioMaximum, kVarioMaximum);
    SetSize(GetWidth(), GetHeight());
    qzguiframe* content = GetContentArea();
    content->SetMinSize(kVarioMinimum, kVarioMinimum);
    content->SetMaxSize(kVarioMaximum, kVarioMaximum);
    content->SetSize(content->GetWidth(), content->GetHeight());

    // The dial takes what the button's column leaves, so that the button never lies on its face.
    m_DialArea = new qzguiframe;
    // The column is 32 + 2 * 4 = 40 pixels wide, which leaves the dial 256 - 40 = 216 at the
    // window's minimum width.
    m_DialArea->SetSize(kVarioMinimum - kSoundColumn, 0);
    m_DialArea->SetSizing(1, 1);

    m_SoundButton = new qzguiviewwindow_volumebutton;
    m_SoundButton->SetSizing(0, 0);
    // Its whole square takes the click, not only the picture's opaque texels.
    m_SoundButton->SetHitMode(4);
    // Fixed at its 32 pixels: a stretching mode would spread its picture over the dial.
    m_SoundButton->SetSize(32, 32);
    content->AddChild(m_SoundButton, 17, qzguimargin(kSoundMargin), 1);
    content->AddChild(m_DialArea, 4, qzguimargin(), 1);
    // The button's click arrives as a change event with the button as sender, which OnChildEvent
    // compares against m_SoundButton.
    qzguiobject_ConnectWith(m_SoundButton, kVarioClickEvent, this, kVarioChangeEvent, m_SoundButton);

    m_Marker.color[0] = 0.0f;
    m_Marker.color[1] = 0.0f;
    m_Marker.color[2] = 1.0f;
    m_Marker.color[3] = 1.0f;
}

qzguiviewwindow_vario::~qzguiviewwindow_vario()
{
    m_Dial.texture.Release();
    m_Scale.texture.Release();
}

qzguiviewwindow* qzguiviewwindow_vario::Create(qzsimplayer* player, qzpaint* painter)
{
    return new qzguiviewwindow_vario(player, PainterFor(painter));
}

void qzguiviewwindow_vario::LoadDial()
{
    LoadDialTexture(m_Dial, m_Us ? "menu/vario_us.png" : "menu/vario.png");
}

// Unlike a unit change, opening does not look up the unit system: LoadDial uses the m_Us that
// ApplyUnits left.
void qzguiviewwindow_vario::Open()
{
    WithStaging(
        [this]
        {
            qzguiviewwindow::Open();
            LoadDial();
            LoadDialTexture(m_Scale, "menu/vario_scale.png");
        });
}

void qzguiviewwindow_vario::Close()
{
    qzguiwindow::Close();
    m_Dial.texture.Release();
    m_Scale.texture.Release();
}

// Flips the button first and then stores its new state, so the button and vario_sound agree after
// a click. Without a player the button still flips, but nothing is stored.
void qzguiviewwindow_vario::OnChildEvent(qzguiobject* sender)
{
    if (sender != m_SoundButton || m_SoundButton == nullptr)
    {
        return;
    }
    m_SoundButton->SetOn(!m_SoundButton->IsOn());
    if (qzsimplayer* player = GetPlayer())
    {
        player->GetConfig().vario_sound = m_SoundButton->IsOn();
    }
}

// Sets the button alone and does not write the player's configuration, so it suits showing a
// setting that is already stored.
void qzguiviewwindow_vario::SetSoundSwitch(bool on)
{
    if (m_SoundButton != nullptr)
    {
        m_SoundButton->SetOn(on);
    }
}

void qzguiviewwindow_vario::ApplyUnits(bool us)
{
    m_Us = us;
    if (IsShown())
    {
        WithStaging([this] { LoadDial(); });
    }
    m_AnglePerUnit = qzguiviewwindow_needles::kVarioAnglePerUnit;
    m_InputScale = us ? qzguiviewwindow_needles::kVarioInputUs : qzguiviewwindow_needles::kVarioInputMetric;
    m_ValueBias = us ? qzguiviewwindow_needles::kVarioBiasUs : qzguiviewwindow_needles::kVarioBiasMetric;
    qzguirange<double>& climb = GetValueModel(kClimbRate);
    if (us)
    {
        climb.SetRange(-1000.0, 1000.0, 20.0, 200.0, 0, false);
    }
    else
    {
        climb.SetRange(-100000.0, 100000.0, 2000.0, 20000.0, 1, false);
    }
    // Puts the held value through the model again now that its range has changed.
    climb.SetValue(climb.GetValue());
    InvalidateLayout();
}

// Cleared in mid-air, the timer starts again from 0 at the next update if the aircraft is above
// its radius, and the start altitude is then taken anew.
void qzguiviewwindow_vario::ClearFlightTimer()
{
    m_TimerRunning = 0;
    m_FlightTime = 0.0;
}

qzguiarea qzguiviewwindow_vario::GetDialRect() const
{
    const qzguiarea& area = m_DialArea->GetAbsoluteRect();
    // The largest square that fits, centred in the area: 300 by 216 gives a side of 216 and moves
    // x by (300 - 216) / 2 = 42. The lower bound of 0 keeps a collapsed area from producing a
    // negative side.
    const int32_t side = std::max(0, std::min(area.width, area.height));
    return {area.x + (area.width - side) / 2, area.y + (area.height - side) / 2, side, side};
}

float qzguiviewwindow_vario::NeedleAngle(double value) const
{
    return qzguiviewwindow_needles::VarioAngle(float(value), m_InputScale, m_AnglePerUnit);
}

std::string qzguiviewwindow_vario::FormatClimb(double displayValue)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%+.1f", VarioFinite(displayValue));
    // A slight sink prints as "-0.0"; zero has no sign worth showing.
    if (std::string(text) == "-0.0")
    {
        return "+0.0";
    }
    return text;
}

// Blends from white at 0 to green at +135 degrees and red at -135. At +67.5 degrees p is 0.5 and n
// is 0, giving (0.5, 1, 0.5). The angle must already be limited to that span, as DrawContents
// does, or the components leave 0 to 1.
void qzguiviewwindow_vario::ArcColour(float angle, float (&rgba)[4])
{
    const float p = std::max(angle, 0.0f) * kArcFraction;
    const float n = -std::min(angle, 0.0f) * kArcFraction;
    rgba[0] = n + (1.0f - p) * (1.0f - n);
    rgba[1] = 1.0f - n;
    rgba[2] = (1.0f - p) * (1.0f - n);
    rgba[3] = 1.0f;
}

// The timer starts once a flying aircraft is higher than its own radius, so small hops do not
// count. Landing stops it but keeps m_FlightTime, so the last flight's duration stays readable.
// While the aircraft is not flying, m_StartAltitude follows it, which holds the height change at
// 0.
void qzguiviewwindow_vario::UpdateTimer(const qzscenemodel& aircraft, double altitude)
{
    const double now = qzsim_frame::Get().simulation_time;
    if (IsFlying(aircraft))
    {
        if (m_TimerRunning == 0 && HeightAboveGround(aircraft) > aircraft.radius)
        {
            m_TimerRunning = 1;
            m_TimerStart = now;
            m_FlightTime = 0.0;
            m_StartAltitude = altitude;
        }
    }
    else
    {
        m_TimerRunning = 0;
        m_StartAltitude = altitude;
    }
    if (m_TimerRunning != 0)
    {
        m_FlightTime = now - m_TimerStart;
    }
}

void qzguiviewwindow_vario::DrawContents()
{
    const qzscenemodel* aircraft = FindSceneAircraft();
    if (aircraft == nullptr)
    {
        return;
    }
    const qzscenery* scenery = qzsim::GetScenery();
    const double altitude =
        VarioFinite(aircraft->state.position.z) + (scenery != nullptr ? scenery->height_offset : 0.0);
    // Must come before the height change is computed below, because it may move m_StartAltitude.
    UpdateTimer(*aircraft, altitude);

    // The bias is added to the raw value before any scaling. The needle and the wind marker add
    // the same bias, so all three share one zero point.
    const double climb = VarioFinite(aircraft->state.vario) + double(m_ValueBias);
    qzguirange<double>& climbModel = GetValueModel(kClimbRate);
    climbModel.SetValue(climb);
    GetValueModel(kAltitude).SetValue(altitude);
    GetValueModel(kHeight).SetValue(VarioFinite(HeightAboveGround(*aircraft)));
    GetValueModel(kHeightChange).SetValue(altitude - m_StartAltitude);

    // A divisor of 0 would make the printed climb infinite or undefined, so it counts as 1.
    const double divisor = climbModel.GetDivisor() != 0.0 ? climbModel.GetDivisor() : 1.0;
    m_Shown.climb_text = FormatClimb(climb / divisor) + VarioAscii(climbModel.GetUnitText());
    m_Shown.arc_angle = qzguiviewwindow_needles::ClampToVarioScale(NeedleAngle(climb));
    ArcColour(m_Shown.arc_angle, m_Shown.arc_colour);
    // The needle follows the aircraft's vertical velocity, while the arc and the number follow
    // state.vario, so the two can point to different values.
    m_Shown.needle_angle = qzguiviewwindow_needles::ClampToVarioScale(
        NeedleAngle(VarioFinite(aircraft->state.velocity.z) + double(m_ValueBias)));
    const qzvector3d wind = WindAt(*aircraft);
    m_Shown.marker_angle =
        qzguiviewwindow_needles::ClampToVarioScale(NeedleAngle(VarioFinite(wind.z) + double(m_ValueBias)));

    if (!BeginDialSpaceAt(GetDialRect()))
    {
        return;
    }
    qzshell_painter& painter = *GetPainter();
    const float o = GetShadowOffset();
    painter.FillRect(-0.5f, -0.5f, 1.0f, 1.0f, m_Dial);

    qzshell_paintstyle arc;
    std::copy(m_Shown.arc_colour, m_Shown.arc_colour + 4, arc.color);
    const float pi = 3.14159265f;
    // Zero lies at the left, at pi, and the arc runs from there to pi - arc_angle. A climb of 0.5
    // spans 2.64 to 3.14 and a sink of -0.5 spans 3.14 to 3.64; min and max keep the smaller end
    // first in both cases.
    painter.FillRingSegment(0.0f, 0.0f, 0.31f, 0.05f, std::min(pi - m_Shown.arc_angle, pi),
                            std::max(pi - m_Shown.arc_angle, pi), arc);

    // The needle's shape is laid out pointing left, at pi, so turning it by the negated angle
    // brings it to pi - needle_angle, the same convention as the arc's end.
    PushTurn(-m_Shown.needle_angle);
    const float needle[6] = {-0.335f, 0.0f, -0.285f, -0.0165f, -0.285f, 0.0165f};
    // The black outline is drawn first, so the white triangle covers its inner half and leaves a
    // thin border.
    painter.DrawPolyline(needle, 3, 0.015f, kVarioBlack);
    painter.FillTriangle(needle[0], needle[1], needle[2], needle[3], needle[4], needle[5], kVarioWhite);
    painter.PopState();

    PushTurn(-m_Shown.marker_angle);
    painter.StrokeCircle(-0.3225f, 0.0f, 0.0125f, 0.0075f, kVarioBlack);
    painter.FillCircle(-0.3225f, 0.0f, 0.0125f, m_Marker);
    painter.PopState();

    const qzstring climbText = qzstring::ConstructFromChars(m_Shown.climb_text.size(), m_Shown.climb_text.c_str());
    // The black copy, moved by the shadow offset, goes first so that the coloured text lies on top
    // of it.
    painter.DrawText(0.36f + o, 0.11395f - o, climbText, 0.13f, kAlignRightCentred, kVarioBlack);
    painter.DrawText(0.36f, 0.11395f, climbText, 0.13f, kAlignRightCentred, m_Shown.arc_colour);

    char seconds[64];
    std::snprintf(seconds, sizeof(seconds), "%.0f s", VarioFinite(m_FlightTime));

    // Values are formatted once here and used by both passes below, so the shadow and the text
    // always show the same string.
    const struct
    {
        const qzlocalizedtext* label;
        qzstring value;
        float y;
    } rows[] = {
        {&s_TextVarioAltitude, GetValueModel(kAltitude).FormatValue(), 0.01665f},
        {&s_TextVarioGroundHeight, GetValueModel(kHeight).FormatValue(), -0.04735f},
        {&s_TextVarioTime, qzstring::ConstructFromChars(sizeof(seconds), seconds), -0.11135f},
    };

    // The shadows first, then the texts in white over them.
    for (int pass = 0; pass < 2; ++pass)
    {
        const float shift = pass == 0 ? o : 0.0f;
        const float(&colour)[4] = pass == 0 ? kVarioBlack : kVarioWhite;
        for (const auto& row : rows)
        {
            painter.DrawText(0.25f + shift, row.y - shift, row.label->GetText(), 0.08f, kAlignLeftCentred, colour);
            painter.DrawText(0.2f + shift, row.y - shift, row.value, 0.08f, kAlignRightCentred, colour);
        }
    }
    // Closes the space opened by BeginDialSpaceAt; the early return above skips it because nothing
    // was opened there.
    EndDialSpace();
}
