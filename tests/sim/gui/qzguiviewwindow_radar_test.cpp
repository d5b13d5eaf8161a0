/*
 * The radar is tested by what it asks a recording painter to draw. Two lists in this file stand
 * for the runways and the other players; the fixture installs functions that hand them out, a test
 * fills them and calls DrawContents, and the recorded calls are turned back into radar units with
 * Radar. Recorded calls pile up, so a test that draws several times clears them in between. The
 * scale and the reference direction are plain calculations and are checked from tables without a
 * window.
 */
#include "qzguiviewwindow_dialtesting.h"
#include "sim/gui/qzguiviewwindow_radar.h"
#include "sim/qzsim_runways.h"
#include "world/start_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
// What the radar tests hand the radar through its seams.
std::vector<qzsim_runway> s_RadarTestRunways;
// Both lists live outside the fixture because the sources are plain functions and can't reach its
// members. SetUp empties them, so nothing carries over from one test to the next.
std::vector<qzguiviewwindow_radar::traffic> s_RadarTestTraffic;

// Replaces whatever the caller's list held, so a runway from an earlier draw can't linger.
void RadarTestRunways(std::vector<qzsim_runway>& out)
{
    out = s_RadarTestRunways;
}

void RadarTestTraffic(std::vector<qzguiviewwindow_radar::traffic>& out)
{
    out = s_RadarTestTraffic;
}

// The axis is the direction turned a quarter clockwise: (1, 0, 0) gives (0, -1, 0). The direction
// is taken as it stands, neither normalised nor checked, so that tests can pass one that is too
// short or zero. The outline stays empty unless a test fills it.
qzsim_runway RadarTestRunway(const qzvector3d& centre, const qzvector3d& direction, double length)
{
    qzsim_runway runway;
    runway.centre = centre;
    runway.direction = direction;
    runway.axis = {direction.y, -direction.x, 0.0};
    runway.length = length;
    runway.width = 10.0;
    return runway;
}

class radarfixture : public dialfixture
{
protected:
    void SetUp() override
    {
        dialfixture::SetUp();
        s_RadarTestRunways.clear();
        s_RadarTestTraffic.clear();
        // The sources are in place before the window exists, so it can't pick up runways or
        // players from elsewhere.
        qzsim_runways::SetSource(&RadarTestRunways);
        qzguiviewwindow_radar::SetTrafficSource(&RadarTestTraffic);
        window = Show(new qzguiviewwindow_radar(&pilots[0], &painter));
    }

    // The sources are global, so they are taken off here; otherwise later tests in the same
    // program would still be handed these lists.
    void TearDown() override
    {
        qzsim_runways::SetSource(nullptr);
        qzguiviewwindow_radar::SetTrafficSource(nullptr);
        dialfixture::TearDown();
    }

    // A point of a call in radar units: the dial space's centre is at (0.5, 0.5), the circle's radius 0.4.
    static std::array<float, 2> Radar(const dialrecordingpainter::call& c, float x, float y)
    {
        // Map applies the transform in force when the call was recorded. A point mapped to (0.5,
        // 0.9) becomes (0, 1), the top of the circle.
        const std::array<float, 2> p = c.Map(x, y);
        return {(p[0] - 0.5f) / qzguiviewwindow_radar::kFrameScale, (p[1] - 0.5f) / qzguiviewwindow_radar::kFrameScale};
    }

    // The textured squares: the aircraft icons and the rim arrows, in drawing order.
    std::vector<dialrecordingpainter::call> Icons() const
    {
        std::vector<dialrecordingpainter::call> found;
        for (const auto& c : painter.Of("FillRect"))
        {
            // Icons and arrows are told from other filled rectangles by their width of about
            // 0.333. A change of icon size beyond this range would leave the list empty.
            if (c.args[2] > 0.3f && c.args[2] < 0.34f)
            {
                found.push_back(c);
            }
        }
        return found;
    }

    qzguiviewwindow_radar* window = nullptr;
};

using qzguiviewwindow_radar_drawing = radarfixture;
} // namespace

