#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output = Color × Input per component (red, green, blue): a lamp or a lit panel dimmed by a value. Owned by its
// model; the scene's thread.
class graphics_color : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_color, qzgraphics, "graphics_color");

    qztype& GetObjectType() const override;

    qzvector3d GetOutput() const;

    qzgetinput<double> m_Input;
    qzvector3d m_Color;
};
