#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguiframe.h"

// A curve over a rectangle of value space, one sample per pixel column, with a faint shadow and faint marker lines
// at chosen x and y values; the children (pivot points) are drawn over it. The curve comes from the first source
// set: a function with the first context, a function with the second context, a plain function, else 0. Sources
// and contexts are not owned and must outlive the plot. Owned by its parent frame; render thread.
class qzguiplot : public qzguiframe
{
public:
    using PlainCurve = float (*)(float x);
    using ContextCurve = float (*)(void* context, float x);

    // The unit square and no source: the line y = 0.
    qzguiplot() = default;
    // The curve of source's EvaluateCurve (the plot's own when none) over x from xMinimum to 1.
    qzguiplot(qzguiobject* source, float xMinimum, float yMinimum, float yMaximum);
    // function(data, x) over the angles of attack from −25° to +25°, in radians.
    qzguiplot(ContextCurve function, void* data, float yMinimum, float yMaximum);

    std::string_view GetTypeName() const override { return "qzguiplot"; }

    void Draw() override;

    float CurveValue(float x);

    void SetValueRect(float xMinimum, float xMaximum, float yMinimum, float yMaximum);

    void SetFirstCurve(ContextCurve function, void* context) { m_FirstCurve = function, m_FirstContext = context; }

    void SetSecondCurve(ContextCurve function, void* context) { m_SecondCurve = function, m_SecondContext = context; }

    void SetPlainCurve(PlainCurve function) { m_PlainCurve = function; }

    // Values to pixels from the plot's lower-left corner, y up, over the current size; an empty value range maps
    // everything onto 0 and an empty size maps every pixel onto the minimum.
    float ValueToPixelX(float x) const;
    float ValueToPixelY(float y) const;
    float PixelToValueX(float x) const;
    float PixelToValueY(float y) const;

    float GetXMinimum() const { return m_XMinimum; }

    float GetXMaximum() const { return m_XMaximum; }

    float GetYMinimum() const { return m_YMinimum; }

    float GetYMaximum() const { return m_YMaximum; }

    // The owners fill these directly: x values of vertical markers, y values of horizontal ones.
    qzlist<float>& GetVerticalMarkers() { return m_VerticalMarkers; }

    qzlist<float>& GetHorizontalMarkers() { return m_HorizontalMarkers; }

private:
    float m_XMinimum = 0.0f;
    float m_XMaximum = 1.0f;
    float m_YMinimum = 0.0f;
    float m_YMaximum = 1.0f;
    PlainCurve m_PlainCurve = nullptr;
    ContextCurve m_SecondCurve = nullptr;
    ContextCurve m_FirstCurve = nullptr;
    void* m_FirstContext = nullptr; // not owned
    void* m_SecondContext = nullptr;
    qzlist<float> m_VerticalMarkers;
    qzlist<float> m_HorizontalMarkers;
    // Screen x, y pairs of the curve and its two shadows; kept from draw to draw so that drawing allocates nothing.
    qzlist<float> m_Curve;
    qzlist<float> m_LowerShadow;
    qzlist<float> m_RightShadow;
};
