/*
 * Checks what turbojet, turbofan and turboshaft share through their common base, and the few
 * points where they differ. One test creates each type by name and compares its registration with
 * a key list assembled here. The typed tests run the same body for each engine type, mostly on a
 * bench that starts the engine, evaluates or runs it, and reads states and outputs. They cover
 * starting values, scaling, a missing body, messages, and states forced to the edges of the maps.
 */
#include "core/memory/qzmemory.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/power/qzgasturbine_testing.h"
#include "physics/power/turbofan.h"
#include "physics/power/turbojet.h"
#include "physics/power/turboshaft.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// These 36 keys form one unbroken run in each type's property list. Order counts, because the
// registration test compares index by index.
const std::vector<std::string> kCommonRun = {"MaximumThrust",
                                             "MaximumRotationSpeed",
                                             "IdleRotationSpeed",
                                             "X0",
                                             "Y0",
                                             "Z0",
                                             "R0",
                                             "RotationInertia",
                                             "VectorYControl",
                                             "VectorZControl",
                                             "VectorYAmount",
                                             "VectorZAmount",
                                             "IdleFraction",
                                             "TotalPressure2",
                                             "TotalPressure23",
                                             "TotalPressure3",
                                             "TotalPressure4",
                                             "TotalPressure45",
                                             "TotalPressure5",
                                             "TotalPressure9",
                                             "TotalTemperature2",
                                             "TotalTemperature3",
                                             "TotalTemperature4",
                                             "TotalTemperature45",
                                             "TotalTemperature5",
                                             "TotalTemperature9",
                                             "Temperature2",
                                             "Temperature3",
                                             "Temperature4",
                                             "Temperature5",
                                             "Temperature9",
                                             "Thrust",
                                             "ExitVelocity",
                                             "HighPressureCompressorMassFlow",
                                             "LowPressureTurbinePower",
                                             "FuelFlow"};

// Builds the expected list from six leading keys, Body and ThrottleControl, and the common run,
// which makes 44 for the turbojet. The turbofan inserts one more key before the run, giving 45.
// The turboshaft adds two near the front and three at the end, giving 49.
std::vector<std::string> GasTurbineKeys(const char* typeName)
{
    std::vector<std::string> keys = {"N1",        "N2",        "HighPressureRotationSpeed", "LowPressureRotationSpeed",
                                     "AddTorque", "AddInertia"};
    // Copied into a string so that the comparisons below compare text and not pointers.
    const std::string name = typeName;
    if (name == "turboshaft")
    {
        keys.insert(keys.end(), {"ShaftRotationSpeed", "Torque"});
    }
    keys.insert(keys.end(), {"Body", "ThrottleControl"});
    if (name == "turbofan")
    {
        keys.push_back("ThrustReverseControl");
    }
    keys.insert(keys.end(), kCommonRun.begin(), kCommonRun.end());
    if (name == "turboshaft")
    {
        keys.insert(keys.end(), {"HighPressureDesignRotationSpeed", "LowPressureDesignRotationSpeed", "Damage"});
    }
    return keys;
}

// The fixture is empty because each test builds its own bench or engine from TypeParam; it exists
// only to carry the type list.
template <typename Engine> class qzgasturbine_typed : public ::testing::Test
{
};

using qzgasturbine_types = ::testing::Types<turbojet, turbofan, turboshaft>;
TYPED_TEST_SUITE(qzgasturbine_typed, qzgasturbine_types);
} // namespace