// The expected scale is the smallest of three limits: 0.9 / distance, 0.2 / speed with the speed
// at least 5, and 5 / energy with the energy, speed² / 2 + 9.81 × height, at least 200. At 20 m/s
// and 50 m up the energy is 200 + 490.5 = 690.5, giving about 0.0072, below both 0.01 and 0.03. At
// 50 m/s the speed and energy limits meet at 0.004.
TEST(qzguiviewwindow_radar, ScaleKeepsTheAircraftInsideAndShrinksWithSpeedAndHeight)
{
    // clang-format off
    const struct
    {
        double speed, distance, height, scale;
    } rows[] = {
        {0.0,   10.0,  0.0,  0.025},           // standing: 5 m/s and the 200 floor of the energy term
        {3.0,   100.0, 0.0,  0.009},           // far: 0.9 / d
        {20.0,  30.0,  50.0, 5.0 / 690.5},     // fast and high: the energy term
        {50.0,  10.0,  0.0,  0.004},           // very fast: 0.2 / v
        {0.0,   0.0,   -80.0, 0.025},          // below the pilot: the energy floor holds
    };

    // clang-format on
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.speed);
        EXPECT_NEAR(qzguiviewwindow_radar::Scale(row.speed, row.distance, row.height), row.scale, 1e-12);
    }
    // The distance limit takes over from 0.025 at 36 m. At 35 m the product is 0.875; from there
    // on it stays at 0.9, and the tolerance covers only rounding.
    for (const double distance : {0.0, 5.0, 20.0, 35.0, 400.0, 5000.0})
    {
        EXPECT_LE(qzguiviewwindow_radar::Scale(1.0, distance, 0.0) * distance, 0.9 + 1e-12);
    }
}

// The result is a level unit vector. A start with a finite angle wins even when a runway is near;
// a runway counts only within 200 m and with a long enough direction; the camera is the last
// resort.
TEST(qzguiviewwindow_radar, PilotReferenceTakesTheStartThenTheNearestRunwayThenTheCamera)
{
    start_position north;
    // The angle is in radians from +x towards +y, so a quarter turn gives (0, 1).
    north.acft_angle = std::numbers::pi / 2.0;
    start_position broken;
    broken.acft_angle = std::numeric_limits<double>::quiet_NaN();
    // Looks partly downwards; the expected (0, -1) shows that the height is dropped and the rest
    // brought back to length 1.
    const qzvector3d camera{0.0, -3.0, -1.0};

    // clang-format off
    const struct
    {
        const char* what;
        const start_position* start;
        std::vector<qzsim_runway> runways;
        double x, y;
    } rows[] = {
        {"the start's direction",           &north,  {RadarTestRunway({50, 0, 0}, {1, 0, 0}, 100)},   0.0,  1.0},
        {"a start without a direction",     &broken, {RadarTestRunway({50, 0, 0}, {1, 0, 0}, 100)},   1.0,  0.0},
        {"a runway pointing away",          nullptr, {RadarTestRunway({120, 0, 0}, {1, 0, 0}, 100)},  1.0,  0.0},
        {"a runway pointing here, turned",  nullptr, {RadarTestRunway({-120, 0, 0}, {1, 0, 0}, 100)}, -1.0, 0.0},
        {"the nearer of two",               nullptr, {RadarTestRunway({0, 150, 0}, {0, 1, 0}, 100),
                                                      RadarTestRunway({-60, 0, 0}, {-1, 0, 0}, 100)}, -1.0, 0.0},
        {"a runway beyond 200 m",           nullptr, {RadarTestRunway({250, 0, 0}, {1, 0, 0}, 100)},  0.0,  -1.0},
        {"a runway too short a direction",  nullptr, {RadarTestRunway({50, 0, 0}, {0.3, 0, 0}, 100)}, 0.0,  -1.0},
        {"nothing at all",                  nullptr, {},                                               0.0,  -1.0},
    };

    // clang-format on
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The runway's direction is turned where needed so that it leads from the pilot towards
        // the runway: for the one at x = -120 pointing along +x, the answer is -x.
        const qzvector3d d = qzguiviewwindow_radar::PilotReference({0, 0, 2}, row.start, row.runways, camera);
        EXPECT_NEAR(d.x, row.x, 1e-12);
        EXPECT_NEAR(d.y, row.y, 1e-12);
        EXPECT_EQ(d.z, 0.0);
    }
    // Straight down: north.
    const qzvector3d down = qzguiviewwindow_radar::HorizontalDirection({0.0, 0.0, -1.0});
    EXPECT_EQ(down.y, 1.0);
}

