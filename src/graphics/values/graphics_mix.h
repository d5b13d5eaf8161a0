#pragma once
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output = Input0 × Weight0 + Input1 × Weight1 + Offset. Owned by its model; the scene's thread.
class graphics_mix : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_mix, qzgraphics, "graphics_mix");

    qztype& GetObjectType() const override;

    double GetOutput() const { return m_Input0.Get() * m_Weight0 + m_Input1.Get() * m_Weight1 + m_Offset; }

    qzgetinput<double> m_Input0;
    qzgetinput<double> m_Input1;
    double m_Weight0 = 1.0;
    double m_Weight1 = 1.0;
    double m_Offset = 0.0;
};
