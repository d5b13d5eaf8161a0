#include "core/qzversion.h"

namespace qzversion
{
const char* GetVersionText()
{
    return QZ_PRODUCT_NAME " 0.1.0";
}
} // namespace qzversion
