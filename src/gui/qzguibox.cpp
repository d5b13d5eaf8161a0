#include "gui/qzguibox.h"

qzguibox::qzguibox()
{
    ApplySkin();
}