TEST_F(qzguiviewwindow_radar_drawing, NothingWithoutAnAircraftInTheScene)
{
    pilots[0].SetAircraftId(-1);
    window->DrawContents();
    EXPECT_TRUE(painter.calls.empty());
}

TEST_F(qzguiviewwindow_radar_drawing, TheReferenceDirectionIsAtTheTopAndTheLettersStayUpright)
{
    // Without views the camera looks along +x, the radar is centred on the aircraft.
    s_RadarTestRunways.push_back(RadarTestRunway({20, 0, 0}, {0, 1, 0}, 0.0));
    // The runway has zero length, so it yields its approach line and nothing else, and the first
    // recorded line is known to be that one.
    window->DrawContents();
    const auto lines = painter.Of("DrawLine");
    ASSERT_FALSE(lines.empty());
    // The approach line ends at the runway's centre: 20 m ahead at 0.025 units per metre.
    const std::array<float, 2> end = Radar(lines[0], lines[0].args[2], lines[0].args[3]);
    EXPECT_NEAR(end[0], 0.0f, 1e-5f);
    EXPECT_NEAR(end[1], 0.5f, 1e-5f);
    EXPECT_NEAR(lines[0].color[3], 0.3f, 1e-6f);

    // North (+y) lies to the left; the letters are not turned.
    std::vector<std::string> letters;
    for (const auto& text : painter.Of("DrawText"))
    {
        // Taking only text with full red leaves each compass letter in the list once.
        if (text.color[0] == 1.0f)
        {
            letters.push_back(text.text);
            const std::array<float, 2> at = Radar(text, 0.0f, 0.0f);
            // One unit along the text's own x axis must lead level and to the right. The level
            // check rules out a tilt, the second one a letter standing on its head.
            const std::array<float, 2> right = text.Map(1.0f, 0.0f);
            const std::array<float, 2> origin = text.Map(0.0f, 0.0f);
            EXPECT_NEAR(right[1] - origin[1], 0.0f, 1e-6f) << text.text;
            EXPECT_GT(right[0] - origin[0], 0.0f) << text.text;
            if (text.text == "N")
            {
                EXPECT_NEAR(at[0], -0.8f, 1e-5f);
                EXPECT_NEAR(at[1], 0.0f, 1e-5f);
            }
            if (text.text == "E")
            {
                EXPECT_NEAR(at[0], 0.0f, 1e-5f);
                EXPECT_NEAR(at[1], 0.8f, 1e-5f);
            }
        }
    }
    // The exact list also proves that the position checks for N and E above were reached.
    EXPECT_EQ(letters, (std::vector<std::string>{"E", "S", "W", "N"}));
}

TEST_F(qzguiviewwindow_radar_drawing, BlipsAreWhiteRedAndTheSessionColourWithHalfAlphaVelocityLines)
{
    qzscenemodel* second = new qzscenemodel(&scene, qzstring_u8("second"));
    scene.AddSceneModel(second, 0, 0, 0, 0);
    second->state.position = {0.0, 10.0, 0.0};
    pilots[1].SetAircraftId(second->id);
    aircraft->state.velocity = {1.0, 0.0, 0.0};
    qzguiviewwindow_radar::traffic near;
    near.position = {-8.0, 0.0, 0.0};
    near.colour[0] = 0.2f;
    near.colour[1] = 0.4f;
    near.colour[2] = 0.9f;
    qzguiviewwindow_radar::traffic lost;
    lost.position = {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
    s_RadarTestTraffic = {near, lost};
    window->DrawContents();

    const auto icons = Icons();
    ASSERT_EQ(icons.size(), 3u); // the NaN player has none
    // In drawing order: the pilot's own aircraft, the second pilot's, then the other player in the
    // colour its entry carries.
    const float colours[3][3] = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.2f, 0.4f, 0.9f}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(icons[i].color[0], colours[i][0]) << i;
        EXPECT_EQ(icons[i].color[1], colours[i][1]) << i;
        EXPECT_EQ(icons[i].color[2], colours[i][2]) << i;
    }
    // The second aircraft 10 m north of the first: at 0.25 of the radius, to the left (the camera looks east).
    const std::array<float, 2> red = Radar(icons[1], 0.0f, 0.0f);
    EXPECT_NEAR(red[0], -0.25f, 1e-5f);
    EXPECT_NEAR(red[1], 0.0f, 1e-5f);

    // The own velocity line: five seconds of 1 m/s, in white at half alpha.
    const auto lines = painter.Of("DrawLine");
    // A green part of 1 singles out the white line: the second aircraft's red has 0 there and the
    // other player's colour 0.4.
    const auto own = std::find_if(lines.begin(), lines.end(),
                                  [](const auto& c) { return c.args[4] == 0.0125f && c.color[1] == 1.0f; });
    ASSERT_NE(own, lines.end());
    EXPECT_EQ(own->color[3], 0.5f);
    const std::array<float, 2> from = Radar(*own, own->args[0], own->args[1]);
    const std::array<float, 2> to = Radar(*own, own->args[2], own->args[3]);
    // Only the length is compared, 5 × 1 × 0.025 = 0.125 radar units; the direction is left open.
    EXPECT_NEAR(std::hypot(to[0] - from[0], to[1] - from[1]), 5.0f * 0.025f, 1e-5f);
}

