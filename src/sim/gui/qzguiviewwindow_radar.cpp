/*
 * Draws a circular map around the pilot or the aircraft and, in a test run, logs where things
 * landed. DrawContents takes a centre and a reference direction from the active view, gets radar
 * units per metre from Scale, and passes these on to the runway and blip drawing. Content is laid
 * out in world axes (x east, y north) under one turn pushed onto the painter that brings the
 * reference to the top, so each push needs its pop before EndDialSpace. Open loads the icon
 * pictures and Close releases them; their placement is rewritten before each use. The traffic
 * source is one pointer shared by all radar windows.
 */
#include "sim/gui/qzguiviewwindow_radar.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzguiframe.h"
#include "renderer/qzcamera.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/start_position.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{
constexpr double kRadarHalfPi = std::numbers::pi / 2.0;
constexpr double kRadarMinSpeed = 5.0;     // m/s
constexpr double kRadarMinDistance = 20.0; // m
// Caps the zoom: 5 / 200 = 0.025 radar units per metre, so the circle never covers less than 40 m
// from its centre.
constexpr double kRadarMinEnergy = 200.0;  // m²/s²
constexpr double kRadarMinCandidate = 0.1; // squared length a reference candidate needs
constexpr double kRadarTravelSpeed = 0.2;  // m/s, horizontal
constexpr float kRadarLine = 0.015f;
// The black backing is wider than the coloured mark on top of it (0.045 against 0.03), leaving a
// border of 0.0075 on each side. The radii 0.98875 and 1.11125 extend it by 0.01125 past the
// mark's ends at 1.0 and 1.1.
constexpr float kRadarMarkBack = 0.045f;
constexpr float kRadarMark = 0.03f;
constexpr float kRadarVelocityLine = 0.0125f;
constexpr float kRadarIcon = 0.333f;
// Close to 1 / kRadarIcon. DrawBlip writes it over the quotient from RadarPlace, so the two
// constants have to change together.
constexpr float kRadarIconScale = 3.003f;
constexpr float kRadarBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kRadarWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kRadarRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kRadarYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kRadarApproach[4] = {0.6f, 1.0f, 0.6f, 0.3f};
constexpr int32_t kRadarCentred = 1 | (1 << 4);

// Read anew in every DrawContents, so a change shows in every open radar with its next frame.
qzguiviewwindow_radar::traffic_source s_RadarTraffic = nullptr;

bool RadarFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double RadarLength(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The image styles draw their picture over a square at (x, y) of side size.
void RadarPlace(qzshell_paintstyle& style, float x, float y, float size)
{
    // The origin is the square's lower-left corner, as y points up. The scale is the reciprocal of
    // the side: 0.25 gives 4. A zero side would divide by zero, which is why DrawContents places
    // the wind arrow only when its side is positive.
    style.texture_origin[0] = x;
    style.texture_origin[1] = y;
    style.texture_scale[0] = 1.0f / size;
    style.texture_scale[1] = 1.0f / size;
}

void RadarTintedStyle(qzshell_paintstyle& style, const float (&colour)[4])
{
    std::copy(colour, colour + 4, style.color);
}

// Radial mark at angle (radians) from radius r0 to r1.
void RadarMark(qzshell_painter& painter, double angle, float r0, float r1, float width, const float (&colour)[4])
{
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    painter.DrawLine(c * r0, s * r0, c * r1, s * r1, width, colour);
}

// The player's own start position, else the scenery's first one, else null, which PilotReference
// accepts. The second case points into the scenery's list, so the result is for use within the
// frame and not for keeping.
const start_position* RadarStartOf(const qzsimplayer& player)
{
    if (player.GetStartPosition() != nullptr)
    {
        return player.GetStartPosition();
    }
    const qzscenery* scenery = qzsim::GetScenery();
    return scenery != nullptr && !scenery->start_positions.IsEmpty() ? &scenery->start_positions[0] : nullptr;
}
} // namespace

void qzguiviewwindow_radar::SetTrafficSource(traffic_source source)
{
    s_RadarTraffic = source;
}

