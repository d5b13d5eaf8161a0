#include "core/types/qzmemberbase.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rope.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{
void SetProperty(rope& r, const char* key, const std::string& value)
{
    const qzmemberbase* member = r.GetObjectType().FindProperty(key, std::strlen(key));
    member->FromText(&r, qzstring::ConstructFromChars(value.size(), value.c_str()));
}
} // namespace

// One force evaluation of a winch rope of N elements, taut and swinging between a moving body and a winch drum,
// reeling in, as every sub-step runs it (without a static world: the per-element ground test finds nothing near).
// Items are elements: the time per item is the time per element.
static void rope_Compute(benchmark::State& state)
{
    const auto n = int32_t(state.range(0));
    rigidbody glider;
    glider.SetMass(1.0);
    glider.SetR0({0.0, 0.0, 50.0});
    glider.Initialise();
    glider.SetMotion({0.0, 0.0, 50.0}, {15.0, 0.0, 5.0}, {}, {0.0, 0.1, 0.0});
    fixedbody winch;
    winch.SetR0({200.0, 0.0, 0.0});
    winch.Initialise();
    rope r;
    SetProperty(r, "NumElements", std::to_string(n));
    SetProperty(r, "TotalLength", "200");
    SetProperty(r, "MinimumLength", "20");
    SetProperty(r, "WinchRadius", "0.1");
    SetProperty(r, "MaxDragForce", "25");
    SetProperty(r, "MaxDragSpeed", "12");
    SetProperty(r, "SlowDownAngle", "60");
    SetProperty(r, "StopAngle", "75");
    r.SetBodies(&glider, &winch);
    r.Initialise();
    r.SetCurrentLength(190.0);
    r.UpdateSegments();
    for (int32_t i = 1; i < n - 1; ++i)
    {
        r.SetElementVelocity(i, {0.1 * i, 0.0, -0.05 * i});
    }
    r.SetSwitchedOn(1.0);
    for (auto _ : state)
    {
        glider.ClearAccumulators();
        r.Compute(0.0);
        benchmark::DoNotOptimize(glider.GetForce());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(rope_Compute)->Arg(20)->Arg(100);