TEST_F(qzguiviewwindow_radar_drawing, APlayerBeyondTheCircleIsAnArrowOnTheRimPointingAtIt)
{
    qzguiviewwindow_radar::traffic far;
    // At 0.025 units a metre this would lie 50 radii out.
    far.position = {0.0, 2000.0, 0.0}; // north, to the left on the radar
    s_RadarTestTraffic = {far};
    window->DrawContents();
    const auto icons = Icons();
    ASSERT_EQ(icons.size(), 2u);
    const auto& arrow = icons[1];
    // The square is 0.333 wide and centred across, but its origin sits a quarter of the way up:
    // 0.08325 of 0.333. That origin is the point placed on the rim and turned about.
    EXPECT_NEAR(arrow.args[0], -0.1665f, 1e-6f);
    EXPECT_NEAR(arrow.args[1], -0.08325f, 1e-6f);
    const std::array<float, 2> rim = Radar(arrow, 0.0f, 0.0f);
    EXPECT_NEAR(rim[0], -1.0f, 1e-5f);
    EXPECT_NEAR(rim[1], 0.0f, 1e-5f);
    // The picture's arrow points down (-y): outwards.
    const std::array<float, 2> tip = Radar(arrow, 0.0f, -0.1f);
    // A point below the picture's origin lands further left than the rim at -1, so the arrow
    // points away from the centre.
    EXPECT_LT(tip[0], -1.0f);
    EXPECT_NEAR(tip[1], 0.0f, 1e-5f);
    EXPECT_EQ(painter.Of("DrawLine").back().args[4], 0.0125f); // only the own aircraft's velocity line
}

TEST_F(qzguiviewwindow_radar_drawing, TheTravelMarkShowsWhenCentredOnAMovingAircraftOnly)
{
    // Counts the pure yellow lines, the colour that sets the travel mark apart from the white and
    // red ones.
    const auto yellow = [this]
    {
        int count = 0;
        for (const auto& line : painter.Of("DrawLine"))
        {
            count += line.color[0] == 1.0f && line.color[1] == 1.0f && line.color[2] == 0.0f ? 1 : 0;
        }
        return count;
    };

    // The pilot's view must come last: once its views are created, the following rows would use
    // them too, and the radar would no longer be centred on the aircraft.
    const struct
    {
        double speed;
        bool pilotView;
        int marks;
    } rows[] = {{0.1, false, 0}, {1.0, false, 1}, {1.0, true, 0}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.speed);
        painter.calls.clear();
        aircraft->state.velocity = {0.0, row.speed, 0.0};
        if (row.pilotView)
        {
            pilots[0].CreateModelViews(nullptr);
            pilots[0].SelectFixedView();
        }
        window->DrawContents();
        EXPECT_EQ(yellow(), row.marks);
    }
}

