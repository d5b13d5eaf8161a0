#include "core/qzversion.h"

namespace qzversion
{
const char* GetVersionText()
{
    return "rcsim 0.1.0";
}
} // namespace qzversion
