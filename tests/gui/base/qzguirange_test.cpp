/*
 * Pins down the value model qzguirange for int32_t, float and double: storing a value, reporting
 * changes, deriving step sizes and producing text. SetValue wraps or clamps its input into the
 * limits and reports a real change through OnModelChanged; FormatValue then divides by the
 * divisor, applies decimals, trimming and sign, and appends the unit. Divisor and unit can come
 * from a quantity number combined with a unit system. Registered models sit in a program-wide list
 * that qzgui_ApplyUnitSystem works on and that a model leaves when destroyed. Expected texts are
 * partly literals and partly built with printf.
 */
#include "gui/base/qzguirange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace
{
// Narrows each character to one byte, which is enough for the units used here: the degree sign
// compares as \xb0.
std::string RangeText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(static_cast<char>(text.GetData()[i]));
    }
    return out;
}

// The display rule written out independently: printf's fixed notation, then the trailing zeros and point dropped.
std::string PrintedValue(double shown, int decimals, const char* unit, bool sign)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, shown);
    std::string text = buffer;
    // Without a point nothing is trimmed, so "100" keeps its zeros, while "2.00" is cut to "2."
    // and then to "2".
    if (text.find('.') != std::string::npos)
    {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
        {
            text.pop_back();
        }
    }
    // Zero gets no plus, because the condition asks for a value above zero; a minus is already in
    // the printed text.
    return (sign && shown > 0 ? "+" : "") + text + unit;
}

// Counts what a widget built on the model would hear.
template <class T> class counting_range : public qzguirange<T>
{
public:
    void OnModelChanged() override { ++changes; }

    void RefreshText() override { ++refreshes; }

    int changes = 0;
    int refreshes = 0;
};
} // namespace

// Other tests build on these defaults, for example on the limits 0 and 100 where they set none of
// their own.
TEST(qzguirange, NewModelHoldsZeroInZeroToHundredWithStepsOneAndTen)
{
    qzguirange<int32_t> i;
    qzguirange<float> f;
    EXPECT_EQ(i.GetTypeName(), "qzguirange");
    EXPECT_EQ(i.GetValue(), 0);
    EXPECT_EQ(i.GetMinimum(), 0);
    EXPECT_EQ(i.GetMaximum(), 100);
    EXPECT_EQ(i.GetRange(), 100);
    EXPECT_EQ(i.GetSmallStep(), 1);
    EXPECT_EQ(i.GetBigStep(), 10);
    EXPECT_EQ(i.GetDivisor(), 1);
    EXPECT_EQ(f.GetValue(), 0.0f);
    EXPECT_EQ(f.GetRange(), 100.0f);
    EXPECT_EQ(f.GetSmallStep(), 1.0f);
    EXPECT_EQ(f.GetBigStep(), 10.0f);
    EXPECT_EQ(f.GetDecimals(), 2);
    EXPECT_TRUE(f.GetTrim());
    EXPECT_FALSE(f.GetWrap() || f.GetDisplayWrap() || f.GetSign() || f.HasMarker());
    EXPECT_EQ(f.GetQuantity(), 0);
    EXPECT_EQ(RangeText(f.FormatValue()), "0");
    EXPECT_EQ(RangeText(i.FormatValue()), "0");
}

TEST(qzguirange, SetValueWrapsOrClampsIntoTheRange)
{
    struct Case
    {
        bool wrap;
        float minimum, maximum, in, out;
    };

    // Wrapping shifts by whole widths: 1090 - 3 × 360 = 10, and 190 - 360 = -170. Both ends belong
    // to the range, so 360 stays 360 and isn't folded to 0.
    const Case cases[] = {
        {true, 0, 360, 370, 10},     {true, 0, 360, -10, 350},     {true, 0, 360, 360, 360},  {true, 0, 360, 0, 0},
        {true, 0, 360, 1090, 10},    {true, -180, 180, 190, -170}, {false, 0, 100, 150, 100}, {false, 0, 100, -5, 0},
        {false, 0, 100, 1e30f, 100}, {false, 0, 100, 42, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.wrap ? "wrap " : "clamp ") << c.in);
        qzguirange<float> f;
        f.SetLimits(c.minimum, c.maximum);
        f.SetWrap(c.wrap);
        f.SetValue(c.in);
        EXPECT_FLOAT_EQ(f.GetValue(), c.out);
        qzguirange<int32_t> i;
        i.SetLimits(static_cast<int32_t>(c.minimum), static_cast<int32_t>(c.maximum));
        i.SetWrap(c.wrap);
        // Converting 1e30 to int32_t would be undefined behaviour, so the largest int32_t takes
        // its place; clamping gives 100 for both.
        i.SetValue(c.in > 1e9f ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(c.in));
        EXPECT_EQ(i.GetValue(), static_cast<int32_t>(c.out));
    }
}