qzguiviewwindow_radar::qzguiviewwindow_radar(qzsimplayer* player, qzshell_painter* painter)
    : qzguiviewwindow_dial(player, painter)
{
    // Dark near the centre and fading out towards the rim.
    m_ViewCone.color[0] = 0.0f;
    m_ViewCone.color[1] = 0.0f;
    m_ViewCone.color[2] = 0.0f;
    m_ViewCone.color[3] = 0.2f;
    m_ViewCone.gradient = true;
    const float start[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float end[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::copy(start, start + 4, m_ViewCone.gradient_start);
    std::copy(end, end + 4, m_ViewCone.gradient_end);
}

qzguiviewwindow_radar::~qzguiviewwindow_radar()
{
    // ReleaseTextures leaves out the view cone, whose style is set up once in the constructor and
    // survives a Close; its texture is released here instead.
    m_ViewCone.texture.Release();
    ReleaseTextures();
}

qzguiviewwindow* qzguiviewwindow_radar::Create(qzsimplayer* player, qzpaint* painter)
{
    return new qzguiviewwindow_radar(player, PainterFor(painter));
}

void qzguiviewwindow_radar::Install()
{
    qzsimview::SetFactory(qzsimview::kRadar, &qzguiviewwindow_radar::Create);
}

void qzguiviewwindow_radar::Open()
{
    WithStaging(
        [this]
        {
            qzguiviewwindow::Open();
            LoadDialTexture(m_Airplane, "menu/radar_airplane.png");
            LoadDialTexture(m_RimArrow, "menu/radar_arrow.png");
            LoadDialTexture(m_WindArrow, "menu/compass_arrow.png");
        });
    // Forgets what the previous opening logged, so that the runway count and the blip's place are
    // reported afresh.
    m_LoggedBlip[0] = -1;
    m_LoggedBlip[1] = -1;
    m_RunwaysLogged = false;
}

void qzguiviewwindow_radar::Close()
{
    qzguiwindow::Close();
    ReleaseTextures();
}

// Runs from Close and again from the destructor, so Release must accept a texture that is already
// released. Open loads all three again.
void qzguiviewwindow_radar::ReleaseTextures()
{
    m_Airplane.texture.Release();
    m_RimArrow.texture.Release();
    m_WindArrow.texture.Release();
}

// The tightest of three limits wins. With v = 50, d = 500 and h = 100 they are 0.9 / 500 = 0.0018,
// 5 / (1250 + 981) = 0.0022 and 0.2 / 50 = 0.004, so the distance decides and the aircraft sits at
// 0.9 of the radius. Non-finite input counts as zero, and the floors keep every divisor positive,
// even for an aircraft well below the reference height. At rest in the centre the result is 0.025.
double qzguiviewwindow_radar::Scale(double speed, double distance, double height)
{
    const double v = std::max(std::isfinite(speed) ? speed : 0.0, kRadarMinSpeed);
    const double d = std::max(std::isfinite(distance) ? distance : 0.0, kRadarMinDistance);
    const double h = std::isfinite(height) ? height : 0.0;
    const double energy = std::max(0.5 * v * v + 9.81 * h, kRadarMinEnergy);
    return std::min({0.9 / d, 5.0 / energy, 0.2 / v});
}

qzvector3d qzguiviewwindow_radar::HorizontalDirection(const qzvector3d& direction)
{
    const double length = std::hypot(direction.x, direction.y);
    // Non-finite input also ends up as north, so callers get a finite unit vector in every case
    // and can pass it to atan2 unchecked.
    if (!std::isfinite(length) || length < 1e-9)
    {
        return {0.0, 1.0, 0.0};
    }
    return {direction.x / length, direction.y / length, 0.0};
}

qzvector3d qzguiviewwindow_radar::PilotReference(const qzvector3d& centre, const start_position* start,
                                                 const std::vector<qzsim_runway>& runways,
                                                 const qzvector3d& cameraDirection)
{
    const auto usable = [](double x, double y)
    { return std::isfinite(x) && std::isfinite(y) && x * x + y * y >= kRadarMinCandidate; };
    if (start != nullptr)
    {
        // A cosine and sine pair has length 1, so only a non-finite angle fails the test below and
        // lets the search go on to the runways.
        const double x = std::cos(start->acft_angle);
        const double y = std::sin(start->acft_angle);
        if (usable(x, y))
        {
            return HorizontalDirection({x, y, 0.0});
        }
    }
    const qzsim_runway* nearest = nullptr;
    // Starts at the search limit, so one comparison both rejects runways that are too far away and
    // finds the nearest. A runway at exactly 200 m still counts, and of two equally near ones the
    // later in the list wins.
    double nearestDistance = kRunwaySearch;
    for (const qzsim_runway& runway : runways)
    {
        const double distance = std::hypot(runway.centre.x - centre.x, runway.centre.y - centre.y);
        if (std::isfinite(distance) && distance <= nearestDistance)
        {
            nearest = &runway;
            nearestDistance = distance;
        }
    }
    if (nearest != nullptr)
    {
        // A runway can be used either way round. The dot product with the line from pilot to
        // runway centre tells which way leads off: with the centre 100 m to the north and a
        // direction of (0, -1) it is -100, so the direction flips to (0, 1).
        double x = nearest->direction.x;
        double y = nearest->direction.y;
        // Away from where the pilot stands.
        if (x * (nearest->centre.x - centre.x) + y * (nearest->centre.y - centre.y) < 0.0)
        {
            x = -x;
            y = -y;
        }
        // A steep or short direction fails here: (0.3, 0) has the squared length 0.09, below 0.1,
        // and the camera's direction is taken instead.
        if (usable(x, y))
        {
            return HorizontalDirection({x, y, 0.0});
        }
    }
    return HorizontalDirection(cameraDirection);
}

void qzguiviewwindow_radar::DrawContents()
{
    qzsimplayer* player = GetPlayer();
    const qzscenemodel* aircraft = FindSceneAircraft();
    if (aircraft == nullptr || player == nullptr || GetPainter() == nullptr)
    {
        return;
    }
    const qzcamera camera = player->BuildCamera();
    // Decides the whole layout. In the fixed view the map is centred on the camera and keeps a
    // steady reference where a start position or runway gives one; in other views it is centred on
    // the aircraft and turns with the camera.
    const bool pilotView = player->GetActiveView() == &player->GetFixedView();
    const qzvector3d& position = aircraft->state.position;
    const std::vector<qzsim_runway> runways = qzsim_runways::Get();
    if (!m_RunwaysLogged && qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        // Once an opening, for the smoke test: the scenery's runways reached the radar.
        m_RunwaysLogged = true;
        qzsysdebug::Debug(false, "qzguiviewwindow_radar", "radar runways=%d\n", int32_t(runways.size()));
    }
    qzvector3d centre;
    qzvector3d reference;
    double height = 0.0;
    if (pilotView)
    {
        centre = camera.position;
        reference = PilotReference(centre, RadarStartOf(*player), runways, camera.direction);
        height = position.z - centre.z;
    }
    else
    {
        centre = position;
        reference = HorizontalDirection(camera.direction);
        height = HeightAboveGround(*aircraft);
    }
    // Has to come before BeginDialSpace: a return after it would leave the dial space and the
    // pushed states open.
    if (!RadarFinite(centre) || !RadarFinite(position))
    {
        return;
    }
    const qzvector3d toAircraft{position.x - centre.x, position.y - centre.y, position.z - centre.z};
    // The distance includes the height difference, so the horizontal offset drawn is at most 0.9
    // and the own aircraft's blip never moves to the rim. Outside the pilot view the distance is
    // zero and its floor applies.
    const double scale = Scale(RadarLength(aircraft->state.velocity), RadarLength(toAircraft), height);
    // The reference direction to the top: the world turned by a quarter turn less the radar angle.
    const float turn = float(kRadarHalfPi - std::atan2(reference.y, reference.x));

    // On false nothing has been pushed yet, so there is nothing to undo and EndDialSpace is not
    // called.
    if (!BeginDialSpace(layout::kSquare))
    {
        return;
    }
    qzshell_painter& painter = *GetPainter();
    const float frame[6] = {kFrameScale, 0.0f, 0.0f, kFrameScale, 0.0f, 0.0f};
    painter.PushMatrix(frame);
    // GetShadowOffset is 4 pixels in dial units.
    const float pixel = GetShadowOffset() / (4.0f * kFrameScale);
    const float shadow = 2.5f * pixel;
    PushTurn(turn);

    // The view cone along the camera's horizontal direction.
    const qzvector3d look = HorizontalDirection(camera.direction);
    // Half the window's width at one unit along the line of sight: a width of 1 puts the
    // triangle's far corners 0.5 to either side, about 27 degrees off the axis. The clamp limits
    // very wide windows, and a non-finite width counts as a half-width of 1.
    const double halfWidth =
        std::isfinite(camera.window_width) ? std::clamp(camera.window_width * 0.5, 0.0, 10.0) : 1.0;
    const float fx = float(look.x);
    const float fy = float(look.y);
    const float rx = float(look.y * halfWidth);
    const float ry = float(-look.x * halfWidth);
    painter.SetGradientAxis(m_ViewCone, 0.0f, 0.0f, fx, fy);
    painter.FillStyledTriangle(0.0f, 0.0f, fx + rx, fy + ry, fx - rx, fy - ry, m_ViewCone);

    // The shadows fall to the lower right of the window, whatever the turn.
    const float c = std::cos(-turn);
    // Turns the offset (shadow, -shadow) back by the turn that the painter will add. For a quarter
    // turn c = 0 and s = -1, giving (-shadow, -shadow), which the painter's turn brings round to
    // (shadow, -shadow) again.
    const float s = std::sin(-turn);
    DrawRunways(runways, scale, centre, c * shadow + s * shadow, s * shadow - c * shadow);

    // The wind arrow, outside the circle on the side the wind comes from, pointing along it.
    const qzvector3d wind = WindAt(*aircraft);
    const double windSpeed = std::hypot(wind.x, wind.y);
    const float contentWidth = float(GetContentArea()->GetAbsoluteRect().width) * ViewportUnit();
    // Grows with the square root of the wind speed and stops growing at a speed of 4, where
    // sqrt(0.25 * 4) = 1. kWindArrowLimit then caps the side, and calm or non-finite wind gives
    // zero, which draws no arrow.
    const float side =
        std::isfinite(windSpeed)
            ? std::min(float(std::min(std::sqrt(0.25 * windSpeed), 1.0)) * 1.5f * contentWidth, kWindArrowLimit)
            : 0.0f;
    m_WindRect[0] = -side * 0.5f;
    m_WindRect[1] = -1.0f - side;
    m_WindRect[2] = side;
    if (side > 0.0f)
    {
        // After this turn +y runs along the wind. The square lies at y from -1 - side to -1, which
        // is therefore just outside the circle on the upwind side.
        PushTurn(float(std::atan2(wind.y, wind.x) - kRadarHalfPi));
        RadarPlace(m_WindArrow, m_WindRect[0], m_WindRect[1], side);
        painter.FillRect(m_WindRect[0], m_WindRect[1], side, side, m_WindArrow);
        painter.PopState();
    }

    DrawRose(turn, shadow);

    // The direction of travel, on the rim.
    const qzvector3d& velocity = aircraft->state.velocity;
    const double travel = std::hypot(velocity.x, velocity.y);
    // Below the threshold the direction of a nearly still aircraft would jump about, so no mark is
    // drawn.
    if (!pilotView && std::isfinite(travel) && travel > kRadarTravelSpeed)
    {
        const double angle = std::atan2(velocity.y, velocity.x);
        RadarMark(painter, angle, 0.98875f, 1.11125f, kRadarMarkBack, kRadarBlack);
        RadarMark(painter, angle, 1.0f, 1.1f, kRadarMark, kRadarYellow);
    }

    // The pilots' aircraft, then the session's.
    const qzsim_main* main = qzsim_main::GetCurrent();
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        // Either slot may lack a player, an aircraft or a model in the scene; such a slot is
        // passed over without ending the loop. Slot 0 is white and slot 1 red.
        const qzsimplayer* pilot = qzsim::GetPlayer(slot);
        qzscenemodel* model =
            pilot != nullptr && pilot->GetAircraftId() >= 0 && main != nullptr && main->scene != nullptr
                ? main->scene->FindModel(pilot->GetAircraftId())
                : nullptr;
        if (model == nullptr)
        {
            continue;
        }
        const qzvector3d offset{model->state.position.x - centre.x, model->state.position.y - centre.y,
                                model->state.position.z - centre.z};
        DrawBlip(scale, offset, model->state.orientation, model->state.velocity, slot == 0 ? kRadarWhite : kRadarRed);
        if (model == aircraft)
        {
            // Where the blip lands on the window, for the smoke test.
            const double x = offset.x * scale;
            const double y = offset.y * scale;
            LogOwnBlip(x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn));
        }
    }
    if (s_RadarTraffic != nullptr)
    {
        std::vector<traffic> others;
        // The list is built and dropped within the frame, so the source fills it from empty each
        // time. These blips are drawn last and lie over the pilots' own.
        s_RadarTraffic(others);
        for (const traffic& other : others)
        {
            const qzvector3d offset{other.position.x - centre.x, other.position.y - centre.y,
                                    other.position.z - centre.z};
            DrawBlip(scale, offset, other.orientation, other.velocity, other.colour);
        }
    }

    painter.PopState(); // the turn
    painter.PopState(); // the radar frame
    EndDialSpace();
}

