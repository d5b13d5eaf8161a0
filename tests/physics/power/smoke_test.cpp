/*
 * Tests a smoke emitter that keeps 40 puffs as continuous states and feeds them from a nozzle on a
 * rigid body. A small rig holds body, emitter and stepper; a test sets properties and wires
 * inputs, calls Start, steps at 1 ms and then reads single puffs. The first step after loading
 * emits nothing, so tests that look at a fresh puff take two steps. The random generator, the
 * trail counter and the current wind service are shared between emitters, so the rig resets the
 * first two and the wind test clears the third.
 */
#include "core/numerics/qzrandom.h"
#include "physics/bodies/flexbody_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/power/smoke.h"
#include "physics/signal/plugable.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using smoke_properties = std::vector<std::pair<const char*, const char*>>;

// An emitter on a body that stands still 10 m up (not stepped), its nozzle blowing along −x at 20 m/s. No
// scenery: no wind and no ground service. Properties as definition text.
struct smoke_rig
{
    explicit smoke_rig(smoke_properties properties = {}, bool withBody = true)
    {
        // Generator and trail counter outlive a rig. Resetting both here makes a result
        // independent of the tests and cases that ran before it.
        qzrandom_generator.Seed(295);
        smoke::SetTrailCount(0);
        body.SetR0({0, 0, 10});
        body.Initialise();
        emitter.SetName(qzstring("Exhaust"));
        flexbody_SetText(emitter, "ProductionPoint", "-1 0 10");
        flexbody_SetText(emitter, "ProductionVelocity", "-20 0 0");
        // Applied after the defaults above, so a case can override them, for instance with a
        // ProductionVelocity of zero.
        for (const auto& [key, text] : properties)
        {
            flexbody_SetText(emitter, key, text);
        }
        if (withBody)
        {
            emitter.SetBody(&body);
        }
    }

    // Initialise and the stepper; call after the inputs are wired.
    void Start()
    {
        emitter.Initialise();
        body_messagenames names;
        emitter.RegisterMessageNames(names);
        stepper.Add(&emitter);
        stepper.Prepare();
    }

    // Rounds to the nearest whole step, because a quotient such as 0.5 / 0.001 need not come out
    // exact and plain truncation could lose a step.
    void Run(double seconds)
    {
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i)
        {
            stepper.Step(kStep);
        }
    }

    int CountLive() const
    {
        int live = 0;
        for (int32_t i = 0; i < smoke::kPuffs; ++i)
        {
            // A puff counts as live from a peak density of 0.001 up; free slots stay below that.
            live += emitter.GetPeakDensity(i) >= 0.001 ? 1 : 0;
        }
        return live;
    }

    bool AllStatesFinite()
    {
        std::vector<double> y(size_t(emitter.GetContinuousStateCount()));
        emitter.GetStates(y.data());
        for (double v : y)
        {
            if (!std::isfinite(v))
            {
                return false;
            }
        }
        return true;
    }

    static constexpr double kStep = 1.0 / 1000.0; // s

    // The emitter keeps a pointer to the body and the stepper one to the emitter. Members are
    // destroyed in reverse order, so declaring them this way lets each user go before what it
    // uses.
    rigidbody body;
    smoke emitter;
    body_stepper stepper;
};

// A wind service that answers not-a-number everywhere.
class smoke_nanwind : public qzwindinterface
{
public:
    // Becomes the current wind service as soon as it is constructed, so creating one is enough to
    // affect every emitter stepped afterwards.
    smoke_nanwind() { SetCurrent(this); }

    void GetWind(qzvector3d& out, double, const qzvector3d&, uint32_t, int32_t, double) override
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        out = {nan, nan, nan};
    }
};

// Reflects a vector in the plane z = 0. Applied to a point it gives the image below the ground,
// applied to a velocity the mirrored flow.
qzvector3d SmokeMirror(const qzvector3d& v)
{
    return {v.x, v.y, -v.z};
}
} // namespace

