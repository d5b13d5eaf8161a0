#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector2d.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// A piecewise-linear table: Output interpolates Map's (x, y) pairs, taken in the order given, at Input. Owned by its
// model; the scene's thread.
class graphics_mapping : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_mapping, qzgraphics, "graphics_mapping");

    qztype& GetObjectType() const override;

    double GetOutput() const;
    // The table at v: an empty table gives 0, a one-pair table its y; the first interval x[i] ≤ v < x[i+1] wins.
    static double Lookup(const qzlist<qzvector2d>& map, double v);

    qzgetinput<double> m_Input;
    qzlist<qzvector2d> m_Map; // (x, y)
};
