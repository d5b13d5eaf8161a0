#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output 1 when its two inputs agree within 1e-6, else 0. Owned by its model; the scene's thread.
class graphics_equal : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_equal, qzgraphics, "graphics_equal");

    qztype& GetObjectType() const override;

    double GetOutput() const;

    qzgetinput<double> m_Input0;
    qzgetinput<double> m_Input1;
};