TEST(qzguirange, ValuesThatAreNoNumberOrFarOutsideStayInRange)
{
    qzguirange<float> f;
    f.SetLimits(-5.0f, 5.0f);
    // A valid value first, so that the NaN has to move the model to the minimum and can't pass by
    // being ignored.
    f.SetValue(3.0f);
    // NaN compares false with both limits, so plain range comparisons don't catch it. The model
    // has to turn it into the minimum.
    f.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.GetValue(), -5.0f);
    f.SetWrap(true);
    // Infinity has no useful remainder, so even with wrap on it ends at the maximum.
    f.SetValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(f.GetValue(), 5.0f);
    f.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.GetValue(), -5.0f);

    qzguirange<int32_t> i;
    i.SetLimits(-100, 100);
    i.SetWrap(true);
    // At the ends of int32_t the wrap arithmetic itself can overflow: the largest value minus the
    // minimum of -100 no longer fits in 32 bits. The test asks for a result within the limits and
    // leaves open which one.
    i.SetValue(std::numeric_limits<int32_t>::min());
    EXPECT_GE(i.GetValue(), -100);
    EXPECT_LE(i.GetValue(), 100);
    i.SetValue(std::numeric_limits<int32_t>::max());
    EXPECT_GE(i.GetValue(), -100);
    EXPECT_LE(i.GetValue(), 100);
}

TEST(qzguirange, AWrappingModelWithoutRangeClampsInstead)
{
    qzguirange<int32_t> i;
    // With a width of 0 there is nothing to take a remainder by; for integers that would be a
    // division by zero. Clamping leaves 7 as the one possible value.
    i.SetLimits(7, 7);
    i.SetWrap(true);
    i.SetValue(20);
    EXPECT_EQ(i.GetValue(), 7);
    i.SetValue(-20);
    EXPECT_EQ(i.GetValue(), 7);
    qzguirange<float> f;
    f.SetLimits(7.0f, 7.0f);
    f.SetWrap(true);
    f.SetValue(20.0f);
    EXPECT_EQ(f.GetValue(), 7.0f);
    f.SetValue(-20.0f);
    EXPECT_EQ(f.GetValue(), 7.0f);
}

TEST(qzguirange, NotifiesOnlyWhenTheValueChanged)
{
    counting_range<float> f;
    // 0 is already the value of a new model, so this call must stay silent.
    f.SetValue(0.0f);
    EXPECT_EQ(f.changes, 0);
    f.SetValue(5.0f);
    f.SetValue(5.0f);
    EXPECT_EQ(f.changes, 1);
    f.SetValue(500.0f); // clamped to 100: a change
    f.SetValue(700.0f); // clamped to 100 again: none
    EXPECT_EQ(f.changes, 2);
    // Storing a value doesn't call RefreshText; that hook fires for the unit change in the
    // SetDisplayUnit test.
    EXPECT_EQ(f.refreshes, 0);
}

