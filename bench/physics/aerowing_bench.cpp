/*
 * Times one wing's force computation in a constant breeze, with time advancing by 1 ms a pass
 * while the body's motion is left as set. The wing is described as text, one list per station
 * property, and goes through the same FromText path for each. The wind is installed as the current
 * one before any component is set up and withdrawn at the end. Body and wing are given the same
 * air data object.
 */
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmemberbase.h"
#include "physics/aero/aerowing.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/rigidbody.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The scenery's wind reduced to a constant breeze, so the benchmark times the wing, not the wind field.
class steady_wind : public qzwindinterface
{
public:
    // Time, position and the asker's tolerance are ignored, so the answer is the same for every
    // query.
    void GetWind(qzvector3d& out, double, const qzvector3d&, uint32_t, int32_t, double) override
    {
        out = {2.0, 1.0, 0.0};
    }
};

void SetText(qzuniverse& component, const char* key, const std::string& text)
{
    // The member found is used at once, so the key must name an existing property of the
    // component.
    component.GetObjectType()
        .FindProperty(key, std::strlen(key))
        ->FromText(&component, qzstring::ConstructFromChars(text.size(), text.c_str()));
}

// A tapered, dihedral wing of 16 defining stations: 15 computing stations.
void SetUpWing(aerowing& wing)
{
    std::string y, le, te, z, incidence;
    for (int i = 0; i < 16; ++i)
    {
        // Stations run from -0.75 to 0.75; the chord grows from 0.175 at the tips to 0.245 at the
        // two innermost stations, s = -0.05 and 0.05.
        const double s = -0.75 + 0.1 * i;
        const double chord = 0.25 - 0.1 * std::abs(s);
        y += std::to_string(s) + " ";
        // With a quarter of the chord ahead and three quarters behind, the quarter-chord points of
        // all stations share one x.
        le += std::to_string(0.25 * chord) + " ";
        te += std::to_string(-0.75 * chord) + " ";
        z += std::to_string(0.05 * std::abs(s)) + " ";
        incidence += "0.04 ";
    }
    SetText(wing, "StationY", y);
    SetText(wing, "StationLE", le);
    SetText(wing, "StationTE", te);
    SetText(wing, "StationZ", z);
    SetText(wing, "StationIncidence", incidence);
    // Both flap lists need an entry for each of the 16 stations, in step with each other: the
    // first four carry flap 1, the last four flap 2, and the middle eight none.
    SetText(wing, "StationFlap", "1 1 1 1 0 0 0 0 0 0 0 0 2 2 2 2");
    SetText(wing, "StationFlapFraction", "0.3 0.3 0.3 0.3 0 0 0 0 0 0 0 0 0.3 0.3 0.3 0.3");
}

void aerowing_Compute(benchmark::State& state)
{
    qzatmosphere::FillTables();
    steady_wind wind;
    qzwindinterface::SetCurrent(&wind);
    aircraft air;
    rigidbody body;
    body.SetAirData(&air);
    body.SetR0({0.0, 0.0, 50.0});
    body.Initialise();
    body.SetVelocity({15.0, 0.5, -1.0}, {0.1, 0.2, 0.05});
    aerowing wing;
    wing.SetBody(&body);
    wing.SetAirData(&air);
    SetUpWing(wing);
    wing.Initialise();
    double t = 0.0;
    for (auto _ : state)
    {
        wing.Compute(t);
        t += 0.001;
        benchmark::DoNotOptimize(wing.GetLastForce());
    }
    // Items are computing stations, so the reported rate is per station rather than per wing.
    state.SetItemsProcessed(state.iterations() * wing.GetStationCount());
    // The wind is a local object, so the global pointer to it must be cleared before it goes out
    // of scope.
    qzwindinterface::SetCurrent(nullptr);
}
} // namespace

BENCHMARK(aerowing_Compute);
