/*
 * Turns one table of unit names and factors into two lookup tables, indexed by unit system and
 * then by quantity, and answers queries from them. The source table is constant data, while the
 * lookup tables are filled from it by dynamic initialisation at start-up, so static initialisers
 * in other source files can't rely on them being ready. After that a query only reads them, once
 * it has checked both indices.
 */
#include "gui/base/qzgui_units.h"

namespace
{
// A row's position in the table is the quantity number callers pass, so rows can't be reordered on
// their own. A factor is the SI amount of one displayed unit: with 1000 for kW, an internal 2500
// is shown as 2.5. A row left out at the end would still compile, but its name pointers would be
// null and MakeNames reads through them.
struct gui_unit_row
{
    const char* metricName; // Latin-1, so that degree and squared signs widen to their own characters
    double metricFactor;
    const char* usName;
    double usFactor;
};

// The US force and power factors are the rounded ones the values were always shown with (pound-force
// 4.4482216152605 N, horsepower 745.69987 W); knot and revolutions per minute likewise.
// clang-format off
constexpr gui_unit_row kUnitRows[kGuiUnitQuantities] = {
    {"",            1.0,                  "",            1.0},
    {"m",           1.0,                  "in",          0.0254},
    {"kg",          1.0,                  "lb",          0.45359237},
    {"N",           1.0,                  "lbf",         4.448222},
    {"kgm\xB2",     1.0,                  "kgm\xB2",     1.0},
    {"N/m",         1.0,                  "lbf/in",      175.1268503937008},
    {"N/m/s",       1.0,                  "",            1.0},
    {"m\xB2",       1.0,                  "sq in",       0.00064516},
    {"N/rad",       1.0,                  "lbf/rad",     4.448222},
    {"\xB0",        0.017453292519943295, "\xB0",        0.017453292519943295},
    {"kW",          1000.0,               "hp",          745.7},
    {"Nm",          1.0,                  "Nm",          1.0},
    {"m/s",         1.0,                  "kn",          0.51444},
    {"m",           1.0,                  "ft",          0.3048},
    {"km/h",        0.2777777777777778,   "kn",          0.51444},
    {"%",           0.01,                 "%",           0.01},
    {"RPM",         0.10472,              "RPM",         0.10472},
    {"N/rad/s",     1.0,                  "N/rad/s",     1.0},
    {"V",           1.0,                  "V",           1.0},
    {"A",           1.0,                  "A",           1.0},
    {"Ohm",         1.0,                  "Ohm",         1.0},
    {"U/min/V",     0.10472,              "RPM/V",       0.10472},
    {"in",          0.0254,               "in",          0.0254},
    {"in",          0.0127,               "in",          0.0127},
    {"m/s",         1.0,                  "ft/min",      0.00508},
    {"m/s",         1.0,                  "ft/s",        0.3048},
    {"1/\xB0",      57.29577951308232,    "1/\xB0",      57.29577951308232},
    {"",            0.0,                  "",            0.0},
    {"",            0.0,                  "",            0.0},
    {"",            0.0,                  "",            0.0},
    {"",            0.0,                  "",            0.0},
};

// clang-format on

std::array<std::array<qzstring, kGuiUnitQuantities>, kGuiUnitSystems> MakeNames()
{
    std::array<std::array<qzstring, kGuiUnitQuantities>, kGuiUnitSystems> names;
    for (int q = 0; q < kGuiUnitQuantities; ++q)
    {
        // Byte by byte: each Latin-1 byte is its own UTF-16 unit.
        for (const char* c = kUnitRows[q].metricName; *c != '\0'; ++c)
        {
            names[0][q].AppendChar8(*c);
        }
        for (const char* c = kUnitRows[q].usName; *c != '\0'; ++c)
        {
            names[1][q].AppendChar8(*c);
        }
    }
    return names;
}

std::array<std::array<double, kGuiUnitQuantities>, kGuiUnitSystems> MakeFactors()
{
    std::array<std::array<double, kGuiUnitQuantities>, kGuiUnitSystems> factors{};
    for (int q = 0; q < kGuiUnitQuantities; ++q)
    {
        // Index 0 is metric and 1 is US, as in MakeNames; if the two disagreed, a value would be
        // scaled for one system and labelled for the other.
        factors[0][q] = kUnitRows[q].metricFactor;
        factors[1][q] = kUnitRows[q].usFactor;
    }
    return factors;
}
} // namespace

const std::array<std::array<qzstring, kGuiUnitQuantities>, kGuiUnitSystems> qzgui_UnitNames = MakeNames();
const std::array<std::array<double, kGuiUnitQuantities>, kGuiUnitSystems> qzgui_UnitFactors = MakeFactors();

double qzgui_GetUnit(int unitSystem, int quantity, qzstring& unitText)
{
    // Emptied first because the name is appended further down, and because the early return hands
    // the text back as it is here.
    unitText = qzstring();
    // The unit system comes from the settings file: anything else must not read past the tables.
    if (unitSystem < 0 || unitSystem >= kGuiUnitSystems || quantity < 0 || quantity >= kGuiUnitQuantities)
    {
        // The same answer as row 0: no text, and a factor that leaves the value unchanged.
        return 1.0;
    }
    // A quantity without a name gets no blank either. System 1 with quantity 3 gives a blank and
    // lbf, with factor 4.448222.
    const qzstring& name = qzgui_UnitNames[unitSystem][quantity];
    if (name.GetLength() != 0)
    {
        unitText.AppendChar8(' ');
        unitText.Append(name);
    }
    return qzgui_UnitFactors[unitSystem][quantity];
}
