#include "core/threads/qzmodule.h"
#include "file/qzfile.h"

namespace
{
// Fills the chunk-type registry at start-up, after the timer and before the random generator.
class qzfile_module : public qzmodule
{
public:
    int32_t Init() override { return qzfile::RegisterTypes(); }

    const char* GetName() const override { return "qzfile"; }

    int32_t GetOrder() const override { return 4; }
};

qzfile_module s_Module;
} // namespace
