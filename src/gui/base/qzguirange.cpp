#include "gui/base/qzguirange.h"

#include "core/strings/qztextform.h"
#include "gui/base/qzgui_units.h"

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

// Removes trailing zeros and then a trailing point from a number that has a point. A number in exponent form
// ("1.5e-10") ends in its exponent, whose zeros are digits of their own.
qzstring TrimZeros(const qzstring& text)
{
    const char16_t* data = text.GetData();
    uint64_t length = text.GetLength();
    if (std::find(data, data + length, u'.') == data + length || std::find(data, data + length, u'e') != data + length)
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
    UpdateSteps();
}

template <class T> void qzguirange<T>::UpdateSteps()
{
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

template <class T> void qzguirange<T>::SetRange(T a, T b, T smallStep, T bigStep, int32_t decimals, bool trim)
{
    m_Minimum = std::min(a, b);
    m_Maximum = std::max(a, b);
    m_Range = m_Maximum - m_Minimum;
    const T one = 1;
    m_SmallStep = smallStep != 0 ? smallStep : (m_Range / 100 != 0 ? m_Range / 100 : one);
    m_BigStep = bigStep != 0 ? bigStep : (m_Range / 10 != 0 ? m_Range / 10 : one);
    m_Decimals = decimals;
    m_Trim = trim ? 1 : 0;
    SetValue(m_Value);
}

template <class T> T qzguirange<T>::GetEffectiveDivisor() const
{
    if constexpr (std::is_floating_point_v<T>)
    {
        return m_Divisor != 0 && std::isfinite(m_Divisor) ? m_Divisor : T{1};
    }
    else
    {
        return m_Divisor != 0 ? m_Divisor : T{1};
    }
}

template <class T> void qzguirange<T>::SetUnitText(const qzstring& text, T divisor)
{
    m_UnitText = text;
    m_Divisor = divisor;
    RefreshText();
}

template <class T> qzstring qzguirange<T>::GetUnitCaption() const
{
    qzstring caption("(");
    const uint64_t length = m_UnitText.GetLength();
    // The unit system puts one blank before the unit's name; the caption drops it.
    const uint64_t skip = length > 0 && m_UnitText.GetData()[0] == u' ' ? 1 : 0;
    if (length > skip)
    {
        caption.Append(qzstring::ConstructFromUtf16(length - skip, m_UnitText.GetData() + skip));
    }
    caption.AppendChar8(')');
    return caption;
}

template <class T> qzstring qzguirange<T>::FormatValue(bool withUnit) const
{
    if constexpr (std::is_integral_v<T>)
    {
        // In 64 bits, so that the lowest value over -1 cannot overflow.
        const int64_t divisor = GetEffectiveDivisor();
        qzstring text = qzstring_ConstructFromInt64(int64_t{m_Value} / divisor, 0);
        if (withUnit)
        {
            text.Append(m_UnitText);
        }
        return text;
    }
    else
    {
        T x = m_Value;
        if (x < 0 && m_DisplayWrap != 0)
        {
            x += m_Range;
        }
        qzstring text = qzstring_ConstructFromDouble(static_cast<double>(x / GetEffectiveDivisor()), m_Decimals);
        if (m_Trim != 0)
        {
            text = TrimZeros(text);
        }
        if (withUnit)
        {
            text.Append(m_UnitText);
        }
        if (m_Sign != 0 && x > 0)
        {
            text = qzstring("+").Concat(text);
        }
        return text;
    }
}

template class qzguirange<int32_t>;
template class qzguirange<float>;
template class qzguirange<double>;
