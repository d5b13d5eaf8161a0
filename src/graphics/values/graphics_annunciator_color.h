#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// A warning lamp: InputColor × Input, or InputColor at full while InputTest is above 0.5 (the lamp test). Owned by
// its model; the scene's thread.
class graphics_annunciator_color : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_annunciator_color, qzgraphics, "graphics_annunciator_color");

    qztype& GetObjectType() const override;

    qzvector3d GetOutput() const;

    qzgetinput<qzvector3d> m_InputColor;
    qzgetinput<double> m_Input;
    qzgetinput<double> m_InputTest;
};
