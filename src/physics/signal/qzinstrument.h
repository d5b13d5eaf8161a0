#pragma once
#include "core/qzvector3d.h"

class qzuniverse;

// What the instrument and sensor components share: the wind they sample, the world axes of their model's air
// data and the warning of an instrument left without its body. Compute thread, like the components.

// The wind at position and time as the component's model asks for it (flags 0, keyed by the model's air-data
// object, reusable for 1 ms); zero without a wind service.
qzvector3d qzinstrument_GetWind(const qzuniverse& component, double time, const qzvector3d& position);

// The world's horizontal axes as the model's air data holds them; x̂ and ŷ without air data.
qzvector3d qzinstrument_GetAxisX(const qzuniverse& component);
qzvector3d qzinstrument_GetAxisY(const qzuniverse& component);

// axis made unit in place; an axis of no usable length (zero or not finite) becomes fallback and answers false.
bool qzinstrument_NormaliseAxis(qzvector3d& axis, const qzvector3d& fallback);

// One warning, module the class name: "WARNING: <class> '<Name>' has no Body; <consequence>".
void qzinstrument_WarnNoBody(const qzuniverse& component, const char* consequence);
