/*
 * Tests rising columns of air, first as single thermals and then through the wind field that
 * spawns, wears and samples them. A thermal is driven through its state vector: SetStates puts
 * numbers in, Compute and GetDerivatives give the rates, and the integrator helper loops these
 * through the Euler routine. Expected values come from closed formulas or from a copied random
 * generator that replays the draws. The generator, wind setting, helper host and list of thermals
 * are global, so tests set what they depend on first, and several assert that nothing is left over
 * from an earlier one.
 */
#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring_path.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse_integrateeuler.h"
#include "support/qztest_logcapture.h"
#include "world/qzwindfield_helperhost.h"
#include "world/qzwindfield_testing.h"
#include "world/qzwindfield_thermals.h"
#include "world/qzwindfield_wind.h"
#include "world/thermal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A thermal at rest: foot, head, strength and swirl set through the states and a spawn with the given seed.
struct column
{
    column(const qzvector3d& bottom, const qzvector3d& top, double strength)
    {
        qzrandom_generator.Seed(7);
        t.Spawn(bottom, 40.0, 80.0, 10.0);
        // Radius and swirl are not among the states, so they stay as the seeded Spawn drew them,
        // while foot, head and strength get exact values here.
        const double y[thermal::kStateCount] = {bottom.x, bottom.y, bottom.z, top.x, top.y, top.z, strength, 0, 0};
        t.SetStates(0.0, y);
    }

    qzvector3f At(const qzvector3d& p) const
    {
        qzvector3f out;
        t.AddWind(p, out);
        return out;
    }

    thermal t;
};

// Integrates one thermal with the project's integrator: states → Compute → derivatives.
void Derivatives(double t, int32_t, const double* y, double* dy, void* user, void*)
{
    auto* th = static_cast<thermal*>(user);
    th->SetStates(t, y);
    th->Compute(t);
    th->GetDerivatives(t, y, dy);
}

int32_t Accepted(double t, int32_t, double* y, void* user, void*)
{
    // Puts the accepted state back in the thermal, so that getters such as GetStrength answer for
    // it after Run.
    static_cast<thermal*>(user)->SetStates(t, y);
    return 0;
}

// Keeps the state vector between runs. It is read from the thermal once, at construction, so a
// SetStates made from outside later is overwritten at the next derivative call. The thermal is
// held by reference and must outlive this object.
struct integrator
{
    explicit integrator(thermal& subject)
        : th(subject)
    {
        th.GetStates(y);
    }

    // The time is not kept here, so the caller passes a t0 that continues the last run.
    void Run(double t0, double h, int32_t steps)
    {
        qzuniverse_IntegrateEuler(Derivatives, Accepted, t0, h, steps, thermal::kStateCount, y, tol1, tol2, &th,
                                  nullptr, work, intWork, nullptr, 0);
    }

    thermal& th;
    double y[thermal::kStateCount] = {};
    double tol1[thermal::kStateCount] = {};
    double tol2[thermal::kStateCount] = {};
    double work[thermal::kStateCount * 4] = {};
    int32_t intWork[thermal::kStateCount] = {};
};

// The scene side of the helper model: loads it with the model loader from the project's data folder.
class fake_host : public qzwindfield_helperhost
{
public:
    // As the program's loader: the definition is the model's name in the one folder searched.
    int32_t LoadHelperObject(const char*, const char* modelName, const char* folder, const char*, const char*) override
    {
        ++loads;
        // No separator goes between folder and modelName, so folder has to end in its own slash.
        const std::string path = std::string(QZ_SOURCE_DIR) + "/data/" + dataFolder + "/" + folder + modelName + ".qzd";
        auto model = std::make_unique<qzmodel>();
        if (!model->LoadDynamics(qzstring_path::ConstructFromChars(path.size(), path.c_str())))
        {
            return -1;
        }
        // Ids count up from 3 and are not used again after a removal, so an old id is not found
        // once its model is gone.
        const int32_t id = next++;
        models[id] = std::move(model);
        return id;
    }

    bool HasSceneModel(int32_t id) override { return models.count(id) != 0; }

    void RemoveSceneModel(int32_t id) override { models.erase(id); }

