#include "gui/qzguirange.h"

#include "core/qztextform.h"
#include "gui/qzgui_units.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{
// Never destroyed, so that a model that outlives static destruction can still leave it.
std::vector<qzguirangebase*>& UnitModels()
{
    static auto* models = new std::vector<qzguirangebase*>;
    return *models;
}

// Removes trailing zeros and then a trailing point from a number that has a point.
qzstring TrimZeros(const qzstring& text)
{
    const char16_t* data = text.GetData();
    uint64_t length = text.GetLength();
    if (std::find(data, data + length, u'.') == data + length)
    {
        return text;
    }
    while (length > 0 && data[length - 1] == u'0')
    {
        --length;
    }
    if (length > 0 && data[length - 1] == u'.')
    {
        --length;
    }
    return qzstring::ConstructFromUtf16(length, data);
}
} // namespace

qzguirangebase::~qzguirangebase()
{
    if (m_Registered)
    {
        std::vector<qzguirangebase*>& models = UnitModels();
        models.erase(std::remove(models.begin(), models.end(), this), models.end());
    }
}

void qzguirangebase::RegisterUnits(int32_t quantity)
{
    m_Quantity = quantity;
    if (!m_Registered)
    {
        UnitModels().push_back(this);
        m_Registered = true;
    }
}

void qzgui_ApplyUnitSystem(int unitSystem)
{
    // By index: a refresh may register further models, which then get the pass too.
    std::vector<qzguirangebase*>& models = UnitModels();
    for (uint64_t i = 0; i < models.size(); ++i)
    {
        models[i]->SetDisplayUnit(unitSystem);
    }
}

uint64_t qzgui_GetUnitModelCount()
{
    return UnitModels().size();
}

template <class T> qzguirange<T>::qzguirange()
{
    SetValue(0);
}

template <class T> qzguirange<T>::~qzguirange() = default;

template <class T> void qzguirange<T>::SetDisplayUnit(int unitSystem)
{
    qzstring unit;
    const double factor = qzgui_GetUnit(unitSystem, m_Quantity, unit);
    T divisor = 1;
    if constexpr (std::is_integral_v<T>)
    {
        // Most factors are below 1 and would truncate to a divisor of 0.
        if (factor >= 1.0 && factor < static_cast<double>(std::numeric_limits<T>::max()))
        {
            divisor = static_cast<T>(factor);
        }
    }
    else if (factor > 0.0 && std::isfinite(factor))
    {
        divisor = static_cast<T>(factor);
    }
    m_Divisor = divisor;
    m_UnitText = unit;
    RefreshText();
}

template <class T> void qzguirange<T>::SetValue(T v)
{
    const T previous = m_Value;
    if constexpr (std::is_floating_point_v<T>)
    {
        if (std::isnan(v))
        {
            v = m_Minimum;
        }
    }
    // A range of 0 has no remainder to wrap by (a division by zero); an infinite value none either.
    bool wrap = m_Wrap != 0 && m_Range > 0;
    if constexpr (std::is_floating_point_v<T>)
    {
        wrap = wrap && std::isfinite(v);
    }
    if (wrap && (v > m_Maximum || v < m_Minimum))
    {
        if constexpr (std::is_integral_v<T>)
        {
            // In 64 bits: the distance from a limit may not fit the value type.
            const int64_t range = m_Range;
            if (v > m_Maximum)
            {
                v = static_cast<T>(m_Minimum + (int64_t{v} - m_Minimum) % range);
            }
            else
            {
                v = static_cast<T>(m_Maximum - (int64_t{m_Maximum} - v) % range);
            }
        }
        else
        {
            v = v > m_Maximum ? m_Minimum + std::fmod(v - m_Minimum, m_Range)
                              : m_Maximum - std::fmod(m_Maximum - v, m_Range);
        }
    }
    else if (v < m_Minimum)
    {
        v = m_Minimum;
    }
    else if (v > m_Maximum)
    {
        v = m_Maximum;
    }
    m_Value = v;
    if (m_Value != previous)
    {
        OnModelChanged();
    }
    if (m_AutoStepFactor > 0 && m_MinimumAutoStep > 0)
    {
        DeriveSteps();
    }
}

template <class T> void qzguirange<T>::DeriveSteps()
{
    const double magnitude = std::fabs(static_cast<double>(m_Value));
    double step = 0.0;
    // The logarithm of 0 is not a number: a value 0 takes the minimum step.
    if (magnitude > 0.0)
    {
        const double p = std::pow(10.0, std::floor(std::log10(magnitude)));
        if constexpr (std::is_integral_v<T>)
        {
            step = std::trunc(p * m_AutoStepFactor);
        }
        else
        {
            step = p * static_cast<double>(m_AutoStepFactor);
            const double lead = magnitude / p;
            if (lead > 5.0)
            {
                step *= 5.0;
            }
            else if (lead > 2.0)
            {
                step *= 2.0;
            }
        }
    }
    T small = m_MinimumAutoStep;
    if (step >= static_cast<double>(m_MinimumAutoStep))
    {
        small = static_cast<T>(std::min(step, static_cast<double>(std::numeric_limits<T>::max() / 10)));
    }
    m_SmallStep = small;
    m_BigStep = small * 10;
}

template <class T> void qzguirange<T>::SetRange(T a, T b, T smallStep, T bigStep)
{
    m_Minimum = std::min(a, b);
    m_Maximum = std::max(a, b);
    m_Range = m_Maximum - m_Minimum;
    const T one = 1;
    m_SmallStep = smallStep != 0 ? smallStep : (m_Range / 100 != 0 ? m_Range / 100 : one);
    m_BigStep = bigStep != 0 ? bigStep : (m_Range / 10 != 0 ? m_Range / 10 : one);
    m_Decimals = 2;
    m_Trim = 1;
    SetValue(m_Value);
}

template <class T> qzstring qzguirange<T>::FormatValue() const
{
    if constexpr (std::is_integral_v<T>)
    {
        // In 64 bits, so that the lowest value over -1 cannot overflow; a divisor of 0 shows the value itself.
        const int64_t divisor = m_Divisor != 0 ? m_Divisor : 1;
        qzstring text = qzstring_ConstructFromInt64(int64_t{m_Value} / divisor, 0);
        text.Append(m_UnitText);
        return text;
    }
    else
    {
        T x = m_Value;
        if (x < 0 && m_DisplayWrap != 0)
        {
            x += m_Range;
        }
        qzstring text = qzstring_ConstructFromDouble(static_cast<double>(x / m_Divisor), m_Decimals);
        if (m_Trim != 0)
        {
            text = TrimZeros(text);
        }
        text.Append(m_UnitText);
        if (m_Sign != 0 && x > 0)
        {
            text = qzstring("+").Concat(text);
        }
        return text;
    }
}

template class qzguirange<int32_t>;
template class qzguirange<float>;
