#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector2d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzsound.h"

// A sound signal block that maps its input through a piecewise-linear curve of (x, y) points in rising x, read
// on demand. Owned by its model; render thread.
class soundmapping : public qzsound
{
public:
    QZ_DECLARE_TYPE(soundmapping, qzsound, "soundmapping");

    qztype& GetObjectType() const override;

    double GetOutput() const;

    qzlist<qzvector2d>& GetMap() { return m_Map; }

private:
    qzgetinput<double> m_Input;
    qzlist<qzvector2d> m_Map;
};