void qzguiviewwindow_radar::DrawRunways(const std::vector<qzsim_runway>& runways, double scale,
                                        const qzvector3d& centre, float shadowX, float shadowY)
{
    qzshell_painter& painter = *GetPainter();
    const float e = float(scale);
    // Each line's shadow first, then the line in white.
    const auto line = [&](float x0, float y0, float x1, float y1)
    {
        // The offset arrives already turned back into world axes, so it can be added to the
        // coordinates as it is.
        painter.DrawLine(x0 + shadowX, y0 + shadowY, x1 + shadowX, y1 + shadowY, kRadarLine, kRadarBlack);
        painter.DrawLine(x0, y0, x1, y1, kRadarLine, kRadarWhite);
    };
    for (const qzsim_runway& runway : runways)
    {
        if (!RadarFinite(runway.centre))
        {
            continue;
        }
        // The subtraction is done in double and only the small difference becomes float;
        // converting large world coordinates first would lose precision.
        const float cx = float(runway.centre.x - centre.x) * e;
        const float cy = float(runway.centre.y - centre.y) * e;
        const double dLength = std::hypot(runway.direction.x, runway.direction.y);
        // Without a usable horizontal direction the approach and centre lines are left out, but an
        // outline can still be drawn, since it needs only its corners.
        const bool directed = std::isfinite(dLength) && dLength > 1e-6;
        const float dx = directed ? float(runway.direction.x / dLength) : 0.0f;
        const float dy = directed ? float(runway.direction.y / dLength) : 0.0f;
        if (directed)
        {
            const float approach = float(kApproachLength) * e;
            // Leads up to the centre from 1000 m behind it, against the runway's direction. The
            // white line that follows covers the half beyond the centre, so the two together show
            // which way the runway runs.
            painter.DrawLine(cx - dx * approach, cy - dy * approach, cx, cy, kRadarLine, kRadarApproach);
        }
        const bool sized = std::isfinite(runway.length) && runway.length > 0.0;
        if (directed && sized)
        {
            const float half = float(runway.length * 0.5) * e;
            line(cx, cy, cx + dx * half, cy + dy * half);
        }
        // Without an outline: both edges and the bar across the centre, from direction, length and width.
        std::vector<float> outline;
        for (const qzvector3d& corner : runway.outline)
        {
            if (!RadarFinite(corner))
            {
                // One non-finite corner discards the whole outline, as joining the remaining
                // corners would show a false shape.
                outline.clear();
                break;
            }
            const float x = float(corner.x - centre.x) * e;
            const float y = float(corner.y - centre.y) * e;
            // Repeated corners (the closing one among them) would end the painter's outline early.
            const bool repeated = !outline.empty() && std::fabs(x - outline[outline.size() - 2]) < 1e-7f &&
                                  std::fabs(y - outline.back()) < 1e-7f;
            if (!repeated)
            {
                outline.push_back(x);
                outline.push_back(y);
            }
        }
        // The loop compares each corner only with the one before it, so a last corner equal to the
        // first is removed here. The vector holds x and y in turn, hence two values go.
        if (outline.size() >= 4 && std::fabs(outline[0] - outline[outline.size() - 2]) < 1e-7f &&
            std::fabs(outline[1] - outline.back()) < 1e-7f)
        {
            outline.resize(outline.size() - 2);
        }
        // Six values are three corners, the fewest that enclose an area.
        if (outline.size() >= 6)
        {
            std::vector<float> shadowed(outline);
            for (size_t i = 0; i < shadowed.size(); i += 2)
            {
                shadowed[i] += shadowX;
                shadowed[i + 1] += shadowY;
            }
            const int32_t count = int32_t(outline.size() / 2);
            painter.DrawPolyline(shadowed.data(), count, kRadarLine, kRadarBlack);
            painter.DrawPolyline(outline.data(), count, kRadarLine, kRadarWhite);
        }
        else if (runway.outline.empty() && directed && sized)
        {
            // A missing width counts as zero: both edges then fall on the centre line and the bar
            // shrinks to a point.
            const double w = std::isfinite(runway.width) && runway.width > 0.0 ? runway.width : 0.0;
            const float half = float(runway.length * 0.5) * e;
            const float across = float(w * 0.5) * e;
            const float ax = -dy * across; // to the left of the direction
            const float ay = dx * across;
            line(cx + ax - dx * half, cy + ay - dy * half, cx + ax + dx * half, cy + ay + dy * half);
            line(cx - ax - dx * half, cy - ay - dy * half, cx - ax + dx * half, cy - ay + dy * half);
            line(cx - ax, cy - ay, cx + ax, cy + ay);
        }
    }
}