TEST(smoke, RegistersItsPropertiesInOrderAndIsCreatedByName)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName("smoke", 5);
    ASSERT_NE(created.object, nullptr);
    std::unique_ptr<qzuniverse> component(static_cast<qzuniverse*>(created.object));
    EXPECT_EQ(&component->GetObjectType(), &smoke::GetType());
    // Compares the order as well as the names, so adding, renaming or moving a property has to be
    // matched here.
    EXPECT_EQ(flexbody_Keys(smoke::GetType()), (std::vector<std::string>{"Body",
                                                                         "ProductionPoint",
                                                                         "ProductionVelocity",
                                                                         "ProductionTemperature",
                                                                         "ExhaustDensity",
                                                                         "SmokeDensity",
                                                                         "ProductionInterval",
                                                                         "ProductionRadius",
                                                                         "ProductionRange",
                                                                         "RandomRange",
                                                                         "ExhaustLifeTime",
                                                                         "PropellerInfluence",
                                                                         "ThrottleMin",
                                                                         "Diffusion",
                                                                         "Input",
                                                                         "Throttle",
                                                                         "ThrottleInput",
                                                                         "WashInput",
                                                                         "RadiusInput",
                                                                         "PositionInput",
                                                                         "IsRotor",
                                                                         "CustomDragFactor"}));
    EXPECT_EQ(flexbody_TypeName(smoke::GetType(), "Body"), "pointer");
    EXPECT_EQ(flexbody_TypeName(smoke::GetType(), "IsRotor"), "bool");
}

TEST(smoke, DescribesItsFourHundredFortyOneStates)
{
    smoke_rig rig;
    rig.Start();
    // 40 puffs of 11 states each make 440, and one state for the whole emitter follows at index
    // 440.
    ASSERT_EQ(rig.emitter.GetContinuousStateCount(), 441);
    const std::vector<int32_t>& kinds = rig.stepper.GetKinds();
    ASSERT_EQ(kinds.size(), 441u);
    // The kinds of one puff's 11 states, in state order; the same pattern must repeat for every
    // puff.
    const int32_t puff[11] = {3 << 16 | 3, 3 << 16 | 3, 3 << 16 | 3, 4 << 16, 4 << 16, 4 << 16,
                              2 << 16,     2 << 16,     2 << 16,     2 << 16, 2 << 16};
    for (int32_t i = 0; i < smoke::kPuffs; ++i)
    {
        for (int32_t k = 0; k < 11; ++k)
        {
            ASSERT_EQ(kinds[size_t(11 * i + k)], puff[k]) << i << " " << k;
        }
    }
    EXPECT_EQ(kinds[440], 0);
}

