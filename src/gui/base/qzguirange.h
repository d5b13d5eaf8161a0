#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>
#include <string_view>

// What the GUI base's list of unit-following models holds: any value model, whatever its number type.
class qzguirangebase
{
public:
    qzguirangebase() = default;
    qzguirangebase(const qzguirangebase&) = delete;
    qzguirangebase& operator=(const qzguirangebase&) = delete;
    virtual ~qzguirangebase();

    // The divisor and unit text of the model's quantity in a unit system (0 metric SI, 1 US), then a refresh.
    virtual void SetDisplayUnit(int unitSystem) = 0;

    virtual std::string_view GetTypeName() const { return "qzguirange"; }

    int32_t GetQuantity() const { return m_Quantity; }

    // Shows the quantity (a row of the unit tables) and joins the unit-following list, which the model leaves when
    // destroyed; the simulator hands the list the user's unit system.
    void RegisterUnits(int32_t quantity);

    // The names the windows of the flight GUI call these two by: the unit kind is the quantity's row.
    void SetUnitKind(int32_t kind) { RegisterUnits(kind); }

    void SetUnitSystem(int unitSystem) { SetDisplayUnit(unitSystem); }

protected:
    int32_t m_Quantity = 0;

private:
    bool m_Registered = false;
};

// The value model of the numeric widgets: a value kept inside minimum..maximum by clamping or wrapping, its small
// and big steps (optionally derived from the value), and its display text through a divisor, decimals, trimming,
// a unit text and a sign. Instantiated for int32, float and double; a derived widget hears each change through
// OnModelChanged and redraws its text in RefreshText. Owned by its widget; render thread only.
template <class T> class qzguirange : public qzguirangebase
{
public:
    qzguirange();
    ~qzguirange() override;

    // Divisor: the factor of the quantity's row (an integer model truncates it, at least 1; a row without a factor
    // keeps 1); unit text: empty or one blank and the unit name.
    void SetDisplayUnit(int unitSystem) override;

    // The change notification, run when SetValue changed the value; the plain model has none.
    virtual void OnModelChanged() {}

    // The display refresh after the unit changed; the plain model has no display.
    virtual void RefreshText() {}

    // Stores v wrapped or clamped into the range (a float that is not a number becomes the minimum), notifies a
    // change, and re-derives the steps when auto steps are on. A model whose range is 0 clamps even with wrap on.
    void SetValue(T v);

    // Limits from a and b in either order, steps (0 takes 1 % and 10 % of the range, 1 when that is 0), decimals
    // (2 unless given) and trim (on unless given), then the value again.
    void SetRange(T a, T b, T smallStep, T bigStep) { SetRange(a, b, smallStep, bigStep, 2, true); }

    void SetRange(T a, T b, T smallStep, T bigStep, int32_t decimals, bool trim);
    // The display text: value over divisor, decimals (outside 0-9: 15 significant digits), trim, display wrap, the
    // unit text when asked for and sign as set. A divisor of 0 or not a number shows the value itself.
    qzstring FormatValue(bool withUnit = true) const;
    // With the auto-step settings both positive, the steps follow the value's order of magnitude; else nothing.
    void UpdateSteps();
    // The unit text and divisor together (a typed value is multiplied by the divisor), then the display refresh.
    void SetUnitText(const qzstring& text, T divisor);
    // "(" + the unit text without its leading blank + ")": a table column's caption; "()" without a unit.
    qzstring GetUnitCaption() const;

    T GetValue() const { return m_Value; }

    T GetRange() const { return m_Range; }

    T GetMinimum() const { return m_Minimum; }

    T GetMaximum() const { return m_Maximum; }

    // Minimum, maximum and range written directly, as owners of an integer model do; set the value again after.
    void SetLimits(T minimum, T maximum) { m_Minimum = minimum, m_Maximum = maximum, m_Range = maximum - minimum; }

    T GetSmallStep() const { return m_SmallStep; }

    T GetBigStep() const { return m_BigStep; }

    void SetSteps(T smallStep, T bigStep) { m_SmallStep = smallStep, m_BigStep = bigStep; }

    T GetMarker() const { return m_Marker; }

    bool HasMarker() const { return m_HasMarker != 0; }

    void SetMarker(T marker) { m_Marker = marker, m_HasMarker = 1; }

    T GetReference() const { return m_Reference; }

    void SetReference(T reference) { m_Reference = reference; }

    int32_t GetDecimals() const { return m_Decimals; }

    void SetDecimals(int32_t decimals) { m_Decimals = decimals; }

    bool GetTrim() const { return m_Trim != 0; }

    void SetTrim(bool trim) { m_Trim = trim ? 1 : 0; }

    bool GetDisplayWrap() const { return m_DisplayWrap != 0; }

    void SetDisplayWrap(bool wrap) { m_DisplayWrap = wrap ? 1 : 0; }

    bool GetWrap() const { return m_Wrap != 0; }

    void SetWrap(bool wrap) { m_Wrap = wrap ? 1 : 0; }

    bool GetSign() const { return m_Sign != 0; }

    void SetSign(bool sign) { m_Sign = sign ? 1 : 0; }

    const qzstring& GetUnitText() const { return m_UnitText; }

    void SetUnitText(const qzstring& text) { m_UnitText = text; }

    T GetDivisor() const { return m_Divisor; }

    void SetDivisor(T divisor) { m_Divisor = divisor; }

    // The divisor the display and typed text use: 1 in place of 0 or a divisor that is not a number.
    T GetEffectiveDivisor() const;

    const qzstring& GetLabel() const { return m_Label; }

    void SetLabel(const qzstring& label) { m_Label = label; }

    T GetAutoStepFactor() const { return m_AutoStepFactor; }

    T GetMinimumAutoStep() const { return m_MinimumAutoStep; }

    // Steps follow the value's order of magnitude while both are positive.
    void SetAutoStep(T factor, T minimum) { m_AutoStepFactor = factor, m_MinimumAutoStep = minimum; }

private:
    void DeriveSteps();

    T m_Value = 0;
    T m_Range = 100;
    T m_Minimum = 0;
    T m_Maximum = 100;
    T m_Marker = 0;
    T m_SmallStep = 1;
    T m_BigStep = 10;
    T m_Reference = 0; // a value bar's reference line
    int32_t m_HasMarker = 0;
    int32_t m_Decimals = 2;
    int32_t m_Trim = 1;
    uint8_t m_DisplayWrap = 0;
    uint8_t m_Wrap = 0;
    uint8_t m_Sign = 0;
    qzstring m_UnitText;
    T m_Divisor = 1;
    qzstring m_Label;
    T m_AutoStepFactor = 0;
    T m_MinimumAutoStep = 0;
};

extern template class qzguirange<int32_t>;
extern template class qzguirange<float>;
extern template class qzguirange<double>;

// Gives every registered unit-following model the unit system (0 metric SI, 1 US).
void qzgui_ApplyUnitSystem(int unitSystem);
// How many models are registered (tests).
uint64_t qzgui_GetUnitModelCount();