    std::string dataFolder = ".";
    std::map<int32_t, std::unique_ptr<qzmodel>> models;
    int32_t next = 3;
    int loads = 0;
};

// Installs the host for one test and takes it out again.
struct host_guard
{
    // Declare the guard after the host: locals are destroyed in reverse order, so the global
    // pointer is cleared while the host still exists.
    explicit host_guard(qzwindfield_helperhost* host) { qzwindfield_SetHelperHost(host); }

    ~host_guard() { qzwindfield_SetHelperHost(nullptr); }
};
} // namespace

TEST(thermal, UpdraftAndSwirlOfTheColumn)
{
    qzwindfield_SetWind(0, 0, 0, 0, 0);
    const column c({10, 20, 0}, {10, 20, 200}, 4.0);
    const double radius = c.t.GetRadius();
    const double axis = std::sqrt(0.5) * 4.0;

    struct Case
    {
        const char* label;
        double dx; // from the axis, in radii
        double z;
        double up; // expected updraft
    };

    // With r in radii the updraft falls off as 1 / (1 + r⁴): 1/2 at r = 1 and 1/65 at r² = 8,
    // beyond which it is cut to zero. Along the axis it is sqrt(a) times the strength, a being the
    // fraction of the height, so 2.83 at the middle and 3.6 at height 162. Above that it fades: at
    // height 180.5 half of the 3.6 is left, 1.8.
    const Case cases[] = {
        {"on the axis at mid height", 0, 100, axis},
        {"at one radius: half the axis value", 1, 100, axis / 2},
        {"at r² = 8: 1/65", std::sqrt(8.0), 100, axis / 65},
        {"just beyond r² = 8", std::sqrt(8.0) * 1.0001, 100, 0},
        {"below the foot", 0, -0.5, 0},
        {"above the head", 0, 200.5, 0},
        {"at the foot", 0, 0, 0},
        {"sqrt(a) = 0.9", 0, 0.81 * 200, 0.9 * 4.0},
        {"sqrt(a) = 0.95: half faded", 0, 0.9025 * 200, 0.45 * 4.0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.label);
        const qzvector3f w = c.At({10 + k.dx * radius, 20, k.z});
        EXPECT_NEAR(w.z, k.up, 1e-5 * 4.0);
        if (k.dx == 0)
        {
            EXPECT_EQ(w.x, 0.0f);
            EXPECT_EQ(w.y, 0.0f);
        }
    }
}

TEST(thermal, SwirlIsAPureRotationAndTheFluxMatchesTheProfile)
{
    qzwindfield_SetWind(0, 0, 0, 0, 0);
    const double strength = 3.0;
    const column tilted({0, 0, 10}, {60, -40, 310}, strength);
    // Without swirl the horizontal wind would be zero and the check for a radial part would prove
    // nothing.
    ASSERT_NE(tilted.t.GetSwirl(), 0.0);
    const double radius = tilted.t.GetRadius();
    for (double a = 0.05; a < 1.0; a += 0.1)
    {
        // The axis leans, so its centre moves with height: at a = 0.5 it is (30, −20) at z = 160.
        const double cx = 60 * a;
        const double cy = -40 * a;
        for (double r = 0.1; r < 2.8; r += 0.3)
        {
            for (double angle = 0; angle < 6.28; angle += 0.7)
            {
                const double dx = r * radius * std::cos(angle);
                const double dy = r * radius * std::sin(angle);
                const qzvector3f w = tilted.At({cx + dx, cy + dy, 10 + 300 * a});
                const double horizontal = std::hypot(double(w.x), double(w.y));
                // A pure rotation is at right angles to the offset, so the dot product is zero up
                // to float rounding, which grows with both lengths.
                EXPECT_LE(std::abs(w.x * dx + w.y * dy), 1e-5 * horizontal * std::hypot(dx, dy) + 1e-9)
                    << "no radial part at a = " << a << ", r = " << r;
            }
        }
    }

    // Volume flux through the disc at mid height, by the midpoint rule in r (axisymmetric).
    const column upright({0, 0, 0}, {0, 0, 400}, strength);
    const double R = upright.t.GetRadius();
    const int rings = 4000;
    const double edge = std::sqrt(8.0) * R;
    double flux = 0.0;
    for (int i = 0; i < rings; ++i)
    {
        const double r = (i + 0.5) * edge / rings;
        flux += double(upright.At({r, 0, 200}).z) * 2 * std::numbers::pi * r * (edge / rings);
    }
    // With u = r², the integral of 2πr / (1 + r⁴) from 0 to √8 becomes π times that of 1 / (1 +
    // u²) from 0 to 8, which is π·atan(8). Mid height supplies sqrt(0.5).
    const double expected = std::numbers::pi * R * R * strength * std::sqrt(0.5) * std::atan(8.0);
    EXPECT_NEAR(flux, expected, 0.01 * expected);
}

