/*
 * Samples a curve function across the plot's width and draws it as a polyline with two offset
 * shadows and marker lines. The constructors and setters only store function and context pairs;
 * CurveValue picks the source at each call, so a change shows at the next draw. Draw takes each
 * sample from value space to plot pixels and adds the plot's absolute corner. The same
 * conversions, with their inverses, serve derived plots that place items on the curve.
 */
#include "gui/widgets/qzguiplot.h"

#include "gui/base/qzgui_draw.h"

#include <numbers>

namespace
{
constexpr float kPlotVisibleOpacity = 0.001f;
// The airfoil plots span ±25° of angle of attack.
constexpr float kAngleRange = static_cast<float>(25.0 * std::numbers::pi / 180.0);

// The context must have been stored as a qzguiobject pointer, since a void pointer can only be
// cast back to the type it came from.
float CallEvaluateCurve(void* source, float x)
{
    return static_cast<qzguiobject*>(source)->EvaluateCurve(x);
}

float ToPixel(float value, float minimum, float maximum, int32_t size)
{
    const float span = maximum - minimum;
    return span != 0.0f ? (value - minimum) * static_cast<float>(size) / span : 0.0f;
}

// The inverse of ToPixel: pixel 150 of 200 over -1 to 1 gives 150 * 2 / 200 - 1 = 0.5.
float ToValue(float pixel, float minimum, float maximum, int32_t size)
{
    return size > 0 ? pixel * (maximum - minimum) / static_cast<float>(size) + minimum : minimum;
}

void PushPoint(qzlist<float>& points, float x, float y)
{
    points.PushBack(x);
    points.PushBack(y);
}
} // namespace

qzguiplot::qzguiplot(qzguiobject* source, float xMinimum, float yMinimum, float yMaximum)
    : m_XMinimum(xMinimum)
    , m_YMinimum(yMinimum)
    , m_YMaximum(yMaximum)
    , m_FirstCurve(CallEvaluateCurve)
    , m_FirstContext(source)
{
    if (source == nullptr)
    {
        // The cast to qzguiobject comes before the conversion to void, to match the cast back in
        // CallEvaluateCurve.
        m_FirstContext = static_cast<qzguiobject*>(this);
    }
}

// The first curve stays unset, so CurveValue goes on to this second one.
qzguiplot::qzguiplot(ContextCurve function, void* data, float yMinimum, float yMaximum)
    : m_XMinimum(-kAngleRange)
    , m_XMaximum(kAngleRange)
    , m_YMinimum(yMinimum)
    , m_YMaximum(yMaximum)
    , m_SecondCurve(function)
    , m_SecondContext(data)
{
}

void qzguiplot::SetValueRect(float xMinimum, float xMaximum, float yMinimum, float yMaximum)
{
    m_XMinimum = xMinimum;
    m_XMaximum = xMaximum;
    m_YMinimum = yMinimum;
    m_YMaximum = yMaximum;
}

// A function with context counts only when both are set; with a null context the search moves on
// to the next source.
float qzguiplot::CurveValue(float x)
{
    if (m_FirstCurve != nullptr && m_FirstContext != nullptr)
    {
        return m_FirstCurve(m_FirstContext, x);
    }
    if (m_SecondCurve != nullptr && m_SecondContext != nullptr)
    {
        return m_SecondCurve(m_SecondContext, x);
    }
    return m_PlainCurve != nullptr ? m_PlainCurve(x) : 0.0f;
}

float qzguiplot::ValueToPixelX(float x) const
{
    return ToPixel(x, m_XMinimum, m_XMaximum, GetWidth());
}

float qzguiplot::ValueToPixelY(float y) const
{
    return ToPixel(y, m_YMinimum, m_YMaximum, GetHeight());
}

float qzguiplot::PixelToValueX(float x) const
{
    return ToValue(x, m_XMinimum, m_XMaximum, GetWidth());
}

float qzguiplot::PixelToValueY(float y) const
{
    return ToValue(y, m_YMinimum, m_YMaximum, GetHeight());
}

void qzguiplot::Draw()
{
    const qzguiarea& clip = GetClipRect();
    // Returning here also skips the base Draw at the end, so the children are not drawn either.
    if (GetOpacity() < kPlotVisibleOpacity || !IsShown() || clip.width < 1 || clip.height < 1)
    {
        return;
    }
    const qzguiarea& rect = GetAbsoluteRect();
    const float left = static_cast<float>(rect.x);
    const float bottom = static_cast<float>(rect.y);
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();

    // One sample per pixel column, the last on the x maximum; the step is counted, not summed, so that rounding
    // neither drops nor adds a column.
    m_Curve.Clear();
    m_LowerShadow.Clear();
    m_RightShadow.Clear();
    // Dividing by width - 1 puts samples on both ends: width 5 over 0 to 1 steps by 0.25 through
    // 0, 0.25, 0.5, 0.75 and 1. A single column would divide by zero, so it gets step 0 and
    // samples the minimum.
    const float step = width > 1 ? (m_XMaximum - m_XMinimum) / static_cast<float>(width - 1) : 0.0f;
    for (int32_t i = 0; i < width; ++i)
    {
        const float x = i > 0 && i == width - 1 ? m_XMaximum : m_XMinimum + static_cast<float>(i) * step;
        const float px = left + ValueToPixelX(x);
        const float py = bottom + ValueToPixelY(CurveValue(x));
        PushPoint(m_Curve, px, py);
        PushPoint(m_LowerShadow, px, py - 1.0f);
        PushPoint(m_RightShadow, px + 1.0f, py);
    }
    // Everything fades with the plot, as its skin and children do.
    const float opacity = GetOpacity();
    const qzvector4f& colour = GetColour();
    const qzvector4f shadowColour{0.0f, 0.0f, 0.0f, 0.2f * opacity};
    // The lists hold x and y in turn, so half their count is the number of points.
    qzgui_DrawPolyline(m_Curve.data, m_Curve.count / 2, {colour.x, colour.y, colour.z, colour.w * opacity});
    qzgui_DrawPolyline(m_LowerShadow.data, m_LowerShadow.count / 2, shadowColour);
    qzgui_DrawPolyline(m_RightShadow.data, m_RightShadow.count / 2, {0.0f, 0.0f, 0.0f, 0.1f * opacity});

    for (float marker : m_VerticalMarkers)
    {
        const float px = left + ValueToPixelX(marker);
        const float line[4] = {px, bottom, px, bottom + static_cast<float>(height)};
        qzgui_DrawPolyline(line, 2, shadowColour);
    }
    for (float marker : m_HorizontalMarkers)
    {
        const float py = bottom + ValueToPixelY(marker);
        const float line[4] = {left, py, left + static_cast<float>(width), py};
        qzgui_DrawPolyline(line, 2, shadowColour);
    }
    qzguiframe::Draw();
}
