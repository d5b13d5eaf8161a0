/*
 * Gives a tree's connecting line its look by applying the node-line skin.
 */
#include "gui/widgets/qzguinodeline.h"

#include "gui/base/qzguiskin.h"

qzguinodeline::qzguinodeline()
{
    ApplySkin();
}

qzguinodeline::~qzguinodeline() = default;

const qzguiskin& qzguinodeline::GetSkin() const
{
    return qzguiskin_NodeLine();
}
