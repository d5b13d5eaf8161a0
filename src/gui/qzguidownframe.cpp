#include "gui/qzguidownframe.h"

qzguidownframe::qzguidownframe()
{
    ApplySkin();
}