TEST(thermal, FootFollowsOnlyATallColumn)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(10, 90, 0, 0, 0);
    const flat_scene scene;

    struct Case
    {
        double height; // of the column, in radii
        bool footMoves;
    };

    // The foot moves once the column is taller than one radius; exactly one radius is not enough.
    const Case cases[] = {{0.5, false}, {1.0, false}, {1.5, true}, {3.0, true}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.height);
        column c({300, 300, 0}, {300, 300, 0}, 2.0);
        const double h = k.height * c.t.GetRadius();
        const double y[thermal::kStateCount] = {300, 300, 0, 300, 300, h, 2.0, 0, 0};
        c.t.SetStates(1.0, y);
        c.t.Compute(1.0 + k.height);
        double dy[thermal::kStateCount] = {};
        c.t.GetDerivatives(1.0, y, dy);
        // The wind of 10 from 90 degrees blows towards −x, so the head's x rate is negative. Rate
        // 7 belongs to the age, which gains one second per second.
        EXPECT_LT(dy[3], -1.0) << "the head drifts with the wind";
        EXPECT_EQ(dy[0] != 0.0, k.footMoves);
        EXPECT_EQ(dy[7], 1.0);
    }
}

TEST(thermal, GrowthFollowsItsClosedForms)
{
    qzwindfield_InitTurbulence(); // no cached wind of an earlier object with the same id
    qzwindfield_SetWind(0, 0, 0, 0, 0);
    ASSERT_EQ(qzwindfield_GetFields().GetCount(), 0u) << "no wind";
    thermal th;
    qzrandom_generator.Seed(11);
    th.Spawn({0, 0, 10}, 40.0, 80.0, 8.0);
    const double T = th.GetTargetStrength();
    const double rise = th.GetRiseTime();
    const double decay = th.GetDecayTime();
    // Strength climbs towards T for one rise time and reaches T(1 − 1/e), about 0.63 T. The second
    // branch gives the same value at s = 0, so the curve has no jump there; after that the growing
    // exp(s²/2) pulls it down through zero.
    const auto exact = [&](double t)
    {
        if (t <= rise)
        {
            return T * (1 - std::exp(-t / rise));
        }
        const double s = (t - rise) / decay;
        return T - 1 - (T * std::exp(-1.0) - 1) * std::exp(s * s / 2);
    };
    // Where the closed form falls below −0.001.
    const double end = rise + decay * std::sqrt(2 * std::log((T - 1 + 0.001) / (T * std::exp(-1.0) - 1)));

    integrator run(th);
    const double h = 0.001;
    double t = 0.0;
    const int chunk = 1000;
    // Each pass covers 1000 steps of 0.001, one second, and ends before 99.5% of the expected
    // life, so the thermal must still be active at each check.
    while (t + chunk * h < end * 0.995)
    {
        run.Run(t, h, chunk);
        t += chunk * h;
        ASSERT_TRUE(th.IsActive()) << t;
        ASSERT_NEAR(th.GetStrength(), exact(t), 0.005 * T) << t;
        ASSERT_NEAR(th.GetAge(), t, 1e-6);
    }
    run.Run(t, h, int((end * 1.005 - t) / h));
    EXPECT_FALSE(th.IsActive()) << "below −0.001 by " << end;
}