// The emitter's behaviours, one row each: what is set up, how long it runs, what must hold.
TEST(smoke, BehavesAsEachCaseSays)
{
    struct smoke_case
    {
        const char* name;
        smoke_properties properties;
        std::function<void(smoke_rig&)> wire; // before Start
        int steps;
        std::function<void(smoke_rig&)> check;
    };

    // Shared by the cases that wire a switch or throttle. Each of them sets the value before
    // connecting it, and the channel outlives every rig in the loop below.
    plugable channel;
    const auto trail = [](smoke_rig& rig) { return rig.emitter.GetNewestTrailPuff(); };
    // clang-format off
    const smoke_case cases[] = {
        {"ApplyScale(4) doubles the interval, quadruples point and radius", {}, nullptr, 0,
         [](smoke_rig& rig)
         {
             rig.emitter.ApplyScale(4.0, 1.0);
             // The interval grows with the square root of the scale, 0.1 × √4 = 0.2, while lengths
             // grow with the scale itself.
             EXPECT_DOUBLE_EQ(rig.emitter.GetProductionInterval(), 0.2);
             EXPECT_DOUBLE_EQ(rig.emitter.GetProductionRadius(), 0.04);
             EXPECT_DOUBLE_EQ(rig.emitter.GetProductionPoint().x, -4.0);
             EXPECT_DOUBLE_EQ(rig.emitter.GetProductionPoint().z, 40.0);
         }},
        {"smoke switch at -1: exhaust lifetime share of 14 intervals", {{"ExhaustLifeTime", "0.25"}},
         [&](smoke_rig& rig) { channel.value = -1.0; rig.emitter.SetInput(&channel); }, 2,
         [&](smoke_rig& rig)
         {
             // 14 intervals of 0.1 s are 1.4 s, and the exhaust share of 0.25 leaves 0.35 s.
             EXPECT_DOUBLE_EQ(rig.emitter.GetLifetime(trail(rig)), 0.25 * 14 * 0.1);
             EXPECT_NEAR(rig.emitter.GetOpacity(trail(rig)), 0.1, 1e-12); // exhaust share only
         }},
        {"smoke switch at +1: 14 intervals", {{"ExhaustLifeTime", "0.25"}},
         [&](smoke_rig& rig) { channel.value = 1.0; rig.emitter.SetInput(&channel); }, 2,
         [&](smoke_rig& rig)
         {
             EXPECT_DOUBLE_EQ(rig.emitter.GetLifetime(trail(rig)), 14 * 0.1);
             // With the switch on, the smoke adds 0.1 to the 0.1 of the exhaust seen in the case
             // before.
             EXPECT_NEAR(rig.emitter.GetOpacity(trail(rig)), 0.2, 1e-12);
         }},
        {"throttle at -1 with ThrottleMin 0: no exhaust velocity, no opacity", {{"ProductionRange", "0"}},
         [&](smoke_rig& rig) { channel.value = -1.0; rig.emitter.SetThrottle(&channel); }, 2,
         [&](smoke_rig& rig)
         {
             const qzvector3d v = rig.emitter.GetVelocity(trail(rig));
             EXPECT_EQ(v.x, 0.0);
             EXPECT_EQ(v.y, 0.0);
             EXPECT_EQ(v.z, 0.0);
             EXPECT_EQ(rig.emitter.GetOpacity(trail(rig)), 0.0);
         }},
        {"a fast nozzle's count is capped at 8", {}, nullptr, 2,
         [&](smoke_rig& rig) { EXPECT_EQ(rig.emitter.GetCount(trail(rig)), 8); }},
        {"a puff at rest has count 1", {{"ProductionVelocity", "0 0 0"}}, nullptr, 2,
         [&](smoke_rig& rig) { EXPECT_EQ(rig.emitter.GetCount(trail(rig)), 1); }},
        {"wash without PositionInput adds nothing", {{"ProductionRange", "0"}},
         [](smoke_rig& rig)
         {
             // Wash and radius are wired but the rotor's position is not, so the wash has no place
             // to act from and the vertical air velocity must stay exactly 0 at all 40 puffs.
             rig.emitter.GetWashInput().function = [] { return qzvector3d{0, 0, -30}; };
             rig.emitter.GetRadiusInput().function = [] { return 1.0; };
         }, 60,
         [&](smoke_rig& rig)
         {
             for (int32_t i = 0; i < smoke::kPuffs; ++i)
             {
                 EXPECT_EQ(rig.emitter.GetAirVelocity(i).z, 0.0) << i;
             }
         }},
        {"the first step after loading emits nothing", {}, nullptr, 1,
         [](smoke_rig& rig)
         {
             EXPECT_EQ(rig.CountLive(), 0);
             EXPECT_EQ(rig.emitter.GetActivity(), 1.0);
         }},
        {"the second a trail and an exhaust puff", {}, nullptr, 2,
         [](smoke_rig& rig)
         {
             EXPECT_EQ(rig.CountLive(), 2);
             // Trail and exhaust puffs are emitted in the same step but must take different slots.
             EXPECT_NE(rig.emitter.GetNewestTrailPuff(), rig.emitter.GetNewestExhaustPuff());
             EXPECT_EQ(rig.emitter.GetAge(rig.emitter.GetNewestTrailPuff()), 0.0);
             EXPECT_EQ(rig.emitter.GetAge(rig.emitter.GetNewestExhaustPuff()), 0.0);
         }},
        {"every age derivative is 1, free puffs too", {}, nullptr, 30,
         [](smoke_rig& rig)
         {
             std::vector<double> y(441);
             // Filled with −1 so that a derivative the emitter fails to write cannot pass for a
             // correct one.
             std::vector<double> dy(441, -1.0);
             rig.emitter.GetStates(y.data());
             rig.emitter.GetDerivatives(0.0, y.data(), dy.data());
             for (int32_t i = 0; i < smoke::kPuffs; ++i)
             {
                 // Index 9 within a puff's 11 states is its age. It runs on in free slots too, so
                 // no state's derivative depends on whether the slot is in use there.
                 EXPECT_EQ(dy[size_t(11 * i + 9)], 1.0) << i;
             }
             EXPECT_EQ(dy[440], 0.0);
         }},
    };
    // clang-format on
    for (const smoke_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so neither wiring nor puffs carry over.
        smoke_rig rig(c.properties);
        if (c.wire)
        {
            c.wire(rig);
        }
        rig.Start();
        for (int i = 0; i < c.steps; ++i)
        {
            rig.stepper.Step(smoke_rig::kStep);
        }
        c.check(rig);
    }
}

