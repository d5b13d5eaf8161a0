#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output = Input0 × Input1. Owned by its model; the scene's thread.
class graphics_product : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_product, qzgraphics, "graphics_product");

    qztype& GetObjectType() const override;

    double GetOutput() const { return m_Input0.Get() * m_Input1.Get(); }

    qzgetinput<double> m_Input0;
    qzgetinput<double> m_Input1;
};
