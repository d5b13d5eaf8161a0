// Property files in all three forms (text, binary, compressed), read into a class with every member kind.
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qz2file_fixture.h"
#include "qzfuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.qzp", data, size);
    qztest_everything object;
    qz2file loader;
    loader.LoadFile(qzfuzz_Path(path), qztyped_pointer{&qztype::Get<qztest_everything>(), &object});
    return 0;
}