TEST(qzwindfield_UpdateThermals, SpawnsWhereTheGroundFacesTheLight)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(0, 0, 0, 0, 1);
    const flat_scene scene;
    thermal th;
    const qzvector3d model = {320, 320, 50};

    struct Case
    {
        qzvector3d light;
        double radius;
        double s;
        bool spawns;
    };

    // The light vector points the way the light travels, so (0, 0, −1) is a high sun; level light
    // and light from below spawn nothing. In the second case s = 10 gives size 400, area 4000,
    // rise 60 × √10 ≈ 190 and decay 3000.
    const Case cases[] = {
        {{0, 0, -1}, 1.5, 1, true}, {{0, 0, -1}, 30, 10, true}, {{1, 0, 0}, 1.5, 1, false}, {{0, 0, 1}, 1.5, 1, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.radius);
        th.Reset();
        qzrandom_generator.Seed(5);
        // Copied after seeding and before the update, so it yields the same numbers the update is
        // about to draw.
        qzrandomgenerator replay = qzrandom_generator;
        qzwindfield_UpdateThermals(model, {0, 0, 0}, k.light, k.radius);
        const qzwindfield_thermalscales& scales = qzwindfield_GetThermalScales();
        EXPECT_DOUBLE_EQ(scales.size, 40 * k.s);
        EXPECT_DOUBLE_EQ(scales.area, 400 * k.s);
        EXPECT_DOUBLE_EQ(scales.riseScale, 60 * std::sqrt(k.s));
        EXPECT_DOUBLE_EQ(scales.decayScale, 300 * k.s);
        ASSERT_EQ(th.IsActive(), k.spawns);

        // The spot's three numbers, then the spawn's six, in order.
        double u[9];
        for (int i = 0; i < 3; ++i)
        {
            u[i] = replay.NextUniform();
        }
        qzrandomgenerator spotOnly = replay;
        for (int i = 3; i < 9; ++i)
        {
            u[i] = replay.NextUniform();
        }
        const double area = scales.area;
        // At s = 1 the spot lies between −80 and 720 in x and y. Its height is held to at least 1:
        // a third number of 0.5 gives 50 − 2.5 × 40 = −50 and so 1, while 0.9 gives 50 + 0.3 × 40
        // = 62.
        const qzvector3d spot = {320 + 2 * area * u[0] - area, 320 + 2 * area * u[1] - area,
                                 std::max(50 + (7 * u[2] - 6) * scales.size, 1.0)};
        if (!k.spawns)
        {
            EXPECT_EQ(qzrandom_generator.Next(), spotOnly.Next()) << "three numbers for the spot only";
            continue;
        }
        EXPECT_EQ(qzrandom_generator.Next(), replay.Next()) << "nine numbers in all";
        EXPECT_DOUBLE_EQ(th.GetRadius(), (u[3] + 0.5) * scales.size);
        EXPECT_DOUBLE_EQ(th.GetTargetStrength(), (u[4] + 0.5) * 120) << "o = 3 on flat ground under a high sun";
        EXPECT_DOUBLE_EQ(th.GetBottom().x, spot.x);
        EXPECT_DOUBLE_EQ(th.GetBottom().y, spot.y);
        EXPECT_DOUBLE_EQ(th.GetBottom().z, spot.z);
        EXPECT_DOUBLE_EQ(th.GetTop().z, spot.z + (u[5] + 0.5) * 2 * scales.size);
        EXPECT_DOUBLE_EQ(th.GetRiseTime(), (u[6] + 0.5) * scales.riseScale);
        EXPECT_DOUBLE_EQ(th.GetDecayTime(), (u[7] + 0.5) * scales.decayScale);
        EXPECT_DOUBLE_EQ(th.GetSwirl(), (2 * u[8] - 1) / th.GetRadius());
    }
}