TEST(smoke, ThinsUndividedTrailPuffsByTheSharedCounter)
{
    // q after the increment → lifetime share (density raised alike).
    const struct
    {
        uint32_t q;
        // The share follows from how often 2 divides q: multiples of 8 get 1, other multiples of 4
        // get 1/2, other even values 1/4 and odd values 1/8.
        double share;
    } cases[] = {{8, 1.0}, {16, 1.0}, {4, 0.5}, {12, 0.5}, {2, 0.25}, {6, 0.25}, {10, 0.25}, {1, 0.125}, {7, 0.125}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.q);
        // A standing nozzle gives count 1, an undivided puff, which is the kind the counter thins.
        smoke_rig rig(smoke_properties{{"ProductionVelocity", "0 0 0"}});
        rig.Start();
        rig.stepper.Step(smoke_rig::kStep);
        // Set between the two steps: the first emits nothing, and the second raises the counter
        // from q − 1 to q as it emits the trail puff.
        smoke::SetTrailCount(c.q - 1);
        rig.stepper.Step(smoke_rig::kStep);
        const int32_t i = rig.emitter.GetNewestTrailPuff();
        ASSERT_EQ(smoke::GetTrailCount(), c.q);
        ASSERT_EQ(rig.emitter.GetCount(i), 1);
        EXPECT_DOUBLE_EQ(rig.emitter.GetLifetime(i), 14 * 0.1 * c.share);
        // Lifetime and density balance out. For q = 1 the puff lives 1.4 × 0.125 = 0.175 s at a
        // peak density of 8, so their product is the same for every share.
        EXPECT_DOUBLE_EQ(rig.emitter.GetPeakDensity(i), 1.0 / c.share);
    }
}

TEST(smoke, PuffInStillAirSlowsByQuadraticDragAndCools)
{
    // dv/dt = −k v², k = 0.66 × CustomDragFactor: v(t) = v0 / (1 + k v0 t). dT/dt = −0.1 T: T0 e^(−0.1 t).
    smoke_rig cold({{"ProductionTemperature", "0"}, {"ProductionRange", "0"}, {"CustomDragFactor", "0.5"}});
    cold.Start();
    cold.Run(2 * smoke_rig::kStep);
    const int32_t puff = cold.emitter.GetNewestTrailPuff();
    cold.Run(1.0);
    const double t = cold.emitter.GetAge(puff);
    // An age of 1 s also proves that the slot still holds the same puff and was not filled again
    // during the run.
    ASSERT_NEAR(t, 1.0, 1e-9);
    const double k = 0.66 * 0.5;
    // k = 0.33 and t = 1 give −20 / 7.6 ≈ −2.63 m/s. The tolerance leaves room for the error of
    // the numerical integration.
    EXPECT_NEAR(cold.emitter.GetVelocity(puff).x, -20.0 / (1.0 + k * 20.0 * t), 0.01);
    EXPECT_NEAR(cold.emitter.GetVelocity(puff).z, 0.0, 1e-12);

    smoke_rig warm(smoke_properties{{"ProductionTemperature", "80"}});
    warm.Start();
    warm.Run(2 * smoke_rig::kStep);
    const int32_t hot = warm.emitter.GetNewestTrailPuff();
    warm.Run(1.0);
    // After 1 s this is 80 × 0.905 ≈ 72.4. The age is read back instead of assumed, so formula and
    // puff use the same time.
    EXPECT_NEAR(warm.emitter.GetTemperature(hot), 80.0 * std::exp(-0.1 * warm.emitter.GetAge(hot)), 1e-3);
}

