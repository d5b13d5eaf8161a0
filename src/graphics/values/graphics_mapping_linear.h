#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output = Input × Scaling + Offset, all three read from links (a scale another node sets). Owned by its model; the
// scene's thread.
class graphics_mapping_linear : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_mapping_linear, qzgraphics, "graphics_mapping_linear");

    qztype& GetObjectType() const override;

    double GetOutput() const;

    qzgetinput<double> m_Input;
    qzgetinput<double> m_Scaling;
    qzgetinput<double> m_Offset;
};