TEST(qzgasturbine, RegistersEachTypeWithItsPropertiesInOrder)
{
    const struct
    {
        const char* name;
        size_t count;
        int states;
        int discreteBytes;
    } types[] = {{"turbofan", 45, 7, 0}, {"turboshaft", 49, 8, 1}, {"turbojet", 44, 8, 0}};

    for (const auto& t : types)
    {
        SCOPED_TRACE(t.name);
        qztyped_pointer made = qzuniverse::GetType().CreateByName(t.name, std::strlen(t.name));
        ASSERT_NE(made.object, nullptr);
        EXPECT_EQ(made.type->GetCategory(), 32u);
        const std::vector<std::string> keys = GasTurbineKeys(t.name);
        // Checking both sizes before the loop keeps the index inside the expected list and the
        // registered members.
        ASSERT_EQ(keys.size(), t.count);
        ASSERT_EQ(made.type->GetMembers().GetCount(), t.count);
        for (size_t i = 0; i < t.count; ++i)
        {
            const qzstring_view& name = made.type->GetMembers()[i]->GetName();
            EXPECT_EQ(std::string(name.text, name.length), keys[i]) << i;
        }
        auto* engine = static_cast<qzgasturbine*>(made.object);
        EXPECT_EQ(engine->GetContinuousStateCount(), t.states);
        EXPECT_EQ(engine->GetDiscreteStateSize(), t.discreteBytes);
        // Eight entries are enough for the largest state count in the table.
        int32_t kinds[8] = {};
        engine->DescribeStates(kinds);
        for (int i = 0; i < t.states; ++i)
        {
            // Each continuous state must report the same kind, 2 << 16 = 0x20000.
            EXPECT_EQ(kinds[i], 2 << 16);
        }
        qzmodel_summary summary;
        engine->AccumulateSummary(summary);
        EXPECT_EQ(summary.engineCount, 1);
        EXPECT_EQ(*qzpowertrain_Property<double>(*engine, "MaximumThrust"), 100.0);
        EXPECT_EQ(*qzpowertrain_Property<double>(*engine, "RotationInertia"), 4.0);
        EXPECT_EQ(*qzpowertrain_Property<double>(*engine, "IdleFraction"), 0.2);
        // The object came from CreateByName, so the test has to destroy it itself.
        qzmemory_Destroy(engine);
    }
}

TYPED_TEST(qzgasturbine_typed, StartsWithSpinningSpoolsAndPressurisedPlenums)
{
    qzgasturbine_bench<TypeParam> b;
    b.Start();
    // The five pressures are 1.4, 5, 5, 2 and 1 times 101325 Pa. The eighth entry is used only by
    // the types with eight states; the turbofan has seven, so the loop stops before it.
    const double expected[] = {
        std::is_same_v<TypeParam, turbojet> ? 800.0 : 1500.0, 500.0, 141855.0, 506625.0, 506625.0, 202650.0, 101325.0,
        std::is_same_v<TypeParam, turboshaft> ? 0.01 : 0.0};
    for (int i = 0; i < b.engine.GetContinuousStateCount(); ++i)
    {
        EXPECT_EQ(b.engine.GetState(i), expected[i]) << i;
    }
    // The static temperatures ahead of the nozzle are never computed.
    b.Run(0.5);
    for (const char* key : {"Temperature2", "Temperature3", "Temperature4", "Temperature5"})
    {
        EXPECT_EQ(b.Output(key), 0.0) << key;
    }
    EXPECT_GT(b.Output("Temperature9"), 0.0);
}

TYPED_TEST(qzgasturbine_typed, ScaleMultipliesOnlyTheMaximumThrust)
{
    qzgasturbine_bench<TypeParam> b;
    b.Start();
    b.Evaluate();
    const double thrust = b.engine.GetThrust();
    const double flow = b.engine.GetCompressorFlow();
    // A first factor of 2 multiplies the maximum thrust by 2³, from 100 to 800, and leaves the
    // inertia at 4.
    b.engine.ApplyScale(2.0, 1.0);
    EXPECT_EQ(b.Property("MaximumThrust"), 800.0);
    EXPECT_EQ(b.Property("RotationInertia"), 4.0);
    EXPECT_EQ(b.Vector("R0").x, 0.0);
    // Starting again gives the second evaluation the same initial states as the first. The exact
    // match then shows that the scaled MaximumThrust does not enter the computed thrust or
    // compressor flow.
    b.Start();
    b.Evaluate();
    EXPECT_EQ(b.engine.GetThrust(), thrust);
    EXPECT_EQ(b.engine.GetCompressorFlow(), flow);
}