TEST(qzguirange, AutoStepsFollowTheOrderOfMagnitude)
{
    struct Case
    {
        float value, small, big;
    };

    // The rows fit this rule: take |value| times the first setting, go down to the nearest 1, 2 or
    // 5 times a power of ten, but not below the second setting; the big step is ten times that. So
    // 7 gives 5 and 50, -30 gives 20 and 200, and 0 falls back to 0.01 and 0.1.
    const Case floats[] = {{3, 2, 20},       {7, 5, 50},     {1.5f, 1, 10},
                           {0, 0.01f, 0.1f}, {-30, 20, 200}, {0.04f, 0.02f, 0.2f}};
    for (const Case& c : floats)
    {
        SCOPED_TRACE(c.value);
        qzguirange<float> f;
        f.SetLimits(-1000.0f, 1000.0f);
        f.SetAutoStep(1.0f, 0.01f);
        f.SetValue(c.value);
        EXPECT_FLOAT_EQ(f.GetSmallStep(), c.small);
        EXPECT_FLOAT_EQ(f.GetBigStep(), c.big);
    }
    // The integer rows go down to the power of ten itself, without the 2 and 5 in between: 250
    // gives 100, not 200.
    const Case ints[] = {{250, 100, 1000}, {0, 1, 10}, {7, 1, 10}, {-4000, 1000, 10000}};
    for (const Case& c : ints)
    {
        SCOPED_TRACE(c.value);
        qzguirange<int32_t> i;
        i.SetLimits(-10000, 10000);
        i.SetAutoStep(1, 1);
        i.SetValue(static_cast<int32_t>(c.value));
        EXPECT_EQ(i.GetSmallStep(), static_cast<int32_t>(c.small));
        EXPECT_EQ(i.GetBigStep(), static_cast<int32_t>(c.big));
    }
    // Without both settings positive the steps stay as they were.
    qzguirange<float> off;
    off.SetAutoStep(1.0f, 0.0f);
    off.SetValue(70.0f);
    EXPECT_EQ(off.GetSmallStep(), 1.0f);
    EXPECT_EQ(off.GetBigStep(), 10.0f);
}

