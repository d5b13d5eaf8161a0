/*
 * Sets up an arrow that takes its images from one skin shared by all instances and built on the
 * first call of Skin.
 */
#include "sim/gui/qzeasyarrow.h"

#include "gui/base/qzguiskin.h"

qzeasyarrow::qzeasyarrow()
    : qzguiarrow(0)
{
    ApplySkin();
    SetSkinElement(kUp);
    SetSizing(0, 0);
}

const qzguiskin& qzeasyarrow::GetSkin() const
{
    return Skin();
}

const qzguiskin& qzeasyarrow::Skin()
{
    static const qzguiskin skin(
        "qzeasyarrow",
        {"easyarrowleft", "easyarrowright", "easyarrowup", "easyarrowdown", "easyarrowmiddle", "easyarrowcircle"}, 0,
        -1, -1, {}, {}, 0);
    return skin;
}