TEST_F(qzguiviewwindow_radar_drawing, BrokenRunwaysDrawWhatIsValid)
{
    qzsim_runway outlined = RadarTestRunway({0, 0, 0}, {1, 0, 0}, 40.0);
    // Six points for four corners: (5, 5) occurs twice in a row and the last point repeats the
    // first. Both repeats must go.
    outlined.outline = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {5, 5, 0}, {-5, 5, 0}, {-5, -5, 0}};
    qzsim_runway flat = RadarTestRunway({0, 0, 0}, {1, 0, 0}, 40.0);
    // Too few corners for an area. The outline is left out, yet the runway isn't treated as one
    // without an outline: it gets 3 lines, not 9.
    flat.outline = {{-5, -5, 0}, {5, -5, 0}};
    qzsim_runway lost = RadarTestRunway({std::numeric_limits<double>::quiet_NaN(), 0, 0}, {1, 0, 0}, 40.0);

    // clang-format off
    const struct
    {
        const char* what;
        qzsim_runway runway;
        // Without an outline there are four lines, the centre line, two edges and the bar, so 1 +
        // 2 × 4 = 9. With one, a single line remains beside the approach: 1 + 2 = 3.
        size_t lines;    // approach, then shadow and white for each line
        size_t outlines; // shadow and white
    } rows[] = {
        {"no outline: approach, centre line, edges, bar", RadarTestRunway({0, 0, 0}, {1, 0, 0}, 40.0), 9, 0},
        {"zero length: the approach alone",               RadarTestRunway({0, 0, 0}, {1, 0, 0}, 0.0),  1, 0},
        {"no direction: nothing along it",                RadarTestRunway({0, 0, 0}, {0, 0, 0}, 40.0), 0, 0},
        {"repeated corners dropped",                      outlined,                                    3, 2},
        {"an outline of two corners skipped",             flat,                                        3, 0},
        {"no finite centre",                              lost,                                        0, 0},
    };

    // clang-format on
    window->DrawContents();
    // Lines drawn without any runway. The aircraft doesn't change between the rows, so this number
    // can be taken off each count.
    const size_t baseLines = painter.Of("DrawLine").size();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        painter.calls.clear();
        s_RadarTestRunways = {row.runway};
        window->DrawContents();
        EXPECT_EQ(painter.Of("DrawLine").size() - baseLines, row.lines);
        const auto outlines = painter.Of("DrawPolyline");
        ASSERT_EQ(outlines.size(), row.outlines);
        if (!outlines.empty())
        {
            // Four corners of two coordinates each, plus the width, make 9. The shadow comes first
            // in the record, so the white outline lies on top of it.
            EXPECT_EQ(outlines[1].args.size(), 9u); // four corners and the width
            EXPECT_EQ(outlines[0].color[3], 1.0f);
            EXPECT_EQ(outlines[1].color[0], 1.0f);
        }
    }
}

TEST_F(qzguiviewwindow_radar_drawing, TheViewConeAndTheWindArrowStayInsideTheContent)
{
    dialsteadywind wind;
    qzwindinterface::SetCurrent(&wind);
    // Strong enough to bring the wind arrow to its longest, which the check against the limit
    // below relies on.
    wind.wind = {0.0, 40.0, 0.0};
    window->DrawContents();
    const auto cone = painter.Of("FillStyledTriangle");
    ASSERT_EQ(cone.size(), 1u);
    EXPECT_NEAR(cone[0].color[3], 0.2f, 1e-6f);
    // The midpoint of the triangle's second and third corners, the middle of the cone's far side.
    const std::array<float, 2> tip =
        Radar(cone[0], 0.5f * (cone[0].args[2] + cone[0].args[4]), 0.5f * (cone[0].args[3] + cone[0].args[5]));
    EXPECT_NEAR(tip[0], 0.0f, 1e-5f); // along the camera: the top
    EXPECT_NEAR(tip[1], 1.0f, 1e-5f);
    EXPECT_EQ(window->GetWindRect()[2], qzguiviewwindow_radar::kWindArrowLimit);
    // The arrow starts at the rim and reaches outwards, while the content ends 0.5 from the
    // centre. With a circle of 0.4 the limit may be at most 0.25 of the radius.
    EXPECT_LE((1.0f + window->GetWindRect()[2]) * qzguiviewwindow_radar::kFrameScale, 0.5f);
}