void qzguiviewwindow_radar::DrawRose(float turn, float shadow)
{
    qzshell_painter& painter = *GetPainter();
    // The world's axes: east along +x, north along +y, as the compass window has them.
    static const char* const kLetters[4] = {"E", "S", "W", "N"};
    for (int32_t l = 0; l < 12; ++l)
    {
        // Steps of 30 degrees clockwise from east. Every third mark is red and has a letter: l = 3
        // gives -90 degrees and S, l = 9 gives -270 degrees, which is north, and N.
        const double angle = -double(l) * std::numbers::pi / 6.0;
        RadarMark(painter, angle, 0.98875f, 1.11125f, kRadarMarkBack, kRadarBlack);
        RadarMark(painter, angle, 1.0f, 1.1f, kRadarMark, l % 3 == 0 ? kRadarRed : kRadarWhite);
        if (l % 3 == 0)
        {
            // Upright on the window: the letter's place turns, the letter does not.
            painter.PushTranslation(float(std::cos(angle) * 0.8), float(std::sin(angle) * 0.8));
            // Cancels the turn pushed by DrawContents, so inside it the axes are the window's and
            // the shadow offset needs no turning back.
            PushTurn(-turn);
            const qzstring letter = qzstring::ConstructFromChars(2, kLetters[l / 3]);
            painter.DrawText(shadow, -shadow, letter, 0.2f, kRadarCentred, kRadarBlack);
            painter.DrawText(0.0f, 0.0f, letter, 0.2f, kRadarCentred, kRadarWhite);
            painter.PopState();
            painter.PopState();
        }
    }
}