TEST(qzwindfield_UpdateThermals, RefusesSpotsNearActiveThermalsAndWearsDistantOnes)
{
    qzwindfield_SetWind(0, 0, 0, 0, 1);
    ASSERT_EQ(qzwindfield_GetFields().GetCount(), 0u) << "ground at 0";
    qzwindfield_UpdateThermals({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1.5); // s = 1, nothing to spawn
    thermal other;
    qzrandom_generator.Seed(21);
    other.Spawn({0, 0, 0}, 40, 80, 10);
    const double radius = other.GetRadius();

    qzrandom_generator.Seed(3);
    qzrandomgenerator replay = qzrandom_generator;
    const double u1 = replay.NextUniform();
    const double u2 = replay.NextUniform();
    const double u3 = replay.NextUniform();
    const qzvector3d drawn = {800 * u1 - 400, 800 * u2 - 400, std::max((7 * u3 - 6) * 40, 1.0)};

    struct Case
    {
        const char* label;
        qzvector3d foot; // of the active thermal
        bool found;
    };

    // The cases bracket the limits from both sides, near 6 radii across and near 2 radii in
    // height. Reseeding draws the same spot each time, so the active thermal is what moves.
    const Case cases[] = {
        {"on the spot", drawn, false},
        {"5.9 radii across", {drawn.x + 5.9 * radius, drawn.y, drawn.z}, false},
        {"6.1 radii across", {drawn.x + 6.1 * radius, drawn.y, drawn.z}, true},
        {"1.9 radii above", {drawn.x, drawn.y, drawn.z + 1.9 * radius}, false},
        {"2.1 radii above", {drawn.x, drawn.y, drawn.z + 2.1 * radius}, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.label);
        const double y[thermal::kStateCount] = {k.foot.x,      k.foot.y, k.foot.z, k.foot.x, k.foot.y,
                                                k.foot.z + 80, 1,        0,        0};
        other.SetStates(0.0, y);
        qzrandom_generator.Seed(3);
        qzvector3d spot;
        EXPECT_EQ(qzwindfield_FindThermalSpot({0, 0, 0}, {0, 0, 0}, spot), k.found);
        // The drawn spot is written out even when it is refused.
        EXPECT_DOUBLE_EQ(spot.x, drawn.x);
        EXPECT_DOUBLE_EQ(spot.y, drawn.y);
        EXPECT_DOUBLE_EQ(spot.z, drawn.z);
    }

    // Wear: 0.7 × the nearer end's squared distance (height counted twice) beyond area².
    const double far[thermal::kStateCount] = {1000, 0, 0, 1000, 0, 300, 1, 0, 0};
    other.SetStates(0.0, far);
    qzwindfield_UpdateThermals({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1.5);
    // The foot is the nearer end: 0.7 × 1000² / 400² is 4.375, and less 1 that gives a fade of
    // 3.375.
    EXPECT_DOUBLE_EQ(other.GetFade(), 0.7 * 1000.0 * 1000.0 / (400.0 * 400.0) - 1);
    const double close[thermal::kStateCount] = {300, 0, 0, 300, 0, 300, 1, 0, 0};
    other.SetStates(0.0, close);
    qzwindfield_UpdateThermals({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1.5);
    // At 300 the same sum is 0.7 × 90000 / 160000 = 0.39, which is below 1, so there is no fade.
    EXPECT_EQ(other.GetFade(), 0.0);
}

TEST(qzwindfield_UpdateThermals, HelperModelStaysAcrossSceneryLoads)
{
    fake_host host;
    const host_guard guard(&host);
    ASSERT_EQ(thermal::GetThermals().GetCount(), 0u);
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        qzwindfield_InitTurbulence();
        const flat_scene scene;
        ASSERT_TRUE(host.HasSceneModel(qzwindfield_GetThermalHelper()));
        // InitTurbulence loads the model through the host, so the guard must already be in place.
        // Finding 16 again in the second pass shows that the first model's thermals went away with
        // it.
        ASSERT_EQ(thermal::GetThermals().GetCount(), 16u) << "the helper model's thermals";
        for (const thermal* t : thermal::GetThermals())
        {
            EXPECT_FALSE(t->IsActive());
        }
        qzwindfield_UpdateThermals({320, 320, 30}, {0, 0, 0}, {0, 0, -1}, 1.5);
        int active = 0;
        for (const thermal* t : thermal::GetThermals())
        {
            active += t->IsActive() ? 1 : 0;
        }
        EXPECT_GT(active, 0);
        // Leaving the scope deletes the field, which takes the helper model out of the scene.
    }
    EXPECT_EQ(host.loads, 2);
    EXPECT_TRUE(host.models.empty());
    EXPECT_EQ(thermal::GetThermals().GetCount(), 0u);
}

TEST(qzwindfield_UpdateThermals, MissingHelperModelLeavesNoThermals)
{
    fake_host host;
    // The path then leads nowhere, so LoadHelperObject returns −1, and that is the helper id
    // expected below.
    host.dataFolder = "no_such_folder";
    const host_guard guard(&host);
    const qztest_logcapture log;
    qzwindfield_InitTurbulence();
    EXPECT_EQ(qzwindfield_GetThermalHelper(), -1);
    EXPECT_EQ(thermal::GetThermals().GetCount(), 0u);
    EXPECT_EQ(log.Count("WARNING: no thermals: the helper model 'objects/helpers/thermals' could not be loaded\n"), 1)
        << log.GetText();
    qzwindfield_UpdateThermals({0, 0, 0}, {0, 0, 0}, {0, 0, -1}, 1.5);
    EXPECT_EQ(thermal::GetThermals().GetCount(), 0u);
}

TEST(qzwindfield_UpdateThermals, WindQueriesFromAnotherThreadWhileThermalsIntegrate)
{
    qzwindfield_InitTurbulence();
    qzwindfield_SetWind(5, 45, 0.5, 1, 1);
    const flat_scene scene;
    thermal a;
    thermal b;
    qzrandom_generator.Seed(9);
    a.Spawn({300, 300, 1}, 40, 80, 40);
    b.Spawn({350, 280, 1}, 40, 80, 40);
    integrator runA(a);
    integrator runB(b);
    double display = 0.0;
    std::thread other(
        [&display]
        {
            // The queries move along x from 300 to 340 at height 20, starting over the foot of the
            // first thermal, while the main thread keeps changing the states of both.
            for (int i = 0; i < 2000; ++i)
            {
                qzvector3d w;
                qzwindfield_GetWind(1.0, {300 + i * 0.02, 300, 20}, w, kWindNoTurbulence, -1, 0.0);
                display += w.z;
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        runA.Run(i * 0.01, 0.001, 10);
        runB.Run(i * 0.01, 0.001, 10);
    }
    // The join has to come before display is read, as the other thread writes it without a lock.
    // The sum depends on how the threads interleave, so the test asks just for a finite value.
    other.join();
    EXPECT_TRUE(std::isfinite(display));
    EXPECT_GT(a.GetStrength(), 0.0);
}

TEST(qzwindfield_UpdateThermals, WindQueryAddsActiveThermalsScaled)
{
    qzwindfield_InitTurbulence();
    const flat_scene scene;
    const map_field& field = scene.field;
    column c({320, 320, 0}, {320, 320, 300}, 3.0);
    const qzvector3d axis = {320, 320, 150};
    const auto up = [&](uint32_t flags)
    {
        qzvector3d w;
        qzwindfield_GetWind(0.0, axis, w, flags, -1, 0.0);
        return w.z;
    };
    const uint32_t base = kWindNoGusts | kWindNoTurbulence;
    // This is 0.5 / 1.00667 + 0.5 = 0.9967. With scale 2, strength 3 and sqrt(0.5) at mid height,
    // the expected updraft is 4.2426 × 0.9967 = 4.2286.
    const double layer = 0.5 / (1.0 / 150.0 + 1.0) + 0.5; // boundary-layer share at 150 m
    qzwindfield_SetWind(0, 0, 0, 0, 2.0);
    EXPECT_NEAR(up(base), 2.0 * std::sqrt(0.5) * 3.0 * layer, 1e-4);
    EXPECT_EQ(up(base | kWindNoThermals), 0.0);
    field->m_Indoor = 1;
    EXPECT_EQ(up(base), 0.0) << "indoor";
    // Put back so that the last zero comes from the thermal strength and not from being indoors.
    field->m_Indoor = 0;
    qzwindfield_SetWind(0, 0, 0, 0, 0);
    EXPECT_EQ(up(base), 0.0) << "thermal strength 0";
}
