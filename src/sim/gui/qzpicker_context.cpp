#include "sim/gui/qzpicker_context.h"

qzpicker_context& qzpicker_GetContext()
{
    static qzpicker_context context;
    return context;
}