// The position is judged by the horizontal offset alone. The two icon styles serve all blips, so
// placement and colour are written again right before each FillRect. Both branches push a
// translation and a turn and pop both before leaving.
void qzguiviewwindow_radar::DrawBlip(double scale, const qzvector3d& offset, const qzquaterniond& orientation,
                                     const qzvector3d& velocity, const float (&colour)[4])
{
    qzshell_painter* painter = GetPainter();
    const double px = offset.x * scale;
    const double py = offset.y * scale;
    const double length = std::hypot(px, py);
    if (painter == nullptr || !std::isfinite(length))
    {
        return;
    }
    if (length > 1.0)
    {
        // On the rim, pointing out towards the aircraft.
        painter->PushTranslation(float(px / length), float(py / length));
        // Points the picture's -y axis outwards: for an aircraft due east the angle is 0 + 90
        // degrees, which carries -y to +x.
        PushTurn(float(std::atan2(py, px) + kRadarHalfPi));
        const float x = -kRadarIcon * 0.5f;
        // A quarter of the icon reaches beyond the rim and three quarters lie inside it.
        const float y = -kRadarIcon * 0.25f;
        RadarPlace(m_RimArrow, x, y, kRadarIcon);
        m_RimArrow.texture_scale[0] = kRadarIconScale;
        m_RimArrow.texture_scale[1] = kRadarIconScale;
        RadarTintedStyle(m_RimArrow, colour);
        painter->FillRect(x, y, kRadarIcon, kRadarIcon, m_RimArrow);
        painter->PopState();
        painter->PopState();
        return;
    }
    const float x0 = float(px);
    const float y0 = float(py);
    // Shows where the aircraft would be after 5 s at its present velocity. For the aircraft that
    // set the scale the line is at most one radius long, as Scale never exceeds 0.2 / v.
    const double vx = kVelocityLineTime * velocity.x * scale;
    const double vy = kVelocityLineTime * velocity.y * scale;
    if (std::isfinite(vx) && std::isfinite(vy))
    {
        const float half[4] = {colour[0], colour[1], colour[2], colour[3] * 0.5f};
        painter->DrawLine(x0, y0, x0 + float(vx), y0 + float(vy), kRadarVelocityLine, half);
    }
    // Normalised in a copy, as a rotation matrix needs a unit quaternion and the caller's value is
    // const.
    qzquaterniond unit = orientation;
    unit.Normalize();
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(unit);
    // The first column is the aircraft's x axis in world axes; its horizontal part gives the
    // heading, whatever the pitch and roll. A non-finite heading is drawn as zero, facing east.
    const double heading = std::atan2(rotation.Get(1, 0), rotation.Get(0, 0));
    painter->PushTranslation(x0, y0);
    PushTurn(std::isfinite(heading) ? float(heading) : 0.0f);
    // Five eighths of the icon's side, 0.625 * 0.333, so the aircraft's position lies ahead of the
    // picture's middle and the turn pivots there.
    const float x = -0.208125f;
    const float y = -kRadarIcon * 0.5f;
    RadarPlace(m_Airplane, x, y, kRadarIcon);
    m_Airplane.texture_scale[0] = kRadarIconScale;
    m_Airplane.texture_scale[1] = kRadarIconScale;
    RadarTintedStyle(m_Airplane, colour);
    painter->FillRect(x, y, kRadarIcon, kRadarIcon, m_Airplane);
    painter->PopState();
    painter->PopState();
}

