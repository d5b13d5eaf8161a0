#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/rigidbody.h"
#include "physics/signal/pitot_tube.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace
{
// A gusty wind that, like the scenery's, answers a model from its cache while the cached answer is younger than
// the asker's tolerance, so the benchmark times the sensor and the cache look-up, not the wind field.
class cached_wind : public qzwindinterface
{
public:
    cached_wind() { SetCurrent(this); }

    void GetWind(qzvector3d& out, double time, const qzvector3d& position, uint32_t, int32_t objectID,
                 double timeTolerance) override
    {
        if (objectID != m_Key || std::abs(time - m_Time) >= timeTolerance)
        {
            m_Key = objectID;
            m_Time = time;
            m_Wind = {4.0 + std::sin(0.7 * time + 0.01 * position.x), 1.5 * std::cos(0.3 * time + 0.01 * position.y),
                      0.5 * std::sin(1.1 * time)};
        }
        out = m_Wind;
    }

private:
    int32_t m_Key = -2;
    double m_Time = -1.0;
    qzvector3d m_Wind;
};

void SetAxis(pitot_tube& pitot, const char* key, const qzvector3d& axis)
{
    *static_cast<qzvector3d*>(pitot_tube::GetType().FindProperty(key, 2)->GetAddress(&pitot)) = axis;
}
} // namespace

// Every reading of one model's pitot tube in each sub-step (group 0: h/4 = 0.175 ms), read through input bindings
// as the model's gauges and visual nodes read them; a climbing, turning model in a gusty wind.
static void pitot_tube_ReadAll(benchmark::State& state)
{
    qzatmosphere::FillTables();
    cached_wind wind;
    aircraft air;
    rigidbody body;
    body.SetMass(2.0);
    body.SetR0({0.1, 0.0, 0.05});
    body.Initialise();
    body.SetMotion({30.0, -12.0, 150.0}, {22.0, 3.0, 1.5}, {0.98, 0.02, -0.1, 0.15}, {0.1, 0.2, 0.4});
    pitot_tube pitot;
    pitot.SetName("Pitot");
    pitot.SetAirData(&air);
    pitot.SetBody(&body);
    SetAxis(pitot, "X0", {1.0, 0.0, -0.05});
    SetAxis(pitot, "Y0", {0.0, 1.0, 0.0});
    pitot.Initialise();

    qzgetinput<double> readings[11];
    uint32_t bound = 0;
    for (qzmemberbase* member : pitot_tube::GetType().GetMembers())
    {
        if ((member->GetFlags() & qzmemberbase::kFlagOutput) != 0 && bound < 11)
        {
            member->ConnectInputIfType(&pitot, &readings[bound++], &qztype::Get<double>());
        }
    }
    double t = 0.0;
    for (auto _ : state)
    {
        t += 0.000175;
        pitot.SetStates(t, nullptr);
        for (const qzgetinput<double>& reading : readings)
        {
            benchmark::DoNotOptimize(reading.Get());
        }
    }
    state.counters["readings"] = bound;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bound));
}

BENCHMARK(pitot_tube_ReadAll);