TEST(qzguirange, SetRangeOrdersLimitsAndDerivesMissingSteps)
{
    qzguirange<float> f;
    // Both settings differ from the defaults, to show that SetRange without decimals and trim
    // arguments puts back 2 and true.
    f.SetDecimals(5);
    f.SetTrim(false);
    f.SetValue(50.0f);
    // The limits come in reversed and are swapped. A step of 0 asks for a derived one, 1/100 and
    // 1/10 of the width: 0.1 and 1 for a width of 10.
    f.SetRange(10.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(f.GetMinimum(), 0.0f);
    EXPECT_EQ(f.GetMaximum(), 10.0f);
    EXPECT_EQ(f.GetRange(), 10.0f);
    EXPECT_FLOAT_EQ(f.GetSmallStep(), 0.1f);
    EXPECT_FLOAT_EQ(f.GetBigStep(), 1.0f);
    EXPECT_EQ(f.GetDecimals(), 2);
    EXPECT_TRUE(f.GetTrim());
    EXPECT_EQ(f.GetValue(), 10.0f); // clamped into the new range

    // A width of 0 would derive steps of 0, which couldn't move a value, so both become 1.
    f.SetRange(5.0f, 5.0f, 0.0f, 0.0f);
    EXPECT_EQ(f.GetSmallStep(), 1.0f);
    EXPECT_EQ(f.GetBigStep(), 1.0f);
    EXPECT_EQ(f.GetValue(), 5.0f);

    f.SetRange(-1.0f, 1.0f, 0.25f, 0.5f);
    EXPECT_EQ(f.GetSmallStep(), 0.25f);
    EXPECT_EQ(f.GetBigStep(), 0.5f);
}

TEST(qzguirange, FormatValueAppliesDivisorDecimalsTrimUnitAndSign)
{
    struct Case
    {
        float value;
        float divisor;
        int decimals;
        const char* unit;
        bool sign;
        bool displayWrap;
        const char* shown;
    };

    const Case cases[] = {
        {1.5f, 1, 2, "", false, false, "1.5"},
        {2, 1, 2, "", false, false, "2"},
        {100, 1, 2, "", false, false, "100"},
        {3, 1, 2, "", true, false, "+3"},
        {-3, 1, 2, "", true, false, "-3"},
        {0, 1, 2, "", true, false, "0"},
        {2500, 1000, 2, " km", false, false, "2.5 km"},
        {-90, 1, 2, "", false, true, "270"},
        {-90, 1, 2, "", false, false, "-90"},
        {0.125f, 1, 3, "", false, false, "0.125"},
        {12.3456f, 1, 0, "", false, false, "12"},
        {1.0f / 3.0f, 1, 9, "", false, false, "0.333333343"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        qzguirange<float> f;
        // SetRange has to come before SetDecimals, because it resets the decimals. The wide limits
        // keep values such as 2500 from being clamped; the display wrap row needs a width of 360
        // instead.
        f.SetRange(c.displayWrap ? -180.0f : -10000.0f, c.displayWrap ? 180.0f : 10000.0f, 0.0f, 0.0f);
        f.SetDecimals(c.decimals);
        f.SetDivisor(c.divisor);
        f.SetUnitText(qzstring::ConstructFromChars(64, c.unit));
        f.SetSign(c.sign);
        f.SetDisplayWrap(c.displayWrap);
        f.SetValue(c.value);
        // Display wrap adds the width to a negative value for the text: -90 + 360 = 270.
        const float x = c.displayWrap && c.value < 0 ? c.value + f.GetRange() : c.value;
        EXPECT_EQ(RangeText(f.FormatValue()), c.shown);
        // The division is done in float and the quotient widened afterwards, which is why a third
        // with 9 decimals reads 0.333333343.
        EXPECT_EQ(RangeText(f.FormatValue()),
                  PrintedValue(static_cast<double>(x / c.divisor), c.decimals, c.unit, c.sign));
    }
    // Without trimming the decimals stay; outside 0-9 decimals the value gets its significant digits.
    qzguirange<float> f;
    f.SetTrim(false);
    f.SetValue(2.0f);
    EXPECT_EQ(RangeText(f.FormatValue()), "2.00");
    f.SetDecimals(-1);
    f.SetValue(0.5f);
    EXPECT_EQ(RangeText(f.FormatValue()), "0.5");

    qzguirange<int32_t> i;
    i.SetLimits(-100000, 100000);
    i.SetDivisor(1000);
    i.SetUnitText(qzstring(" km"));
    // Integer division cuts towards zero, so -2500 / 1000 shows as -2, not as -2.5 or -3.
    i.SetValue(-2500);
    EXPECT_EQ(RangeText(i.FormatValue()), "-2 km");
    // A divisor of 0 leaves the value undivided, and the unit is still appended.
    i.SetDivisor(0);
    EXPECT_EQ(RangeText(i.FormatValue()), "-2500 km");
}

TEST(qzguirange, SetDisplayUnitTakesTheQuantitysRowWithoutEverDividingByZero)
{
    struct Case
    {
        int quantity;
        int system;
        float floatDivisor;
        int32_t intDivisor;
        const char* unit;
    };

    // The integer divisor is the factor cut to a whole number, 745.7 to 745; where that would give
    // 0, as for 0.2777 or 0.51444, it is 1. A pair that yields no unit, such as quantity -1 or
    // system 7, gives divisor 1 and an empty text.
    const Case cases[] = {
        {14, 0, 0.2777777777777778f, 1, " km/h"},
        {14, 1, 0.51444f, 1, " kn"},
        {10, 0, 1000.0f, 1000, " kW"},
        {10, 1, 745.7f, 745, " hp"},
        {9, 0, 0.017453292f, 1, " \xb0"},
        {6, 1, 1.0f, 1, ""},
        {27, 0, 1.0f, 1, ""},
        {30, 1, 1.0f, 1, ""},
        {31, 0, 1.0f, 1, ""},
        {-1, 1, 1.0f, 1, ""},
        {14, 7, 1.0f, 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quantity " << c.quantity << " system " << c.system);
        counting_range<float> f;
        // A leftover text, so that the rows with an empty unit prove that the old one is
        // overwritten.
        f.SetUnitText(qzstring("stale"));
        f.RegisterUnits(c.quantity);
        f.SetDisplayUnit(c.system);
        EXPECT_FLOAT_EQ(f.GetDivisor(), c.floatDivisor);
        EXPECT_EQ(RangeText(f.GetUnitText()), c.unit);
        // The count covers all three calls above, so setting the text and registering add no
        // refresh in this sequence.
        EXPECT_EQ(f.refreshes, 1);
        counting_range<int32_t> i;
        i.RegisterUnits(c.quantity);
        i.SetDisplayUnit(c.system);
        EXPECT_EQ(i.GetDivisor(), c.intDivisor);
        i.SetValue(90);
        // Formatting divides by the integer divisor, so a 0 there would fail at this point, which
        // checking the divisor alone wouldn't show.
        EXPECT_FALSE(i.FormatValue().GetLength() == 0);
    }
}

TEST(qzguirange, RegisteredModelsFollowTheUnitSystemUntilDestroyed)
{
    // Counts are compared with this starting value, since other models in the process may already
    // be registered.
    const uint64_t before = qzgui_GetUnitModelCount();
    auto speed = std::make_unique<qzguirange<float>>();
    qzguirange<float> plain; // shows no quantity: never registered
    speed->RegisterUnits(14);
    speed->RegisterUnits(14); // once only
    EXPECT_EQ(qzgui_GetUnitModelCount(), before + 1);
    speed->SetValue(10.0f);
    // The stored value stays 10 and the text follows the system: 10 / 0.27778 = 36, then 10 /
    // 0.51444 = 19.438, shown with two decimals as 19.44.
    qzgui_ApplyUnitSystem(0);
    EXPECT_EQ(RangeText(speed->FormatValue()), "36 km/h");
    qzgui_ApplyUnitSystem(1);
    EXPECT_EQ(RangeText(speed->FormatValue()), "19.44 kn");
    EXPECT_EQ(plain.GetDivisor(), 1.0f);
    speed.reset();
    EXPECT_EQ(qzgui_GetUnitModelCount(), before);
    qzgui_ApplyUnitSystem(0); // nothing left that points at the destroyed model
}

namespace
{
// The trim rule written out: fixed notation only, since an exponent's zeros are digits.
std::string Trimmed(std::string text)
{
    if (text.find('.') != std::string::npos && text.find('e') == std::string::npos)
    {
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
        {
            text.pop_back();
        }
    }
    return text;
}
} // namespace

TEST(qzguirange, Float64EdgeCases)
{
    struct wrap_case
    {
        double minimum, maximum, in, out;
    };

    const wrap_case wraps[] = {{0, 360, 370, 10}, {0, 360, -10, 350}, {0, 360, 360, 360}, {-180, 180, 190, -170}};
    for (const wrap_case& c : wraps)
    {
        SCOPED_TRACE(c.in);
        qzguirange<double> d;
        d.SetRange(c.minimum, c.maximum, 0, 0);
        d.SetWrap(true);
        d.SetValue(c.in);
        EXPECT_DOUBLE_EQ(d.GetValue(), c.out);
    }

    struct text_case
    {
        const char* name;
        double minimum, maximum, value, divisor;
        const char* unit;
        bool trim, sign, displayWrap;
        const char* shown;
    };

    const text_case texts[] = {
        {"wrap display", -180, 180, -90, 1, "", true, false, true, "270"},
        {"percent", 0, 1, 0.5, 0.01, "%", true, false, false, "50%"},
        {"trim 1.5", -10, 10, 1.5, 1, "", true, false, false, "1.5"},
        {"trim 2", -10, 10, 2, 1, "", true, false, false, "2"},
        {"trim 0", -10, 10, 0, 1, "", true, false, false, "0"},
        {"no trim", -10, 10, 2, 1, "", false, false, false, "2.00"},
        {"plus 3", -10, 10, 3, 1, "", true, true, false, "+3"},
        {"plus 0", -10, 10, 0, 1, "", true, true, false, "0"},
        {"plus -3", -10, 10, -3, 1, "", true, true, false, "-3"},
        {"divisor 0", -10, 10, 2.5, 0, " m", true, false, false, "2.5 m"},
    };
    for (const text_case& c : texts)
    {
        SCOPED_TRACE(c.name);
        qzguirange<double> d;
        d.SetRange(c.minimum, c.maximum, 0, 0, 2, c.trim);
        // This form sets unit and divisor together. The divisor also serves as a scale: 0.5 / 0.01
        // = 50 shows a fraction as a percentage, and a divisor of 0 shows 2.5 unchanged.
        d.SetUnitText(qzstring::ConstructFromChars(64, c.unit), c.divisor);
        d.SetSign(c.sign);
        d.SetDisplayWrap(c.displayWrap);
        d.SetValue(c.value);
        EXPECT_EQ(RangeText(d.FormatValue()), c.shown);
        EXPECT_EQ(RangeText(d.FormatValue(false)) + c.unit, c.shown); // the unit comes last, sign or not
    }
    // Trimming leaves an exponent's zeros alone.
    qzguirange<double> tiny;
    // The limits lie beyond 1e20, so nothing is clamped. Decimals of -1 select significant digits,
    // and that is how an exponent gets into the text; stripping zeros there would turn "2.5e+20"
    // into "2.5e+2".
    tiny.SetRange(-1e30, 1e30, 0, 0);
    tiny.SetDecimals(-1);
    const std::pair<double, const char*> exponents[] = {{1.5e-10, "1.5e-10"}, {2.5e20, "2.5e+20"}, {1e20, "1e+20"}};
    for (const auto& [value, shown] : exponents)
    {
        tiny.SetValue(value);
        EXPECT_EQ(RangeText(tiny.FormatValue()), shown);
    }

    struct step_case
    {
        double value, small, big;
    };

    // A first setting of 0.1 aims at a tenth of the value: 350 gives 35 and goes down to 20, 0.3
    // gives 0.03 and goes down to 0.02. For 0 the second setting, 0.01, applies.
    const step_case steps[] = {{350, 20, 200}, {120, 10, 100}, {0.3, 0.02, 0.2}, {0, 0.01, 0.1}};
    for (const step_case& c : steps)
    {
        SCOPED_TRACE(c.value);
        qzguirange<double> d;
        d.SetRange(-1000, 1000, 0, 0);
        d.SetAutoStep(0.1, 0.01);
        d.SetValue(c.value);
        EXPECT_DOUBLE_EQ(d.GetSmallStep(), c.small);
        EXPECT_DOUBLE_EQ(d.GetBigStep(), c.big);
    }

    qzguirange<double> d;
    // Swapped to 1 and 5, the width is 4 and the derived steps are 0.04 and 0.4. The initial value
    // 0 lies below the new minimum and moves up to 1.
    d.SetRange(5, 1, 0, 0, 2, true);
    EXPECT_EQ(d.GetMinimum(), 1.0);
    EXPECT_EQ(d.GetMaximum(), 5.0);
    EXPECT_DOUBLE_EQ(d.GetSmallStep(), 0.04);
    EXPECT_DOUBLE_EQ(d.GetBigStep(), 0.4);
    EXPECT_EQ(d.GetDecimals(), 2);
    EXPECT_TRUE(d.GetTrim());
    EXPECT_EQ(d.GetValue(), 1.0);
    d.SetRange(0, 10, 0, 0, 4, false);
    EXPECT_EQ(d.GetDecimals(), 4);
    EXPECT_FALSE(d.GetTrim());
}

TEST(qzguirange, Float64FormatValueMatchesPrintfAndTheTrimRule)
{
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 12);
    qzguirange<double> d;
    // The generated magnitudes stay below 1e12, well inside these limits, so no value is clamped
    // and the text can be compared with value itself.
    d.SetRange(-1e15, 1e15, 0, 0);
    for (int i = 0; i < 10000; ++i)
    {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        const int decimals = i % 12 - 1; // -1 to 10
        d.SetDecimals(decimals);
        d.SetTrim(i % 2 == 0);
        d.SetValue(value);
        char buffer[512];
        // For -1 and 10 decimals the model is expected to fall back to 15 significant digits.
        if (decimals < 0 || decimals > 9)
        {
            std::snprintf(buffer, sizeof(buffer), "%.15g", value);
        }
        else
        {
            std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
        }
        // A negative zero from printf is kept: -0.001 with one decimal prints as "-0.0" and trims
        // to "-0", and the model must show the same.
        const std::string expected = d.GetTrim() ? Trimmed(buffer) : std::string(buffer);
        // ASSERT stops at the first mismatch, which keeps one broken rule from producing thousands
        // of failures.
        ASSERT_EQ(RangeText(d.FormatValue()), expected) << value << " decimals " << decimals;
    }
}

TEST(qzguirange, Float64BadValuesAndRanges)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    counting_range<double> d;
    d.SetRange(-5, 5, 0, 0);
    d.SetValue(3);
    d.SetValue(kNaN);
    EXPECT_EQ(d.GetValue(), -5.0);
    d.SetValue(kInf);
    EXPECT_EQ(d.GetValue(), 5.0);
    d.SetValue(-kInf);
    EXPECT_EQ(d.GetValue(), -5.0);
    d.SetWrap(true);
    d.SetValue(kInf);
    EXPECT_EQ(d.GetValue(), 5.0);
    d.SetValue(kNaN);
    EXPECT_EQ(d.GetValue(), -5.0);
    // A zero-width range with wrap holds its one value instead of dividing by zero.
    d.SetRange(7, 7, 0, 0);
    d.SetValue(20);
    EXPECT_EQ(d.GetValue(), 7.0);
    d.SetValue(-20);
    EXPECT_EQ(d.GetValue(), 7.0);
    // The adaptive steps never take the logarithm of 0.
    d.SetRange(-1, 1, 0, 0);
    d.SetAutoStep(0.1, 0.01);
    // The last SetRange pulled the value from 7 to 1, so storing 0 is a real change. With no
    // magnitude to work from, the small step is the second setting.
    d.SetValue(0);
    EXPECT_EQ(d.GetSmallStep(), 0.01);
    // A divisor that is not a number shows the value itself.
    d.SetUnitText(qzstring(), kNaN);
    d.SetValue(0.5);
    EXPECT_EQ(RangeText(d.FormatValue()), "0.5");
}

TEST(qzguirange, Float64UnitsAndCaptions)
{
    const uint64_t before = qzgui_GetUnitModelCount();
    {
        // The inner block ends the model's life before the final count, which must then be back at
        // its starting value.
        qzguirange<double> speed;
        speed.SetRange(0, 1000, 0, 0);
        speed.SetUnitKind(14);
        EXPECT_EQ(speed.GetQuantity(), 14);
        EXPECT_EQ(qzgui_GetUnitModelCount(), before + 1);
        speed.SetValue(10);
        qzgui_ApplyUnitSystem(0);
        EXPECT_EQ(RangeText(speed.FormatValue()), "36 km/h");
        EXPECT_EQ(RangeText(speed.FormatValue(false)), "36");
        // The caption drops the leading space of " km/h" and puts the rest in brackets. An empty
        // unit still gives the brackets, and "%" has no space to drop.
        EXPECT_EQ(RangeText(speed.GetUnitCaption()), "(km/h)");
        // Switches this one model, where qzgui_ApplyUnitSystem addresses the registered models
        // together.
        speed.SetUnitSystem(1);
        EXPECT_EQ(RangeText(speed.FormatValue()), "19.44 kn");
        EXPECT_EQ(RangeText(speed.GetUnitCaption()), "(kn)");
        speed.SetUnitText(qzstring(), 1.0);
        EXPECT_EQ(RangeText(speed.GetUnitCaption()), "()");
        speed.SetUnitText(qzstring("%"), 0.01);
        EXPECT_EQ(RangeText(speed.GetUnitCaption()), "(%)");
    }
    EXPECT_EQ(qzgui_GetUnitModelCount(), before);

    // The US factors against NIST SP 811, each within the precision the table writes it with.
    struct factor_case
    {
        int kind;
        double nist;
    };

    const factor_case factors[] = {
        {1, 0.0254},          // inch
        {2, 0.45359237},      // pound
        {3, 4.4482216152605}, // pound-force
        {10, 745.69987158},   // horsepower
        {12, 1852.0 / 3600},  // knot
        {13, 0.3048},         // foot
        {24, 0.00508},        // foot per minute
    };
    for (const factor_case& c : factors)
    {
        SCOPED_TRACE(c.kind);
        qzguirange<double> d;
        d.SetUnitKind(c.kind);
        d.SetUnitSystem(1);
        // The tolerance is relative, 1e-5 of the factor. A knot written as 0.51444 is about 4.4e-6
        // away from 1852/3600, just inside the 5.1e-6 allowed, so rounding a factor further can
        // fail here.
        EXPECT_NEAR(d.GetDivisor(), c.nist, c.nist * 1e-5);
    }
}
