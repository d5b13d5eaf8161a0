/*
 * Applies the node line's own skin as soon as the item is constructed.
 */
#include "gui/qzguinodeline.h"

#include "gui/qzguiskin.h"

qzguinodeline::qzguinodeline()
{
    ApplySkin();
}

qzguinodeline::~qzguinodeline() = default;

const qzguiskin& qzguinodeline::GetSkin() const
{
    return qzguiskin_NodeLine();
}
