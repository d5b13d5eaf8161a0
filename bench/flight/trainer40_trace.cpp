#include "flight/qzflight_harness.h"

#include <cstdio>
#include <string>

// Prints every continuous state of the sample trainer, in hexadecimal floating point, after four scripted flights:
// level flight, a turn on all three controls, a power-off pull-up and a full-throttle take-off. Speed work on the
// physics runs it before and after a change and compares the outputs with diff: equal text means bit-identical
// states.
namespace
{
void Print(const char* name, qzflight_harness& flight)
{
    const std::vector<double> states = flight.States();
    std::printf("# %s: %zu states at t = %a\n", name, states.size(), flight.GetTime());
    for (size_t i = 0; i < states.size(); ++i)
    {
        std::printf("%zu %a\n", i, states[i]);
    }
}
} // namespace

int main()
{
    qzflight_harness flight;
    if (!flight.Load(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40", "trainer40"))
    {
        std::fprintf(stderr, "the trainer did not load\n");
        return 1;
    }
    flight.Place({0.0, 0.0, 100.0}, 0.02, 16.0);
    flight.controller.Set("Throttle", -0.2f);
    flight.Fly(3.0);
    Print("level flight 3 s", flight);

    flight.controller.Set("Throttle", 0.6f);
    flight.controller.Set("Aileron", 0.4f);
    flight.controller.Set("Elevator", -0.3f);
    flight.controller.Set("Rudder", 0.5f);
    flight.Fly(7.0);
    Print("turn 7 s", flight);

    flight.controller.Set("Throttle", -1.0f);
    flight.controller.Set("Aileron", 0.0f);
    flight.controller.Set("Rudder", 0.0f);
    flight.controller.Set("Elevator", 0.9f);
    flight.Fly(5.0);
    Print("power off, elevator 0.9, 5 s", flight);

    flight.Place({0.0, 0.0, 0.24}, 0.0, 0.0);
    flight.controller.Set("Elevator", 0.0f);
    flight.controller.Set("Throttle", -1.0f);
    flight.Fly(1.0);
    flight.controller.Set("Throttle", 1.0f);
    flight.Fly(8.0);
    Print("take-off 8 s", flight);
    return 0;
}
