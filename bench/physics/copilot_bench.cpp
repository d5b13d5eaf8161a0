/*
 * Times a copilot's Compute followed by GetDerivatives inside a small model that also holds a
 * rigid body and a telemetry. Properties are given as text, then the model's links are resolved,
 * then the components receive their air data and telemetry, and only then is the copilot
 * initialised. The body's motion is set before AfterReset, and the states are read after it. Two
 * untimed evaluations come before the loop.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_link.h"
#include "physics/signal/copilot.h"
#include "physics/signal/telemetry.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// Turns a C string literal into the engine's string type by way of its UTF-8 form.
qzstring Text(const char* text)
{
    return qzstring::ConstructFromBytes(qzstring_u8::ConstructFromCString(text));
}
} // namespace

// One evaluation of a copilot holding heading, altitude and speed of a banked, climbing model, its inputs bound
// as a definition binds them, with a telemetry to copy its block into: Compute, then GetDerivatives.
static void copilot_ComputeDerivatives(benchmark::State& state)
{
    qzmodel model;
    auto* body = qzmemory_Create<rigidbody>();
    auto* hub = qzmemory_Create<telemetry>();
    auto* pilot = qzmemory_Create<copilot>();
    // The names must be set before the links are resolved: the "Body" property below refers to the
    // rigid body by its name "B".
    body->SetName(Text("B"));
    hub->SetName(Text("T"));
    pilot->SetName(Text("C"));
    for (qzuniverse* component :
         {static_cast<qzuniverse*>(body), static_cast<qzuniverse*>(hub), static_cast<qzuniverse*>(pilot)})
    {
        model.GetComponents().PushBack(component);
    }
    const char* const keys[][2] = {
        {"Body", "B"},
        {"Engaged", "28"},
        {"InputThrottle", "0.6"},
        {"InputAileron", "0.1"},
        {"InputElevator", "-0.05"},
        {"InputRudder", "0.02"},
        {"InputRudderTrim", "0.1"},
        {"InputAirspeed", "22"},
        {"InputTargetAltitude", "150"},
        {"InputTargetHeading", "1.2"},
        {"InputTargetSpeed", "20"},
    };
    for (const auto& [key, value] : keys)
    {
        // Values are text even where they are numbers, which sends constants through the same
        // binding route as references to components.
        model.SetComponentProperty(pilot, pilot->GetObjectType(), Text(key), Text(value));
    }
    for (const qzmodel_link& link : model.GetComponentLinks())
    {
        // Links are resolved in a second pass, when all three components are in the model and
        // every property has been set.
        model.LinkComponentProperty(link);
    }
    for (qzuniverse* component : model.GetComponents())
    {
        component->SetAirData(model.GetAirData());
        component->SetTelemetry(hub);
    }
    pilot->Initialise();
    // The axis is of unit length, since 0.36 + 0.64 = 1, and the turn about it is 0.4 rad.
    const qzquaterniond attitude = qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(0.4, {0.0, 0.6, 0.8}));
    body->SetMotion({10.0, 20.0, 120.0}, {18.0, 6.0, 1.5}, attitude, {0.1, -0.05, 0.2});
    pilot->AfterReset();
    double y[copilot::kStateCount] = {};
    double dy[copilot::kStateCount] = {};
    pilot->GetStates(y);
    // Two evaluations engage the latched holds before timing starts.
    for (int i = 0; i < 2; ++i)
    {
        pilot->SetStates(0.0, y);
        pilot->Compute(0.0);
        pilot->GetDerivatives(0.0, y, dy);
    }
    double t = 0.0;
    for (auto _ : state)
    {
        pilot->Compute(t);
        // The derivatives are never integrated back into y, and the body is not moved, so the loop
        // evaluates the same state while only the time advances by 0.175 ms a pass.
        pilot->GetDerivatives(t, y, dy);
        benchmark::DoNotOptimize(dy);
        t += 0.000175;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(copilot_ComputeDerivatives);
