/*
 * Times a controller with 78 configured functions in two ways: a StepDigital and Update pair per
 * iteration, and lookups of function values by name hash. Both benchmarks get their controller
 * from MakeController, which first registers a device with fixed axis and button states, and both
 * destroy the controller before they delete the registered devices.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "input/qzcontroller_rc.h"
#include "system/qzsysinputdevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A registry device with 100 axes and 28 buttons: the most channels a controller handles.
class benchdevice : public qzsysinputdevice
{
public:
    benchdevice()
        : qzsysinputdevice(2, 0xbe4c, "Bench")
    {
        for (int i = 0; i < 100; ++i)
        {
            const std::string name = "Axis " + std::to_string(i);
            // Dividing by 100.0 keeps the fraction: axis 0 gets -0.5, axis 75 gets 0.25 and axis
            // 99 gets 0.49.
            m_Info.axes.PushBack(qzsysinputdevice_MakeAxis(name.c_str(), name.c_str(), 0))->value = i / 100.0 - 0.5;
        }
        for (int i = 0; i < 28; ++i)
        {
            const std::string name = "Button " + std::to_string(i + 1);
            m_Info.buttons.PushBack(qzsysinputdevice_MakeButton(name.c_str(), name.c_str(), 0, 0))->pressed = i % 2;
        }
    }

    int32_t Update(qzsysinputdevice_info& info) override
    {
        info.axes = m_Info.axes;
        info.buttons = m_Info.buttons;
        return 1;
    }
};

// A calibrated controller whose every function follows a channel, keys or buttons.
qzcontroller_rc* MakeController()
{
    benchdevice* device = qzmemory_Create<benchdevice>();
    qzsysinputdevice::RegisterDevice(device);
    qzsysinputdevice_info info;
    // Kind and id repeat the pair that benchdevice passes to its base, so keep the two places in
    // step.
    info.kind = 2;
    info.id = 0xbe4c;
    qzcontroller_rc* c = qzmemory_Create<qzcontroller_rc>(info);
    c->SetStandardCalibration();
    for (int32_t f = 0; f < 78; ++f)
    {
        qzconfiginfo_rc* slot = c->GetCurrentSlotForEdit(f);
        // The remainders spread the settings over the functions: f = 30 gets channel mode 4,
        // digital mode 0, key 'E' and button 102.
        slot->output_channel_mode = f % 3 == 0 ? 4 : (f % 3 == 1 ? 1 : 2);
        slot->output_map = f;
        slot->digital_mode = f % 6;
        slot->key2 = 'A' + f % 26;
        slot->button2 = 100 + f % 28;
        c->SetCurrentExpo(0, f, 0.3f);
    }
    return c;
}

void qzcontroller_rc_StepDigitalAndUpdate(benchmark::State& state)
{
    qzcontroller_rc* c = MakeController();
    for (auto _ : state)
    {
        c->StepDigital(1.0 / 60.0);
        c->Update();
        benchmark::DoNotOptimize(c->GetFunctionValueAt(6));
    }
    state.SetItemsProcessed(state.iterations());
    qzmemory_Destroy(c);
    qzsysinputdevice::DeleteDevices();
}

BENCHMARK(qzcontroller_rc_StepDigitalAndUpdate);

void qzcontroller_rc_GetFunctionValue(benchmark::State& state)
{
    qzcontroller_rc* c = MakeController();
    // One update before the loop is enough, since the timed part only reads values.
    c->Update();
    const uint64_t hashes[] = {qzstringhash("Throttle"), qzstringhash("Elevator"),  qzstringhash("Rudder"),
                               qzstringhash("Aileron"),  qzstringhash("Dual-Rate"), qzstringhash("AUX-D(2-way)")};
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < 10000; ++i)
        {
            sum += c->GetFunctionValue(hashes[i % 6]);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counting 10000 items per iteration makes the reported rate one of single lookups.
    state.SetItemsProcessed(state.iterations() * 10000);
    qzmemory_Destroy(c);
    qzsysinputdevice::DeleteDevices();
}

BENCHMARK(qzcontroller_rc_GetFunctionValue);
} // namespace
