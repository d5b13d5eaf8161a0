/*
 * Checks the factors and unit names used to show internal values in one of two unit systems, where
 * system 0 gives km/h and metres, and system 1 knots and feet. The factor table is compared
 * directly with reference constants, and qzgui_GetUnit is then tried with ordinary values, unused
 * rows and indices outside the table.
 */
#include "gui/base/qzgui_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
// Keeps the 16-bit characters, because the degree sign and the superscript two are not ASCII.
std::u16string UnitU16(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}

struct shown_value
{
    double number;
    std::u16string unit;
};

// What a value model shows for an internal value.
shown_value ShowInUnit(int unitSystem, int quantity, double value)
{
    qzstring unit;
    // The factor is the size of one shown unit in internal units, so showing a value means
    // dividing: 10 / (1000 / 3600) = 36 km/h.
    const double factor = qzgui_GetUnit(unitSystem, quantity, unit);
    return {value / factor, UnitU16(unit)};
}
} // namespace

TEST(qzgui_GetUnit, FactorsAgreeWithNistWithinTheTablesRounding)
{
    struct Case
    {
        const char* what;
        int system;
        int quantity;
        double exact; // NIST SP 811
        // Zero demands the exact value; the wider ones admit a rounded table entry, as 745.7
        // against 745.69987 for horsepower.
        double tolerance;
    };

    constexpr double kPi = std::numbers::pi;
    const Case cases[] = {
        {"inch", 1, 1, 0.0254, 0.0},
        {"pound", 1, 2, 0.45359237, 0.0},
        {"pound-force", 1, 3, 4.4482216152605, 5e-7},
        {"pound-force per inch", 1, 5, 4.4482216152605 / 0.0254, 2e-5}, // the rounded pound-force over the inch
        {"square inch", 1, 7, 0.0254 * 0.0254, 1e-18},
        {"degree", 0, 9, kPi / 180.0, 1e-18},
        {"kilowatt", 0, 10, 1000.0, 0.0},
        {"horsepower", 1, 10, 745.69987, 5e-4},
        {"knot", 1, 12, 1852.0 / 3600.0, 5e-6},
        {"foot", 1, 13, 0.3048, 0.0},
        {"kilometre per hour", 0, 14, 1000.0 / 3600.0, 1e-16},
        {"revolution per minute", 0, 16, 2.0 * kPi / 60.0, 5e-6},
        {"half inch", 1, 23, 0.0254 / 2.0, 0.0},
        {"foot per minute", 1, 24, 0.3048 / 60.0, 1e-18},
        {"foot per second", 1, 25, 0.3048, 0.0},
        {"per degree", 0, 26, 180.0 / kPi, 1e-13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(qzgui_UnitFactors[c.system][c.quantity], c.exact, c.tolerance);
    }
    // The rounded values stay exactly as they have always been shown.
    EXPECT_EQ(qzgui_UnitFactors[1][3], 4.448222);
    EXPECT_EQ(qzgui_UnitFactors[1][5], 175.1268503937008);
    EXPECT_EQ(qzgui_UnitFactors[1][10], 745.7);
    EXPECT_EQ(qzgui_UnitFactors[1][12], 0.51444);
    EXPECT_EQ(qzgui_UnitFactors[0][16], 0.10472);
}

TEST(qzgui_GetUnit, ShowsValuesInTheChosenSystem)
{
    struct Case
    {
        const char* what;
        int system;
        int quantity;
        double value;
        double shown;
        std::u16string unit;
    };

    const Case cases[] = {
        {"speed in km/h", 0, 14, 10.0, 36.0, u" km/h"},
        {"speed in knots", 1, 14, 10.0, 19.438, u" kn"},
        {"height in metres", 0, 13, 100.0, 100.0, u" m"},
        {"height in feet", 1, 13, 100.0, 328.084, u" ft"},
        {"damping has no US unit", 1, 6, 3.0, 3.0, u""},
        {"plain number", 0, 0, 2.5, 2.5, u""},
        {"angle in degrees", 0, 9, std::numbers::pi, 180.0, u" \u00B0"},
        {"inertia keeps its squared sign", 1, 4, 1.0, 1.0, u" kgm\u00B2"},
        {"area in square inches", 1, 7, 0.00064516, 1.0, u" sq in"},
        {"speed by one ratio", 0, 21, 0.10472, 1.0, u" U/min/V"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const shown_value shown = ShowInUnit(c.system, c.quantity, c.value);
        // Leaves room for rounded factors: 10 / 0.51444 is about 19.4386, while the row says
        // 19.438.
        EXPECT_NEAR(shown.number, c.shown, 1e-3);
        EXPECT_EQ(shown.unit, c.unit);
    }
}

TEST(qzgui_GetUnit, UnusedRowsHaveNoNameAndFactorZero)
{
    for (int system = 0; system < kGuiUnitSystems; ++system)
    {
        // Quantity 26, per degree, is the last one in use.
        for (int quantity = 27; quantity < kGuiUnitQuantities; ++quantity)
        {
            SCOPED_TRACE(quantity);
            qzstring unit("x");
            // The answer is 0 and not 1, so a caller that divides by it must not ask for these
            // rows.
            EXPECT_EQ(qzgui_GetUnit(system, quantity, unit), 0.0);
            EXPECT_EQ(unit.GetLength(), 0u);
            EXPECT_EQ(qzgui_UnitNames[system][quantity].GetLength(), 0u);
        }
    }
}

TEST(qzgui_GetUnit, OutOfRangeSystemOrQuantityAnswersAsAPlainNumber)
{
    // Tries each index below and above its range and at an extreme of int. The smallest int is
    // written as a subtraction because 2147483648 does not fit a 32-bit int literal.
    const std::pair<int, int> cases[] = {{2, 13}, {-1, 13}, {0, 31}, {1, -1}, {0, 2147483647}, {-2147483647 - 1, 0}};
    for (const auto& [system, quantity] : cases)
    {
        SCOPED_TRACE(std::to_string(system) + "/" + std::to_string(quantity));
        qzstring unit("left over");
        // Dividing by 1 leaves the value as it is, and the cleared text adds no unit, just like
        // quantity 0.
        EXPECT_EQ(qzgui_GetUnit(system, quantity, unit), 1.0);
        EXPECT_EQ(unit.GetLength(), 0u);
    }
}
