#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmemberbase.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/power/qzgasturbine.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Test support of the gas-turbine engines: one engine on a body at sea level in the standard atmosphere. The body
// is not integrated: it stays where the test puts it, at the speed the test gives it, while the engine's states run
// on the physics step's sub-step.
template <typename Engine> struct qzgasturbine_bench
{
    static constexpr double kSubStep = 0.0007 / 4.0; // s, the program's integration sub-step

    qzgasturbine_bench()
    {
        qzatmosphere::FillTables();
        body.SetMass(100.0);
        body.SetName("Body");
        engine.SetName("Engine");
        qzmemberbase* member = engine.GetObjectType().FindProperty("Body", 4);
        EXPECT_NE(member, nullptr);
        if (member != nullptr)
        {
            *static_cast<rigidbody**>(member->GetAddress(&engine)) = &body;
        }
        group.Add(engine);
    }

    void Start()
    {
        body.Initialise();
        engine.Initialise();
    }

    // The body moving along +x at speed (m/s).
    void SetSpeed(double speed) { body.SetVelocity({speed, 0.0, 0.0}, {}); }

    // Runs the engine for seconds of simulated time.
    void Run(double seconds)
    {
        const int32_t steps = static_cast<int32_t>(std::lround(seconds / kSubStep));
        group.Step(kSubStep, steps);
    }

    // One evaluation at the current states: derivatives cleared, the cycle computed.
    void Evaluate()
    {
        double y[qzgasturbine::kStateLimit];
        engine.GetStates(y);
        engine.SetStates(0.0, y);
        engine.Compute(0.0);
    }

    void SetState(int index, double value)
    {
        double y[qzgasturbine::kStateLimit];
        engine.GetStates(y);
        y[index] = value;
        engine.SetStates(0.0, y);
    }

    void Bind(const char* key, const double* value) { qzpowertrain_SetInput(engine, key, value); }

    double& Property(const char* key) { return *qzpowertrain_Property<double>(engine, key); }

    qzvector3d& Vector(const char* key)
    {
        qzmemberbase* member = engine.GetObjectType().FindProperty(key, std::strlen(key));
        return *static_cast<qzvector3d*>(member->GetAddress(&engine));
    }

    // An output by its key, read through its published getter as a bound input would.
    double Output(const char* key)
    {
        qzgetinput<double> input;
        EXPECT_TRUE(qzpowertrain_BindInput(input, engine, key)) << key;
        return input.Get();
    }

    rigidbody body;
    Engine engine;
    qzpowertrain_group group;
};
