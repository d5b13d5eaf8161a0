// Controller configuration files: read into an RC controller over a two-axis test device (file
// rc0_00000abc.qzc) with the repairs of a load, then one update of the functions.
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "input/qzcontroller_rc.h"
#include "qzfuzz_input.h"
#include "support/qztest_inputdevice.h"

#include <cstddef>
#include <cstdint>

namespace
{
qztest_inputdevice& Device()
{
    static qztest_inputdevice* device = []
    {
        qztest_inputdevice* made = qztest_inputdevice::Register(0, 0xabc);
        made->AddAxis("1", 0.25).AddAxis("2", -0.5).AddButton("a", true);
        return made;
    }();
    return *device;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("rc0_00000abc.qzc", data, size);
    const std::string folder = path.substr(0, path.size() - 16);
    qzcontroller_rc* controller = qzmemory_Create<qzcontroller_rc>(Device().GetBareInfo());
    controller->Load(qzfuzz_String(folder), qzstring(".qzc"));
    controller->StepDigital(0.02);
    controller->Update();
    qzmemory_Destroy(controller);
    return 0;
}