TYPED_TEST(qzgasturbine_typed, WithoutABodyItStaysInertAndSaysSoOnce)
{
    TypeParam engine;
    engine.SetName("Gas");
    qztest_logcapture log;
    engine.Initialise();
    const qzstring_view& type = engine.GetObjectType().GetName();
    // The expected line contains the concrete type's own name, so the same check works for the
    // three engines.
    const std::string line = "WARNING: " + std::string(type.text, type.length) + " 'Gas' has no Body; it stays inert";
    EXPECT_EQ(log.Count(line.c_str()), 1) << log.GetText();
    double y[qzgasturbine::kStateLimit] = {};
    double dy[qzgasturbine::kStateLimit] = {};
    // Walks through the calls of an integration step by hand. Without a body the derivatives and
    // force must be zero, and none of these calls may add a second warning to the one from
    // Initialise.
    engine.GetStates(y);
    engine.SetStates(0.0, y);
    engine.Compute(0.0);
    engine.GetDerivatives(0.0, y, dy);
    for (int i = 0; i < engine.GetContinuousStateCount(); ++i)
    {
        EXPECT_EQ(dy[i], 0.0) << i;
    }
    EXPECT_EQ(engine.GetForce().x, 0.0);
    EXPECT_EQ(log.Count("WARNING"), 1);
}

TYPED_TEST(qzgasturbine_typed, RegistersThreeMessageNamesAndWritesNothing)
{
    qzgasturbine_bench<TypeParam> b;
    qzpowertrain_testnames names;
    b.engine.RegisterMessageNames(names);
    // The size is asserted first because the next lines index the list. The order of the names is
    // part of what is checked.
    ASSERT_EQ(names.m_Names.size(), 3u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Engine.RotationAngle"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Engine.RotationSpeed"));
    EXPECT_TRUE(names.m_Names[2] == qzstring("Engine.Percentage"));
    b.Start();
    b.Run(0.1);
    qzmessagepump pump;
    // The engine has already run for 0.1 s, so the empty pump is not simply the result of an
    // engine that never started.
    b.engine.WriteMessages(pump);
    EXPECT_EQ(pump.GetLength(), 0u);
}

// States driven to the edges of the maps: a spool almost standing, the low-pressure turbine at its pole, an empty
// plenum, efficiencies above 1 from a runaway low spool, a negative pressure. Each evaluation and a second of
// running keep every state and output finite.
TYPED_TEST(qzgasturbine_typed, ExtremeStatesStayFinite)
{
    const struct
    {
        int state;
        double value;
    } extremes[] = {{qzgasturbine::kHighSpeed, 1e-9},
                    {qzgasturbine::kHighSpeed, 0.0},
                    {qzgasturbine::kLowSpeed, 0.0},
                    {qzgasturbine::kLowSpeed, 20000.0},
                    {qzgasturbine::kPressure45, 0.9 * 101325.0},
                    {qzgasturbine::kPressure5, 0.0},
                    {qzgasturbine::kPressure3, -1000.0},
                    {qzgasturbine::kPressure23, 0.0},
                    {qzgasturbine::kHighSpeed, 1e7}};

    // Each case gets a fresh bench, so one extreme cannot carry over into the next. Start comes
    // before SetState because it writes the initial states and would overwrite the forced value.
    for (const auto& e : extremes)
    {
        SCOPED_TRACE(testing::Message() << e.state << " = " << e.value);
        qzgasturbine_bench<TypeParam> b;
        const double throttle = 1.0;
        b.Bind("ThrottleControl", &throttle);
        b.Start();
        if (e.state == qzgasturbine::kPressure45)
        {
            // The pole depends on a ratio, so both pressures are fixed: 0.9 × 101325 over 101325
            // gives exactly the critical value.
            b.SetState(qzgasturbine::kPressure5, 101325.0); // P = pt45/pt5 at the pole 0.9
        }
        b.SetState(e.state, e.value);
        // This single evaluation works on the forced state itself. Checking its derivatives before
        // running separates a bad value at the edge from one that only develops during the
        // following second.
        b.engine.Compute(0.0);
        double y[qzgasturbine::kStateLimit] = {};
        double dy[qzgasturbine::kStateLimit] = {};
        b.engine.GetStates(y);
        b.engine.GetDerivatives(0.0, y, dy);
        for (int i = 0; i < b.engine.GetContinuousStateCount(); ++i)
        {
            EXPECT_TRUE(std::isfinite(dy[i])) << i;
        }
        b.Run(1.0);
        for (int i = 0; i < b.engine.GetContinuousStateCount(); ++i)
        {
            EXPECT_TRUE(std::isfinite(b.engine.GetState(i))) << i;
        }
        EXPECT_TRUE(std::isfinite(b.engine.GetForce().x));
        // The body's force is checked as well as the engine's, since a non-finite value there
        // would spread into the body's motion.
        EXPECT_TRUE(std::isfinite(b.body.GetForce().x));
    }
}
