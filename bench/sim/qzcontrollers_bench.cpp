#include "core/memory/qzmemory.h"
#include "input/qzcontroller_rc.h"
#include "sim/qzcontrollers.h"
#include "system/qzsysinputdevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A device with every channel a controller takes: 100 moving axes, then 28 buttons.
class fullstick final : public qzsysinputdevice
{
public:
    fullstick(int32_t kind, uint64_t id)
        : qzsysinputdevice(kind, id, "Full stick")
    {
        for (int i = 0; i < qzcontroller_rc::kChannels; ++i)
        {
            const std::string name = (i < 100 ? "Axis " : "Button ") + std::to_string(i);
            if (i < 100)
            {
                m_Info.axes.PushBack(qzsysinputdevice_MakeAxis(name.c_str(), name.c_str(), 0));
            }
            else
            {
                m_Info.buttons.PushBack(qzsysinputdevice_MakeButton(name.c_str(), name.c_str(), 0, 0));
            }
        }
    }

    // Axes sweep and buttons flip, so switch edges and digital steps have work every frame.
    int32_t Update(qzsysinputdevice_info& info) override
    {
        ++m_Frame;
        for (uint64_t a = 0; a < m_Info.axes.GetCount(); ++a)
        {
            m_Info.axes[a].value = double((m_Frame + a) % 200) / 100.0 - 1.0;
        }
        for (uint64_t b = 0; b < m_Info.buttons.GetCount(); ++b)
        {
            m_Info.buttons[b].pressed = ((m_Frame + b) / 30) % 2;
        }
        info.axes = m_Info.axes;
        info.buttons = m_Info.buttons;
        return 1;
    }

private:
    uint64_t m_Frame = 0;
};

// The per-frame step of four full device controllers (one of each device kind) and the keyboard/mouse one.
void qzcontrollers_Update(benchmark::State& state)
{
    for (int32_t kind = 0; kind < 4; ++kind)
    {
        qzsysinputdevice::RegisterDevice(qzmemory_Create<fullstick>(kind, 0xbe00 + uint64_t(kind)));
    }
    qzcontrollers_rebuild();
    for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
    {
        qzcontrollers_GetAt(i)->SetStandardCalibration();
    }
    for (auto _ : state)
    {
        qzcontrollers_update(1.0 / 60.0, 0.0);
        benchmark::DoNotOptimize(qzcontrollers_GetAt(0)->GetFunctionValueAt(6));
    }
    state.SetItemsProcessed(state.iterations());
    qzcontrollers_destroy_all();
    qzsysinputdevice::DeleteDevices();
}

BENCHMARK(qzcontrollers_Update);
} // namespace
