/*
 * Puts an engine and a rigid body together so that tests can drive the engine in two ways. Start
 * followed by Thrust or SpoolRate evaluates it once at states the test chooses, without advancing
 * time. Start followed by Group and then group.Step integrates body and engine together.
 */
#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzmemberbase.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/power/qzthrustengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Test support of the thrust engines: one engine on one free body, stepped as one physics group.
template <typename Engine> struct qzthrust_bench
{
    // The engine's Body member receives the address of this bench's own body, so a bench must stay
    // where it was built.
    explicit qzthrust_bench(double mass = 1.0)
    {
        qzatmosphere::FillTables();
        body.SetMass(mass);
        body.SetName("Body");
        engine.SetName("Jet");
        qzmemberbase* member = engine.GetObjectType().FindProperty("Body", 4);
        EXPECT_NE(member, nullptr);
        if (member != nullptr)
        {
            *static_cast<rigidbody**>(member->GetAddress(&engine)) = &body;
        }
    }

    // Initialises body and engine, with the engine's spool then set to s.
    void Start(double s = 0.0)
    {
        body.Initialise();
        engine.Initialise();
        SetSpool(s);
    }

    void SetSpool(double s)
    {
        // The engine has three states with the spool at index 2; reading them first keeps the
        // other two unchanged.
        double y[3];
        engine.GetStates(y);
        y[2] = s;
        engine.SetStates(0.0, y);
    }

    // One evaluation: the body's accumulators emptied (its weight only), then the engine's force.
    qzvector3d Thrust()
    {
        double y[rigidbody::kStateCount];
        // Writing the same states back leaves the body's motion alone, so repeated calls do not
        // pile up force from earlier evaluations.
        body.GetStates(y);
        body.SetStates(0.0, y);
        engine.Compute(0.0);
        return engine.GetForce();
    }

    double SpoolRate()
    {
        double y[3];
        double dy[3] = {};
        engine.GetStates(y);
        engine.GetDerivatives(0.0, y, dy);
        return dy[2];
    }

    void Bind(const char* key, const double* value) { qzpowertrain_SetInput(engine, key, value); }

    double& Property(const char* key) { return *qzpowertrain_Property<double>(engine, key); }

    qzvector3d& Vector(const char* key)
    {
        qzmemberbase* member = engine.GetObjectType().FindProperty(key, std::strlen(key));
        return *static_cast<qzvector3d*>(member->GetAddress(&engine));
    }

    // Call it once, before group.Step; a second call would list both components twice.
    void Group()
    {
        group.Add(body);
        group.Add(engine);
    }

    rigidbody body;
    Engine engine;
    qzpowertrain_group group;
};

inline double qzthrust_Length(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}
