#include "gui/qzguiupframe.h"

qzguiupframe::qzguiupframe()
{
    ApplySkin();
}
