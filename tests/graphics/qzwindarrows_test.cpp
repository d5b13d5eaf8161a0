/*
 * Tests the wind arrows and thermal markers of qzwindarrows without a renderer. A recording
 * painter writes each draw with its colour, texture flag and model-view into a log, while stubs
 * supply a uniform wind and a flat ground. The stubs make themselves current when constructed, so
 * a test creates them before it calls DrawArrows and reads the log afterwards. Arrow draws are
 * logged in pairs, head then shaft, and with an identity view a model-view's translation is the
 * arrow's place in the world.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_path.h"
#include "graphics/qzwindarrows.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/model/qzsimenvironment.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_logcapture.h"
#include "world/qzscenery_windinterface.h"
#include "world/thermal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
qzstring_path DataPath(const char* name)
{
    const std::string path = std::string(QZ_SOURCE_DIR) + "/data/objects/helpers/" + name;
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

struct draw_record
{
    const qzxglshader* shader = nullptr;
    const qzxglgeometry* geometry = nullptr;
    float colour[4] = {};
    bool textured = false;
    qzmatrix4d modelview;
};

// Belongs to the test and not to the painter, which qzwindarrows owns; it has to be declared
// before the arrows so that the painter's reference stays valid.
struct painter_log
{
    int prepared = 0;
    int begun = 0;
    std::vector<draw_record> draws;
};

// Records what would reach the renderer; the model-view is the render state's at the time of each draw.
class recording_painter : public qzwindarrows_painter
{
public:
    explicit recording_painter(painter_log& log)
        : m_Log(log)
    {
    }

    void Prepare(qzxglscene&, qzxglscene&, qzxglshader&, qzxglshader&) override { ++m_Log.prepared; }

    void Begin(qzrenderer_state*, const qzcamera&) override { ++m_Log.begun; }

    void Draw(qzrenderer_state* ctx, qzxglshader& shader, qzxglgeometry& geometry, const float colour[4],
              bool textured) override
    {
        draw_record r;
        r.shader = &shader;
        r.geometry = &geometry;
        std::copy(colour, colour + 4, r.colour);
        r.textured = textured;
        // The render state is changed again for the next draw, so the matrix is copied here and
        // not kept by pointer.
        r.modelview = ctx->modelview;
        m_Log.draws.push_back(r);
    }

private:
    painter_log& m_Log;
};

// A uniform wind that remembers where it was asked.
class stub_wind : public qzwindinterface
{
public:
    explicit stub_wind(const qzvector3d& wind)
        : m_Wind(wind)
    {
        SetCurrent(this);
    }

    void GetWind(qzvector3d& out, double, const qzvector3d& position, uint32_t, int32_t, double) override
    {
        out = m_Wind;
        // Each query is noted, so the list shows the grid points visited, in order, and an empty
        // list shows that the wind was not asked at all.
        asked.push_back(position);
    }

    std::vector<qzvector3d> asked;

private:
    qzvector3d m_Wind;
};

class stub_ground : public qzsimenvironment
{
public:
    explicit stub_ground(double height)
        : m_Height(height)
    {
        SetCurrent(this);
    }

    // Clears the current environment, which would otherwise point at a destroyed stub in the next
    // test.
    ~stub_ground() override { SetCurrent(nullptr); }

    double GetGroundHeight(const qzvector3d&) const override { return m_Height; }

private:
    double m_Height;
};

std::unique_ptr<qzwindarrows> MakeArrows(painter_log& log, const char* arrowFile = "windarrow.qzb",
                                         const char* thermalFile = "thermal.qzb")
{
    return std::make_unique<qzwindarrows>(std::make_unique<recording_painter>(log), DataPath(arrowFile),
                                          DataPath(thermalFile));
}

// Looking along +x with an identity view and a wide window, so the view tests pass everything ahead.
qzcamera Camera(const qzvector3d& position, const qzvector3d& direction = {1, 0, 0}, const qzvector3d& left = {0, 1, 0},
                const qzvector3d& up = {0, 0, 1})
{
    qzcamera camera;
    camera.position = position;
    camera.direction = direction;
    camera.left = left;
    camera.up = up;
    camera.window_width = 100.0;
    camera.window_height = 100.0;
    // The view stays identity even when a test passes another direction, so that recorded
    // translations remain world positions, as HeadAt needs.
    camera.view = qzmatrix4d();
    return camera;
}

// The head draw whose arrow stands at p (identity view: the model-view's translation is p).
const draw_record* HeadAt(const painter_log& log, const qzvector3d& p)
{
    // Heads sit at even indices, each followed by its shaft. Writing i + 1 < size avoids the
    // unsigned wrap that size − 1 would give for an empty log.
    for (size_t i = 0; i + 1 < log.draws.size(); i += 2)
    {
        const qzmatrix4d& m = log.draws[i].modelview;
        if (std::fabs(m.m[12] - p.x) < 1e-9 && std::fabs(m.m[13] - p.y) < 1e-9 && std::fabs(m.m[14] - p.z) < 1e-9)
        {
            return &log.draws[i];
        }
    }
    return nullptr;
}
} // namespace

TEST(qzwindarrows, GridOriginFloorsToTheSpacing)
{
    const struct
    {
        double camera[3];
        // The spacing is 50 and rounding goes down: −10 gives −50, where truncation would give 0,
        // and 99.9 gives 50. An exact multiple such as −50 stays.
        double origin[3];
    } cases[] = {{{10, 10, 10}, {0, 0, 0}}, {{-10, -10, -10}, {-50, -50, -50}}, {{50, 99.9, -50}, {50, 50, -50}}};

    for (const auto& c : cases)
    {
        double origin[3];
        qzwindarrows_GridOrigin(c.camera, origin);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(origin[i], c.origin[i]);
        }
    }
}

TEST(qzwindarrows, ColumnsHoldLevelsAboveTheGround)
{
    const struct
    {
        double ground;
        // On ground at 0 the lowest arrow stands at 0.7 instead of 0. Ground at 30 lies above that
        // level, so the column starts at 50 and has five levels.
        std::vector<double> heights;
    } cases[] = {{0.0, {0.7, 50, 100, 150, 200, 250}}, {30.0, {50, 100, 150, 200, 250}}};

    painter_log log;
    auto arrows = MakeArrows(log);
    ASSERT_TRUE(arrows->HasArrow());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ground);
        stub_ground ground(c.ground);
        stub_wind wind({1, 0, 0});
        qzrenderer_state ctx("test");
        qzcamera camera = Camera({10, 10, 100});
        arrows->DrawArrows(&ctx, camera, 0.0);
        std::vector<double> heights;
        for (const qzvector3d& p : wind.asked)
        {
            if (p.x == 50.0 && p.y == 0.0)
            {
                heights.push_back(p.z);
            }
        }
        ASSERT_EQ(heights.size(), c.heights.size());
        for (size_t i = 0; i < heights.size(); ++i)
        {
            EXPECT_NEAR(heights[i], c.heights[i], 1e-12);
        }
        // Every point lies ahead within the grid, and the 20 × 20 columns are each visited once.
        for (const qzvector3d& p : wind.asked)
        {
            EXPECT_GE(p.x, 10.001);
            // Twenty columns 50 apart span 950, here from −450 to 500 about the grid origin at 0;
            // the camera's x of 10 cuts away those behind it.
            EXPECT_LE(p.x, 500.0);
            EXPECT_GE(p.y, -450.0);
            EXPECT_LE(p.y, 500.0);
        }
        EXPECT_EQ(log.draws.size(), 2 * wind.asked.size());
        log.draws.clear();
    }
}

TEST(qzwindarrows, VerticalWindColoursTheArrow)
{
    const struct
    {
        double vertical;
        // A vertical wind of 2.5 lies half way between white and the full climbing colour: 1 − 0.5
        // × 0.5 = 0.75 red and 1 − 0.5 × 0.7 = 0.65 blue.
        float rgb[3];
    } cases[] = {{10.0, {0.5f, 1.0f, 0.3f}},
                 {-10.0, {1.0f, 0.2f, 0.2f}},
                 {0.0, {1.0f, 1.0f, 1.0f}},
                 {2.5, {0.75f, 1.0f, 0.65f}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vertical);
        float rgb[3];
        qzwindarrows_Colour(c.vertical, rgb);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-6);
        }
    }
    // Through a whole frame: straight up, every arrow is green and points up.
    painter_log log;
    auto arrows = MakeArrows(log);
    stub_ground ground(0.0);
    stub_wind wind({0, 0, 10});
    qzrenderer_state ctx("test");
    qzcamera camera = Camera({10, 10, 100});
    arrows->DrawArrows(&ctx, camera, 0.0);
    ASSERT_FALSE(log.draws.empty());
    EXPECT_EQ(log.begun, 1);
    const draw_record& head = log.draws[0];
    EXPECT_NEAR(head.colour[0], 0.5f, 1e-6);
    EXPECT_NEAR(head.colour[1], 1.0f, 1e-6);
    EXPECT_NEAR(head.colour[2], 0.3f, 1e-6);
    EXPECT_FALSE(head.textured);
    // The model's +x turned onto +z.
    EXPECT_NEAR(head.modelview.m[0], 0.0, 1e-12);
    // m[0] to m[2] are where the model's x axis goes. The 1 also shows that a wind of 10 draws the
    // head at full size.
    EXPECT_NEAR(head.modelview.m[2], 1.0, 1e-12);
}

TEST(qzwindarrows, LightWindShrinksTheHeadAndStretchesTheShaftBySpeed)
{
    painter_log log;
    auto arrows = MakeArrows(log);
    stub_ground ground(0.0);
    stub_wind wind({0.5, 0, 0});
    qzrenderer_state ctx("test");
    qzcamera camera = Camera({10, 10, 100});
    arrows->DrawArrows(&ctx, camera, 0.0);
    ASSERT_GE(log.draws.size(), 2u);
    const draw_record& head = log.draws[0];
    const draw_record& shaft = log.draws[1];
    EXPECT_NE(head.geometry, shaft.geometry);
    // Wind 0.5 halves the head evenly. The shaft shares the 0.5 across, and along the arrow has
    // 0.5 × 0.5 / 5 = 0.05.
    const double headScale[3] = {0.5, 0.5, 0.5};
    const double shaftScale[3] = {0.05, 0.5, 0.5}; // × speed / 5 along the arrow
    for (int i = 0; i < 3; ++i)
    {
        // Index 5 × i walks the diagonal m[0], m[5], m[10], which holds the pure scale because a
        // wind along +x needs no rotation.
        EXPECT_NEAR(head.modelview.m[5 * i], headScale[i], 1e-12);
        EXPECT_NEAR(shaft.modelview.m[5 * i], shaftScale[i], 1e-12);
        EXPECT_EQ(head.modelview.m[12 + i], shaft.modelview.m[12 + i]);
    }
}

TEST(qzwindarrows, OpacityFadesNearTheCameraAndAtTheGridEdge)
{
    painter_log log;
    auto arrows = MakeArrows(log);
    stub_ground ground(0.0);
    stub_wind wind({5, 0, 0}); // arrows 2 m long along +x

    const struct
    {
        qzvector3d camera;
        qzvector3d direction;
        qzvector3d point;
        // In these cases alpha is 0.7 × (1 − d² / 500²), d being the distance to the arrow's
        // point, times a near fade (n − 2) / 6 held between 0 and 1, n being the distance to the
        // nearest part of the arrow. At 250 the result is 0.7 × 0.75 = 0.525.
        double alpha;
    } cases[] = {
        // Nearest point of the arrow (its foot) 3 m away: A0 (3 − 2) / 6.
        {{0, -3, 0.7}, {0, 1, 0}, {0, 0, 0.7}, 0.7 * (1.0 - 9.0 / 250000.0) / 6.0},
        // Within 2 m: nothing shows.
        {{0, -1.5, 0.7}, {0, 1, 0}, {0, 0, 0.7}, 0.0},
        // Far away at the grid's horizontal edge, at camera height.
        {{0, 0, 0.7}, {1, 0, 0}, {500, 0, 0.7}, 0.0},
        // Halfway out, beyond the near fade: A0 alone.
        {{0, 0, 0.7}, {1, 0, 0}, {250, 0, 0.7}, 0.7 * (1.0 - 0.25)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.point.x + c.camera.y);
        log.draws.clear();
        qzrenderer_state ctx("test");
        const qzvector3d left = {-c.direction.y, c.direction.x, 0};
        qzcamera camera = Camera(c.camera, c.direction, left, {0, 0, 1});
        arrows->DrawArrows(&ctx, camera, 0.0);
        const draw_record* head = HeadAt(log, c.point);
        // A fully faded arrow is still handed to the painter, with alpha 0, so a head must be
        // found in the zero cases too.
        ASSERT_NE(head, nullptr);
        EXPECT_NEAR(head->colour[3], c.alpha, 1e-6);
    }
}

TEST(qzwindarrows, UnchangedModelviewIsNotHandedOverAgain)
{
    const struct
    {
        double speed;
        int32_t handedPerArrow;
    } cases[] = {{1.0, 2}, {5.0, 1}}; // at the reference speed the shaft's stretch is 1: its matrix equals the head's

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        painter_log log;
        auto arrows = MakeArrows(log);
        stub_ground ground(0.0);
        stub_wind wind({c.speed, 0, 0});
        qzrenderer_state ctx("test");
        const int32_t start = ctx.matrix_counter;
        qzcamera camera = Camera({10, 10, 100});
        arrows->DrawArrows(&ctx, camera, 0.0);
        ASSERT_FALSE(log.draws.empty());
        // matrix_counter rises with each matrix handed to the render state. At speed 1 the shaft
        // is stretched by 1 / 5 and needs its own matrix; at 5 it can reuse the head's, one per
        // arrow.
        EXPECT_EQ(ctx.matrix_counter - start, int32_t(log.draws.size() / 2) * c.handedPerArrow);
    }
}

TEST(qzwindarrows, NothingIsDrawnWithoutWindOrArrowGeometry)
{
    stub_ground ground(0.0);
    qzrenderer_state ctx("test");
    qzcamera camera = Camera({10, 10, 100});
    {
        painter_log log;
        auto arrows = MakeArrows(log);
        qzwindinterface::SetCurrent(nullptr);
        arrows->DrawArrows(&ctx, camera, 0.0);
        EXPECT_TRUE(log.draws.empty());
        EXPECT_EQ(log.prepared, 1);
    }

    const struct
    {
        // The first file loads but holds something other than a head and a shaft, the second is
        // absent; both must end in the same single message.
        const char* arrowFile;
        const char* thermalFile;
        uint64_t thermalGeometries;
    } cases[] = {{"thermal.qzb", "thermal.qzb", 1}, {"missing.qzb", "missing.qzb", 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arrowFile);
        painter_log log;
        qztest_logcapture capture;
        auto arrows = MakeArrows(log, c.arrowFile, c.thermalFile);
        EXPECT_FALSE(arrows->HasArrow());
        const std::string text = capture.GetText();
        const size_t first = text.find("not an arrow head and shaft");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(text.find("not an arrow head and shaft", first + 1), std::string::npos);
        EXPECT_GE(arrows->GetThermalScene().geometries.GetCount(), c.thermalGeometries);
        stub_wind wind({3, 0, 1});
        arrows->DrawArrows(&ctx, camera, 0.0);
        EXPECT_TRUE(log.draws.empty());
        // The missing geometry has to be noticed before the grid is walked, so the wind is not
        // even queried.
        EXPECT_TRUE(wind.asked.empty());
    }
}

TEST(qzwindarrows, ThermalMarkersStretchFromFootToTopFarthestFirst)
{
    qzscenery_windinterface wind;
    qzwindinterface::SetCurrent(&wind);
    wind.SetWind(0.0, 0.0, 0.0, 0.0, 4.0, 1000.0);

    const struct
    {
        qzvector3d foot;
        qzvector3d top;
        double strength;
        double swirl;
    } arrowCases[] = {
        {{100, 0, 0}, {110, 0, 300}, 2.0, 0.0},            // near, upright
        {{400, 0, 50}, {400, 20, -150}, 20.0, M_PI / 2.0}, // far, top below foot: mirrored and downwards
        {{-250, 0, 10}, {-250, 0, 10}, 1.0, 0.0},          // level: sign +1
    };

    std::vector<std::unique_ptr<thermal>> thermals;
    for (const auto& s : arrowCases)
    {
        auto t = std::make_unique<thermal>();
        t->Spawn(s.foot, 60.0, 300.0, s.strength);
        // State order is foot, top, strength, a value left at 0, and swirl. Setting it directly
        // gives exact figures to check against, without integrating the thermal.
        const double y[thermal::kStateCount] = {s.foot.x, s.foot.y,   s.foot.z, s.top.x, s.top.y,
                                                s.top.z,  s.strength, 0.0,      s.swirl};
        t->SetStates(0.0, y);
        thermals.push_back(std::move(t));
    }
    auto inactive = std::make_unique<thermal>(); // never spawned: not drawn
    // A copy taken before drawing: sorting by distance must not reorder the shared list of
    // thermals.
    const std::vector<thermal*> before(thermal::GetThermals().begin(), thermal::GetThermals().end());

    painter_log log;
    auto arrows = MakeArrows(log);
    const uint64_t perMarker = arrows->GetThermalScene().geometries.GetCount();
    ASSERT_GE(perMarker, 1u);
    qzrenderer_state ctx("test");
    qzcamera camera = Camera({0, 0, 0});
    arrows->DrawThermals(&ctx, camera, 0.0);
    ASSERT_EQ(log.draws.size(), 3 * perMarker);

    const std::vector<thermal*> after(thermal::GetThermals().begin(), thermal::GetThermals().end());
    EXPECT_EQ(before, after);

    // Translucent markers are drawn from far to near so that nearer ones blend over those behind.
    const int order[3] = {1, 2, 0}; // 400, 250, 100 m away
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto& s = arrowCases[order[i]];
        const thermal& t = *thermals[order[i]];
        const draw_record& d = log.draws[i * perMarker];
        EXPECT_TRUE(d.textured);
        // Strength 2 gives 0.3 × 4 × 2 × 0.025 = 0.06; strength 20 would give a factor of 2, is
        // capped at 1 and gives 0.3.
        EXPECT_NEAR(d.colour[3], 0.3 * std::min(1.0, 4.0 * s.strength * 0.025), 1e-6);
        const double rho = t.GetRadius() / 30.0;
        const double dz = s.top.z - s.foot.z;
        // The mirrored y column goes with a downward axis: two sign changes keep the determinant
        // positive, so the faces keep their winding. For the second case dz is −200 and m[10]
        // becomes −1.
        const double sign = dz < 0.0 ? -1.0 : 1.0;
        const double c = std::cos(s.swirl);
        const double sn = std::sin(s.swirl);
        // M = T(F) × A × Rφ with A's columns (ρ, 0, 0), (0, ±ρ, 0), D / 200.
        const qzmatrix4d& m = d.modelview;
        EXPECT_NEAR(m.m[0], rho * c, 1e-9);
        EXPECT_NEAR(m.m[1], -sign * rho * sn, 1e-9);
        EXPECT_NEAR(m.m[4], rho * sn, 1e-9);
        EXPECT_NEAR(m.m[5], sign * rho * c, 1e-9);
        EXPECT_NEAR(m.m[8], (s.top.x - s.foot.x) / 200.0, 1e-12);
        EXPECT_NEAR(m.m[9], (s.top.y - s.foot.y) / 200.0, 1e-12);
        EXPECT_NEAR(m.m[10], dz / 200.0, 1e-12);
        EXPECT_NEAR(m.m[12], s.foot.x, 1e-12);
        EXPECT_NEAR(m.m[14], s.foot.z, 1e-12);
    }
    qzwindinterface::SetCurrent(nullptr);
}
