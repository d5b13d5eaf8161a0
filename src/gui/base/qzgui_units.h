#pragma once
#include "core/strings/qzstring.h"

#include <array>

// The unit tables of the GUI's values: per unit system (0 metric SI, 1 US) and quantity, the unit name shown
// after a value and the factor by which an internal SI value is divided for display (a typed value is
// multiplied by it). Quantity 0 is a plain number; rows 27-30 are unused (no name, factor 0). Built by static
// initialisation and never changed; read on the render thread.
constexpr int kGuiUnitSystems = 2;
constexpr int kGuiUnitQuantities = 31;

extern const std::array<std::array<qzstring, kGuiUnitQuantities>, kGuiUnitSystems> qzgui_UnitNames;
extern const std::array<std::array<double, kGuiUnitQuantities>, kGuiUnitSystems> qzgui_UnitFactors;

// The factor of quantity in unitSystem, and in unitText the text appended to its values: empty, or one blank
// and the unit name. A unit system other than 0 or 1 or a quantity outside 0-30 answers as quantity 0.
double qzgui_GetUnit(int unitSystem, int quantity, qzstring& unitText);