// Takes window-oriented radar units, so the caller has already applied the turn. It repeats the
// mapping by hand and must follow any change to the dial space or kFrameScale, or the logged place
// no longer matches the picture.
void qzguiviewwindow_radar::LogOwnBlip(double x, double y)
{
    if (qzsim_testswitch::Get().GetMode() == qzsim_testswitch::mode::off || qzgui_Root == nullptr)
    {
        return;
    }
    // The dial space's mapping (BeginDialSpace, square layout) and the radar frame, in pixels from the top.
    const qzguiarea& area = GetContentArea()->GetAbsoluteRect();
    const qzguiframe* strip = GetTitleStrip();
    const double t = strip != nullptr && strip->IsShown() ? double(strip->GetAbsoluteRect().height) : 0.0;
    const double screenHeight = double(qzgui_Root->GetAbsoluteRect().height);
    // With a content width of 200, a title strip of 20 and x = 0.5 the blip lies 0.5 * 0.4 * 180 =
    // 36 pixels right of the content's middle.
    const double pixelX = double(area.x) + double(area.width) * 0.5 + x * kFrameScale * (double(area.width) - t);
    const double pixelUp = double(area.y) + double(area.height) * 0.5 + y * kFrameScale * double(area.height);
    // Must precede lround, whose result is unspecified for a non-finite value.
    if (!std::isfinite(pixelX) || !std::isfinite(pixelUp))
    {
        return;
    }
    const int32_t bx = int32_t(std::lround(pixelX));
    const int32_t by = int32_t(std::lround(screenHeight - pixelUp));
    // A move of one pixel is ignored, so rounding jitter does not fill the log. The comparison is
    // with the last logged place, so slow drift is still reported once it adds up to two pixels.
    if (std::abs(bx - m_LoggedBlip[0]) > 1 || std::abs(by - m_LoggedBlip[1]) > 1)
    {
        m_LoggedBlip[0] = bx;
        m_LoggedBlip[1] = by;
        qzsysdebug::Debug(false, "qzguiviewwindow_radar", "radar own blip at %d %d\n", bx, by);
    }
}
