#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output the value of the input that InputSelect picks (rounded half up, counted from 0); 0 when it picks none.
// Owned by its model; the scene's thread.
class graphics_multiplexer : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_multiplexer, qzgraphics, "graphics_multiplexer");

    qztype& GetObjectType() const override;

    double GetOutput() const;

    qzlist<qzgetinput<double>> m_Inputs; // one per item of the definition's text, numbers or node outputs
    qzgetinput<double> m_InputSelect;
};