TEST(smoke, RotorWashOverFlatGroundIsMirrorSymmetric)
{
    // Method of images: with the ground as a mirror, the flow at a point's image is the point's flow mirrored.
    const qzvector3d washes[] = {{0, 0, -8}, {2, 1, -8}};
    const qzvector3d points[] = {{0.7, 0.4, 1.2}, {-2.0, 1.5, 0.3}, {0.1, 0.0, 2.5}};
    for (const qzvector3d& wash : washes)
    {
        smoke_rig rig;
        rig.emitter.SetRotor(true);
        rig.emitter.GetWashInput().function = [wash] { return wash; };
        rig.emitter.GetRadiusInput().function = [] { return 1.0; };
        rig.emitter.GetPositionInput().function = [] { return qzvector3d{0, 0, 3}; };
        rig.Start();
        for (const qzvector3d& p : points)
        {
            const qzvector3d above = rig.emitter.RotorWash(p);
            // Evaluates the flow at the image point below the ground and reflects the result back
            // up, so it must equal the flow at the point itself.
            const qzvector3d below = SmokeMirror(rig.emitter.RotorWash(SmokeMirror(p)));
            // The tolerance is absolute for small components and relative for large ones, so a
            // component near 0 does not demand an impossible accuracy.
            EXPECT_NEAR(below.x, above.x, 1e-9 * (1 + std::fabs(above.x)));
            EXPECT_NEAR(below.y, above.y, 1e-9 * (1 + std::fabs(above.y)));
            EXPECT_NEAR(below.z, above.z, 1e-9 * (1 + std::fabs(above.z)));
            // Without this check a wash that is zero everywhere would count as symmetric.
            EXPECT_GT(std::fabs(above.x) + std::fabs(above.y) + std::fabs(above.z), 0.0);
        }
    }
}

TEST(smoke, WritesSixLocalOnlyRecords)
{
    smoke_rig rig;
    rig.Start();
    rig.Run(0.5);
    qzmessagepump pump;
    rig.emitter.WriteMessages(pump);

    struct expected_record
    {
        qzmessagepump::ValueType type;
        uint32_t size;
        bool interpolated;
    };

    // The sizes follow from 40 puffs: 24 bytes for a vector, 8 for a double and 3 for the bytes
    // record. The bytes are not interpolated, because a value between two slot numbers means
    // nothing.
    const expected_record expected[] = {
        {qzmessagepump::ValueType::Vector3Array, 40 * 24, true}, {qzmessagepump::ValueType::Float64Array, 320, true},
        {qzmessagepump::ValueType::Float64Array, 320, true},     {qzmessagepump::ValueType::Float64Array, 320, true},
        {qzmessagepump::ValueType::Float64Array, 320, true},     {qzmessagepump::ValueType::Bytes, 120, false}};
    std::vector<qzmessagepump_record> records;
    pump.ForEachRecord([&](const qzmessagepump_record& record) { records.push_back(record); });
    // Stops the test here on a wrong count, since the code below indexes both the expected table
    // and records[5].
    ASSERT_EQ(records.size(), 6u);
    for (size_t k = 0; k < records.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(records[k].GetID(), (1u << 16) | uint32_t(1024 + k));
        EXPECT_EQ(records[k].GetType(), uint32_t(expected[k].type));
        EXPECT_EQ(records[k].size, expected[k].size);
        EXPECT_EQ(records[k].IsInterpolated(), expected[k].interpolated);
        // Local-only: recorded with the model, never sent to other players.
        EXPECT_TRUE(records[k].IsLocalOnly());
    }
    const uint8_t* chain = pump.GetData() + records[5].GetPayloadOffset();
    // From byte 40 on the record holds puff slots, so each value must stay below 40.
    for (int k = 40; k < 120; ++k)
    {
        EXPECT_LT(chain[k], 40) << k;
    }
    // The newest exhaust puff sits in the nozzle at the body's pose.
    qzvector3d nozzle;
    // The first record stores one vector of 24 bytes per slot, which makes the slot number the
    // index. Copying avoids reading a double at an address that may not be aligned.
    std::memcpy(&nozzle, pump.GetData() + records[0].GetPayloadOffset() + 24 * rig.emitter.GetNewestExhaustPuff(),
                sizeof(nozzle));
    EXPECT_DOUBLE_EQ(nozzle.x, -1.0);
    EXPECT_DOUBLE_EQ(nozzle.z, 10.0);
}

