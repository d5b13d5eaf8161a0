// Model definitions (.qzd): read, linked, initialised, completed with the body composites and stepped for a
// few sub-steps, as a damaged file would meet the loader and the first frames of flight.
#include "physics/model/qzmodel_run_testing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qzmodel_testrun run(std::string_view(reinterpret_cast<const char*>(data), size));
    run.Step(0.002, 5);
    return 0;
}