TEST(smoke, WithoutBodyEmitsNothingAndLogsOnce)
{
    // Has to exist before the rig starts, or a message written by Initialise would be missed.
    qztest_logcapture log;
    smoke_rig rig({}, false);
    rig.Start();
    rig.Run(0.5);
    EXPECT_EQ(rig.CountLive(), 0);
    const std::string text = log.GetText();
    const std::string line = "smoke 'Exhaust' has no Body";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    // Searches again from just behind the first hit. If there was no hit, first + 1 wraps round to
    // 0 and this check passes, but the one above has already failed.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
}

TEST(smoke, BadInputKeepsEveryStateFinite)
{
    struct smoke_badcase
    {
        const char* name;
        std::function<void(smoke_rig&)> wire;
        bool nanWind;
    };

    const smoke_badcase cases[] = {
        {"non-positive radius input",
         [](smoke_rig& rig)
         {
             rig.emitter.GetWashInput().function = [] { return qzvector3d{0, 0, -30}; };
             rig.emitter.GetRadiusInput().function = [] { return -1.0; };
             // The wash is centred on the nozzle, so fresh puffs start right where the bad radius
             // takes effect.
             rig.emitter.GetPositionInput().function = [] { return qzvector3d{-1, 0, 10}; };
         },
         false},
        {"non-positive radius input, rotor",
         [](smoke_rig& rig)
         {
             rig.emitter.SetRotor(true);
             rig.emitter.GetWashInput().function = [] { return qzvector3d{0, 0, -30}; };
             rig.emitter.GetRadiusInput().function = [] { return 0.0; };
             rig.emitter.GetPositionInput().function = [] { return qzvector3d{-1, 0, 10}; };
         },
         false},
        {"huge relative speed",
         [](smoke_rig& rig) {
             rig.body.SetVelocity({1e12, -3e11, 5e11}, {0, 0, 1e6});
         },
         false},
        {"not-a-number wind", nullptr, true},
    };
    for (const smoke_badcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the rig, so the service still exists while the rig is destroyed.
        std::unique_ptr<smoke_nanwind> wind;
        if (c.nanWind)
        {
            wind = std::make_unique<smoke_nanwind>();
        }
        smoke_rig rig;
        if (c.wire)
        {
            c.wire(rig);
        }
        rig.Start();
        rig.Run(1.0);
        // Puffs must really have been emitted; otherwise finite states would prove nothing about
        // the bad input.
        EXPECT_GT(rig.CountLive(), 0);
        EXPECT_TRUE(rig.AllStatesFinite());
        // Clears the shared pointer while the wind object still exists, so no later rig or test
        // asks it for wind.
        qzwindinterface::SetCurrent(nullptr);
    }
}

TEST(smoke, SubdivisionCountOfAHugeOrUndefinedSpeedIsLimited)
{
    // The count is limited before it becomes an integer: huge gives 8, not-a-number gives 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        qzvector3d velocity;
        // Converting a double that is not-a-number or out of range to an integer is undefined in
        // C++, which is why the order of limiting and converting matters.
        int count;
    } cases[] = {{{1e300, 0, 0}, 8}, {{nan, 0, 0}, 1}, {{std::numeric_limits<double>::infinity(), 0, 0}, 8}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.velocity.x);
        smoke_rig rig;
        rig.Start();
        rig.stepper.Step(smoke_rig::kStep);
        // Set after the step that emits nothing, so the extreme speed is in force exactly when the
        // first puff's count is worked out.
        rig.body.SetVelocity(c.velocity, {0, 0, 0});
        rig.stepper.Step(smoke_rig::kStep);
        EXPECT_EQ(rig.emitter.GetCount(rig.emitter.GetNewestTrailPuff()), c.count);
    }
}
