/*
 * Edits the part settings that form a curve: a cubic servo curve, a pivot list for a linear servo,
 * five helicopter mix curves and an engine power curve. Each editor finds the component's members
 * by name, loads them into a pivot plot, and takes events from buttons, frames and plots in
 * OnChange, which tells them apart by the sender. A curve edit only sets a touched flag, and
 * WriteValues copies the curve to the component when that flag is set. Loading clears the flag, so
 * an untouched curve is not passed through the plot's float values. SetPart must bind the
 * component through the base before a curve is loaded.
 */
#include "sim/editor/qzmodeleditor_curveeditors.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguipivotplot.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "physics/model/qzuniverse.h"
#include "physics/power/servolinear.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_texts.h"
#include "sim/editor/qzmodeleditor_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Model speeds are in rad/s and the axis text in RPM; these two factors are each other's inverse,
// 60 / 2π and 2π / 60, and must be changed together.
constexpr double kCurveRadPerSecToRpm = 9.549296;
constexpr double kCurveRpmToRadPerSec = 0.10471976;
// Below this half-span between Min and Max the expo is not computed, since it would be a division
// by nearly zero.
constexpr float kCurveExpoEpsilon = 0.00001f;

qzstring CurveText(const char* text)
{
    return qzstring::ConstructFromChars(~0ull, text);
}

qzguitext* CurveAxisLabel(const qzstring& text, int alignment, float angle)
{
    return new qzguitext(text, alignment, 14, 0.0f, 0.0f, 0.0f, 1.0f, angle, 0);
}

// The component's member of that name when it is a float64 list; null for a missing member or another type.
qzlist<double>* CurveList(qzuniverse* component, const char* name)
{
    if (component == nullptr)
    {
        return nullptr;
    }
    const qzmemberbase* member = component->GetObjectType().FindProperty(name, std::char_traits<char>::length(name));
    // The address is cast without a further check, so the type name must match exactly before the
    // member is taken for a list of doubles.
    if (member == nullptr || !(member->GetTypeName() == qzstring_u8("list_float64")))
    {
        return nullptr;
    }
    return static_cast<qzlist<double>*>(member->GetAddress(component));
}

// The same lookup for a single float64 member. Callers read null as "no such member": loading
// takes a default and saving leaves it out.
double* CurveDouble(qzuniverse* component, const char* name)
{
    if (component == nullptr)
    {
        return nullptr;
    }
    const qzmemberbase* member = component->GetObjectType().FindProperty(name, std::char_traits<char>::length(name));
    if (member == nullptr || !(member->GetTypeName() == qzstring_u8("float64")))
    {
        return nullptr;
    }
    return static_cast<double*>(member->GetAddress(component));
}

// The list emptied and refilled; the list grows as the lists of the loader do.
void CurveStore(qzlist<double>& list, const float* values, int count)
{
    // The values come back from the plot as floats, so a stored 0.1 returns as about 0.1000000015.
    // Callers therefore store only curves that were changed.
    list.Clear();
    for (int i = 0; i < count; ++i)
    {
        list.PushBack(static_cast<double>(values[i]));
    }
}

// The editor's share of the layout: the outer frame, optionally the Reset button, the middle frame with room for
// the axis labels, the white box and the plot. Answers the middle frame, which takes the labels.
qzguiframe* CurveLayout(qzmodeleditor_partframe& part, qzguibutton* reset, qzguiwhitebox*& box, qzguipivotplot* plot,
                        int width, int height)
{
    auto* outer = new qzguiframe;
    outer->SetSizing(4, 4);
    part.AddChild(outer, 5, qzguimargin(0), 1);
    // The engine editor passes null here and gets no Reset button.
    if (reset != nullptr)
    {
        outer->AddChild(reset, 15, qzguimargin(4), 1);
        // The button's event 5 reaches the part as event 36 with the button as sender, so that
        // OnChange handles buttons, plots and frames in one place.
        qzguiobject_ConnectWith(reset, 5, &part, 36, static_cast<qzguiobject*>(reset));
    }
    auto* middle = new qzguiframe;
    middle->SetSizing(4, 4);
    outer->AddChild(middle, 7, qzguimargin(54, 4, 4, 20), 1);
    box = new qzguiwhitebox;
    box->ApplySkin();
    box->SetSizing(4, 4);
    middle->AddChild(box, 1, qzguimargin(5), 1);
    plot->SetSize(width, height);
    plot->SetSizing(0, 0);
    qzguiobject_ConnectWith(plot, 36, &part, 36, static_cast<qzguiobject*>(plot));
    box->AddChild(plot, 1, qzguimargin(3), 1);
    return middle;
}

// The constructor takes only three of the four bounds; the right end of the x axis reaches the
// plot through SetValueRect. The servoclassic editor passes itself as the source, the others pass
// null.
qzguipivotplot* CurvePlot(float xMinimum, float xMaximum, float yMinimum, float yMaximum, int maxPoints,
                          qzguiobject* source)
{
    auto* plot = new qzguipivotplot(xMinimum, yMinimum, yMaximum, source);
    plot->SetValueRect(xMinimum, xMaximum, yMinimum, yMaximum);
    plot->SetMaxPoints(maxPoints);
    plot->SetColour({0.0f, 0.0f, 0.0f, 1.0f});
    return plot;
}

// The texts are fixed, so they hold only for a plot made with x from -1 to 1 and y from -1.5 to
// 1.5, as both servo editors make theirs.
void CurveServoLabels(qzguiframe& middle)
{
    middle.AddChild(CurveAxisLabel(CurveText("input"), 0, 0.0f), 26, qzguimargin(0), 1);
    middle.AddChild(CurveAxisLabel(CurveText("-100%"), 0, 0.0f), 27, qzguimargin(0), 1);
    middle.AddChild(CurveAxisLabel(CurveText("+100%"), 0, 0.0f), 28, qzguimargin(0), 1);
    middle.AddChild(CurveAxisLabel(CurveText("output"), 0, -90.0f), 32, qzguimargin(0), 1);
    char number[32];
    // Prints "150" without decimals, which gives the labels -150% and +150% for the plot's ±1.5.
    std::snprintf(number, sizeof number, "%.15g", 150.0);
    middle.AddChild(CurveAxisLabel(CurveText((std::string("-") + number + "%").c_str()), 2, 0.0f), 22, qzguimargin(0),
                    1);
    middle.AddChild(CurveAxisLabel(CurveText((std::string("+") + number + "%").c_str()), 2, 0.0f), 21, qzguimargin(0),
                    1);
}

void CurveServoMarkers(qzguipivotplot& plot)
{
    plot.GetVerticalMarkers().PushBack(0.0f);
    // The lines at ±1 mark 100% output, which lies inside the plot because its y axis reaches 1.5.
    for (float y : {0.0f, 1.0f, -1.0f})
    {
        plot.GetHorizontalMarkers().PushBack(y);
    }
}

void CurveResetDiagonal(qzguipivotplot& plot)
{
    const float x[3] = {-1.0f, 0.0f, 1.0f};
    plot.SetPivots(0, nullptr, nullptr, 1);
    // The same array serves as x and y, so the curve becomes output = input through (-1,-1), (0,0)
    // and (1,1). Callers set the point limit first.
    plot.SetPivots(3, x, x, 1);
}

// Loads a pair of lists as pivots, n the given count capped by both lists. A curve with more points than the plot
// holds raises the plot's limit to its count, up to the plot's array; beyond that it is shown cut and read-only.
bool CurveLoadPivots(qzguipivotplot& plot, const qzlist<double>* xs, const qzlist<double>* ys, uint64_t count,
                     int32_t editorLimit)
{
    plot.SetPivots(0, nullptr, nullptr, 1);
    // A count of ~0 sets no cap of its own, so the shorter list decides: lists of 5 and 4 values
    // give 4 points. A missing list gives none.
    uint64_t n = xs != nullptr && ys != nullptr ? std::min({count, xs->count, ys->count}) : 0;
    // The limit is raised before the pivots are handed over, so that a curve longer than the
    // editor's own limit still fits.
    plot.SetMaxPoints(
        std::max<int32_t>(editorLimit, static_cast<int32_t>(std::min<uint64_t>(n, qzguipivotplot::kMaxPoints))));
    // Must be decided before n is cut on the next line; afterwards the excess could no longer be
    // seen.
    const bool readOnly = n > static_cast<uint64_t>(qzguipivotplot::kMaxPoints);
    n = std::min<uint64_t>(n, qzguipivotplot::kMaxPoints);
    float x[qzguipivotplot::kMaxPoints];
    float y[qzguipivotplot::kMaxPoints];
    for (uint64_t i = 0; i < n; ++i)
    {
        x[i] = static_cast<float>((*xs)[i]);
        y[i] = static_cast<float>((*ys)[i]);
    }
    // Without points the plot stays empty and the result is false, so the caller still accepts
    // edits.
    if (n > 0)
    {
        plot.SetPivots(static_cast<int>(n), x, y, readOnly ? 0 : 1);
    }
    return readOnly;
}

qzmodeleditor_partframe* MakeServoClassicEditor(const qzstring& name, const qzstring& typeText)
{
    return new qzmodeleditor_partframe_servoclassic(name, typeText);
}

qzmodeleditor_partframe* MakeServoLinearEditor(const qzstring& name, const qzstring& typeText)
{
    return new qzmodeleditor_partframe_servolinear(name, typeText);
}

qzmodeleditor_partframe* MakeMixHeliEditor(const qzstring& name, const qzstring& typeText)
{
    return new qzmodeleditor_partframe_mixheli(name, typeText);
}

qzmodeleditor_partframe* MakeEngineBasicEditor(const qzstring& name, const qzstring& typeText)
{
    return new qzmodeleditor_partframe_enginebasic(name, typeText);
}

void CurveSetRange(qzmodeleditor_propertyframe_double& frame, double minimum, double maximum, double small, double big,
                   int32_t decimals)
{
    frame.GetBox()->GetEditor()->SetRange(minimum, maximum, small, big, decimals, true);
}

// Tells the frame's class by the type name it reports, which makes the cast valid. Null and frames
// of another type give null, so callers can pass what they have without checking first.
qzmodeleditor_propertyframe_double* CurveDoubleFrame(qzmodeleditor_propertyframe* frame)
{
    if (frame != nullptr && frame->GetTypeName() == "qzmodeleditor_propertyframe_double")
    {
        return static_cast<qzmodeleditor_propertyframe_double*>(frame);
    }
    return nullptr;
}
} // namespace

// Picks a round axis top at or above the value and returns it first, followed by the tick
// positions. For 230 the power of ten is 100; 230 exceeds 200 but not 400, so the top is 400 and
// the ticks are 100, 200 and 300. For 12 the top is 15 with ticks at 4.995 and 10.005.
std::vector<float> qzmodeleditor_NiceScale(float value)
{
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // values. Callers take the empty result as "no axis".
    if (!(value > 0.0f) || !std::isfinite(value))
    {
        return {};
    }
    const double v = value;
    const double c = std::pow(10.0, std::floor(std::log10(v)));

    struct Step
    {
        double factor;
        std::vector<double> ticks; // as multiples of the top
    };

    // The smallest top the value does not exceed, largest tops first; the value c itself is its own top.
    static const Step steps[] = {
        {10.0, {0.25, 0.5, 0.75}}, {5.0, {0.2, 0.4, 0.6, 0.8}}, {4.0, {0.25, 0.5, 0.75}},
        {2.0, {0.25, 0.5, 0.75}},  {1.5, {0.333, 0.667}},       {1.0, {0.25, 0.5, 0.75}},
    };
    // Entry i is the exclusive lower bound for steps[i], so both tables must keep the same order.
    // A value of exactly 200 is not above 2 × 100 and gets the top 200.
    static const double below[] = {5.0, 4.0, 2.0, 1.5, 1.0, 0.0};
    // Stays chosen when no bound is exceeded, which is the case of an exact power of ten: 100 gets
    // the top 100 and ticks at 25, 50 and 75.
    const Step* chosen = &steps[5];
    for (int i = 0; i < 5; ++i)
    {
        if (v > below[i] * c)
        {
            chosen = &steps[i];
            break;
        }
    }
    const double top = chosen->factor * c;
    // The top must stay the first element: the engine editor reads its axis end from index 0.
    std::vector<float> result{static_cast<float>(top)};
    for (double tick : chosen->ticks)
    {
        result.push_back(static_cast<float>(tick * top));
    }
    return result;
}

// Ties each type name to the function that makes its editor; a name must equal the component's
// type name for the editor to be chosen.
void qzmodeleditor_RegisterCurveEditors()
{
    qzmodeleditor_RegisterPartFrame(qzstring_view("servoclassic"), &MakeServoClassicEditor);
    qzmodeleditor_RegisterPartFrame(qzstring_view("servolinear"), &MakeServoLinearEditor);
    qzmodeleditor_RegisterPartFrame(qzstring_view("mixheli"), &MakeMixHeliEditor);
    qzmodeleditor_RegisterPartFrame(qzstring_view("enginebasic"), &MakeEngineBasicEditor);
}

// ---- servoclassic

qzmodeleditor_partframe_servoclassic::qzmodeleditor_partframe_servoclassic(const qzstring& name,
                                                                           const qzstring& typeText)
    : qzmodeleditor_partframe(name, typeText)
{
    m_Reset = new qzguibutton(qzmodeleditor_ResetText.GetText());
    m_Plot = CurvePlot(-1.0f, 1.0f, -1.5f, 1.5f, 3, this);
    CurveServoMarkers(*m_Plot);
    // The button and the plot must exist by now, as the layout places and connects them; it also
    // fills m_Box. With 200 by 300 pixels for 2 by 3 units, both axes have 100 pixels per unit, so
    // output = input is drawn at 45 degrees.
    qzguiframe* middle = CurveLayout(*this, m_Reset, m_Box, m_Plot, 200, 300);
    CurveServoLabels(*middle);
}

float qzmodeleditor_partframe_servoclassic::EvaluateCurve(float x)
{
    // Horner's form of P0 + P1·x + P2·x² + P3·x³, computed from the editor's own m_P and not from
    // the component.
    return ((m_P[3] * x + m_P[2]) * x + m_P[1]) * x + m_P[0];
}

void qzmodeleditor_partframe_servoclassic::SetPart(qzuniverse* component, qzguiselectorframe* treeEntry)
{
    // The base makes the property frames that the loop below adjusts, so it has to run first.
    qzmodeleditor_partframe::SetPart(component, treeEntry);
    bool first = true;
    for (qzmodeleditor_propertyframe* frame : GetPropertyFrames())
    {
        if (qzmodeleditor_propertyframe_double* value = CurveDoubleFrame(frame))
        {
            if (first)
            {
                // Only the frame at the very front gets this range. The flag drops after the first
                // frame whatever its type, so the order of the component's members matters here.
                CurveSetRange(*value, 0.0, 1000.0, 1.0, 10.0, 5);
            }
            else
            {
                CurveSetRange(*value, -10.0, 10.0, 0.05, 0.1, 2);
            }
            // Read again because the range and the number of decimals have just changed.
            value->ReadValue();
        }
        first = false;
        frame->Close();
        const qzstring& label = frame->GetDisplayName();
        if (label.GetLength() > 0 && label.GetData()[0] == u'P')
        {
            // Hides the raw coefficients; the user works with the four shape values instead.
            frame->SetEditLevel(-1);
        }
    }
    // Offset, Min, Max, Expo, in this order on the frame; kept by text order.
    const int order[4] = {3, 0, 1, 2};
    for (int index : order)
    {
        auto* frame = new qzmodeleditor_propertyframe_double(qzmodeleditor_ShapeTexts[index].GetText(), nullptr, false);
        // Index 0 is Min, 1 Max, 2 Expo and 3 Offset. ShowShape and OnChange rely on the same
        // numbering, so a change here must be made there too.
        m_ShapeFrames[index] = frame;
        AddPropertyFrame(frame, 0, 7);
        // Expo is the cubic's share of the half-span and is limited to ±1; the other three are
        // outputs and may reach ±10.
        const double limit = index == 2 ? 1.0 : 10.0;
        qzguivalue<double>* editor = frame->GetBox()->GetEditor();
        editor->SetRange(-limit, limit, 0.05, 0.1, 2, true);
        // The arrows step by a share of the value's magnitude, never finer than the shown decimals.
        editor->SetAutoStep(0.1, std::max(0.01, std::pow(0.1, 2.0)));
    }
    // Called once the shape frames exist, because it ends by filling them.
    ReadValues();
}

void qzmodeleditor_partframe_servoclassic::ReadValues()
{
    qzmodeleditor_partframe::ReadValues();
    static const char* const names[4] = {"P0", "P1", "P2", "P3"};
    for (int i = 0; i < 4; ++i)
    {
        const double* value = CurveDouble(GetComponent(), names[i]);
        // Taken from the component rather than from the frames, which show fewer decimals. A
        // missing member falls back to P1 = 1 and the others 0, which is output = input.
        m_P[i] = value != nullptr ? static_cast<float>(*value) : (i == 1 ? 1.0f : 0.0f);
    }
    m_Touched = false;
    DeriveShape();
}

void qzmodeleditor_partframe_servoclassic::WriteValues()
{
    // Runs first so that the full coefficients written below have the last word over the rounded
    // values of the frames.
    qzmodeleditor_partframe::WriteValues();
    if (!m_Touched)
    {
        return;
    }
    // The hidden frames show two decimals and count a change only by what they show: the curve the user made is
    // stored whole.
    static const char* const names[4] = {"P0", "P1", "P2", "P3"};
    for (int i = 0; i < 4; ++i)
    {
        if (double* value = CurveDouble(GetComponent(), names[i]))
        {
            *value = static_cast<double>(m_P[i]);
        }
    }
    m_Touched = false;
    for (qzmodeleditor_propertyframe* frame : GetPropertyFrames())
    {
        const qzstring& label = frame->GetDisplayName();
        if (label.GetLength() == 2 && label.GetData()[0] == u'P')
        {
            // The coefficient frames take over what was just stored, so that they and the
            // component agree again.
            frame->ReadValue();
        }
    }
}

void qzmodeleditor_partframe_servoclassic::ShowShape()
{
    const float values[4] = {m_Min, m_Max, m_Expo, m_Offset};
    // Setting an editor can raise a change event; while this flag is up OnChange ignores it, so
    // showing a shape does not count as an edit.
    m_Setting = true;
    for (int i = 0; i < 4; ++i)
    {
        if (m_ShapeFrames[i] != nullptr)
        {
            m_ShapeFrames[i]->GetBox()->GetEditor()->SetValue(static_cast<double>(values[i]));
        }
    }
    m_Setting = false;
}

// Turns the coefficients into the shape values. With P = {0.1, 0.6, 0, 0.4} the ends are -0.9 and
// 1.1, the half-span h is 1, Expo is 1 - 0.6 / 1 = 0.4 and Offset is 0.1. DeriveCoefficients is
// the inverse and leads back to the same P.
void qzmodeleditor_partframe_servoclassic::DeriveShape()
{
    m_Min = EvaluateCurve(-1.0f);
    m_Max = EvaluateCurve(1.0f);
    const float h = (m_Max - m_Min) / 2.0f;
    // h equals P1 + P3, so this is P3's share of it. For a curve whose ends are level the share
    // has no meaning and is set to 0.
    m_Expo = std::fabs(h) >= kCurveExpoEpsilon ? 1.0f - m_P[1] / h : 0.0f;
    m_Offset = m_P[0];
    ShowShape();
    PlacePivots();
}

// Solves the cubic so that it passes through Min at -1, Offset at 0 and Max at 1, while Expo
// divides the half-span between P1 and P3. If Min equals Max, both P1 and P3 become 0 whatever
// Expo is.
void qzmodeleditor_partframe_servoclassic::DeriveCoefficients()
{
    m_P[0] = m_Offset;
    // The middle of the two ends less the offset: the odd terms cancel in the sum of the ends,
    // which leaves P0 + P2.
    m_P[2] = (m_Min + m_Max) / 2.0f - m_Offset;
    const float h = (m_Max - m_Min) / 2.0f;
    m_P[1] = (1.0f - m_Expo) * h;
    m_P[3] = h - m_P[1];
    m_Setting = true;
    for (qzmodeleditor_propertyframe* frame : GetPropertyFrames())
    {
        const qzstring& label = frame->GetDisplayName();
        qzmodeleditor_propertyframe_double* value = CurveDoubleFrame(frame);
        // The second character is used as an index into m_P, so it must be checked to lie between
        // 0 and 3.
        if (value != nullptr && label.GetLength() == 2 && label.GetData()[0] == u'P' && label.GetData()[1] >= u'0' &&
            label.GetData()[1] <= u'3')
        {
            value->GetBox()->GetEditor()->SetValue(static_cast<double>(m_P[label.GetData()[1] - u'0']));
        }
    }
    m_Setting = false;
    PlacePivots();
}

// Puts the three handles on the curve at the fixed inputs -1, 0 and 1. Both derive methods end
// here, so the handles follow a change of shape as well as one of coefficients.
void qzmodeleditor_partframe_servoclassic::PlacePivots()
{
    const float x[3] = {-1.0f, 0.0f, 1.0f};
    const float y[3] = {EvaluateCurve(-1.0f), EvaluateCurve(0.0f), EvaluateCurve(1.0f)};
    m_Plot->SetPivots(3, x, y, 0);
}

void qzmodeleditor_partframe_servoclassic::OnChange(qzguiobject* sender)
{
    if (sender == nullptr || m_Setting)
    {
        return;
    }
    if (sender == GetRevertButton())
    {
        ReadValues();
        return;
    }
    if (sender == m_Plot)
    {
        float x[3];
        float y[3];
        // The three heights map to Min, Offset and Max by position, so anything but a full set of
        // three is ignored.
        if (m_Plot->GetPivots(3, x, y) == 3)
        {
            m_Min = y[0];
            m_Offset = y[1];
            m_Max = y[2];
            ShowShape();
            // A drag keeps Expo and spreads the new half-span by it. Pulling the right end of
            // output = input from 1 to 1.2 gives h = 1.1, hence P1 = 1.1, P2 = 0.1 and P3 = 0.
            DeriveCoefficients();
            m_Touched = true;
        }
        return;
    }
    if (sender == m_Reset)
    {
        m_P[0] = 0.0f;
        m_P[1] = 1.0f;
        m_P[2] = 0.0f;
        m_P[3] = 0.0f;
        m_Touched = true;
        // The coefficients were set directly, so the shape values are derived from them, the
        // opposite direction to a drag. The component keeps its old curve until WriteValues.
        DeriveShape();
        return;
    }
    for (int i = 0; i < 4; ++i)
    {
        if (m_ShapeFrames[i] != nullptr && sender == m_ShapeFrames[i])
        {
            const auto value = static_cast<float>(m_ShapeFrames[i]->GetBox()->GetEditor()->GetValue());
            float* shape[4] = {&m_Min, &m_Max, &m_Expo, &m_Offset};
            // An event that brings the value already held must not mark the curve as touched, or
            // saving would rewrite the coefficients without an edit.
            if (*shape[i] != value)
            {
                *shape[i] = value;
                m_Touched = true;
                DeriveCoefficients();
            }
            return;
        }
    }
    for (qzmodeleditor_propertyframe* frame : GetPropertyFrames())
    {
        const qzstring& label = frame->GetDisplayName();
        qzmodeleditor_propertyframe_double* value = CurveDoubleFrame(frame);
        if (sender == frame && value != nullptr && label.GetLength() == 2 && label.GetData()[0] == u'P' &&
            label.GetData()[1] >= u'0' && label.GetData()[1] <= u'3')
        {
            // Only m_P follows here; m_Touched is left alone, so such a change does not by itself
            // make WriteValues store the whole set of coefficients.
            m_P[label.GetData()[1] - u'0'] = static_cast<float>(value->GetBox()->GetEditor()->GetValue());
        }
    }
}

// ---- servolinear

qzmodeleditor_partframe_servolinear::qzmodeleditor_partframe_servolinear(const qzstring& name, const qzstring& typeText)
    : qzmodeleditor_partframe(name, typeText)
{
    m_Reset = new qzguibutton(qzmodeleditor_ResetText.GetText());
    m_Plot = CurvePlot(-1.0f, 1.0f, -1.5f, 1.5f, kMaxPoints, nullptr);
    CurveServoMarkers(*m_Plot);
    qzguiframe* middle = CurveLayout(*this, m_Reset, m_Box, m_Plot, 200, 300);
    CurveServoLabels(*middle);
}

void qzmodeleditor_partframe_servolinear::SetPart(qzuniverse* component, qzguiselectorframe* treeEntry)
{
    qzmodeleditor_partframe::SetPart(component, treeEntry);
    // Reads through GetComponent, which the base call above has to set first.
    LoadPoints();
}

void qzmodeleditor_partframe_servolinear::ReadValues()
{
    qzmodeleditor_partframe::ReadValues();
    LoadPoints();
}

void qzmodeleditor_partframe_servolinear::LoadPoints()
{
    qzuniverse* component = GetComponent();
    // The largest value means "no limit"; only a servolinear narrows it to its own point count,
    // which may be smaller than its lists.
    uint64_t count = ~0ull;
    if (component != nullptr && component->GetObjectType().IsDerivedFrom(servolinear::GetType()))
    {
        count = static_cast<servolinear*>(component)->GetPointCount();
    }
    m_ReadOnly = CurveLoadPivots(*m_Plot, CurveList(component, "InputPosition"), CurveList(component, "OutputPosition"),
                                 count, kMaxPoints);
    // Cleared after the pivots are placed, so that an event raised by placing them cannot leave
    // the curve marked as edited.
    m_Touched = false;
}

void qzmodeleditor_partframe_servolinear::WriteValues()
{
    qzmodeleditor_partframe::WriteValues();
    qzlist<double>* xs = CurveList(GetComponent(), "InputPosition");
    qzlist<double>* ys = CurveList(GetComponent(), "OutputPosition");
    // A curve shown cut must not be written, as the points beyond the plot's array would be lost.
    // Both lists must exist, since x and y are stored as pairs.
    if (!m_Touched || m_ReadOnly || xs == nullptr || ys == nullptr)
    {
        return;
    }
    float x[qzguipivotplot::kMaxPoints];
    float y[qzguipivotplot::kMaxPoints];
    const int n = m_Plot->GetPivots(qzguipivotplot::kMaxPoints, x, y);
    // Both lists follow the point count, so that the loader's count (the shorter list) agrees after a save.
    CurveStore(*xs, x, n);
    CurveStore(*ys, y, n);
    // The component cannot be null here, because a list was found in it above.
    if (GetComponent()->GetObjectType().IsDerivedFrom(servolinear::GetType()))
    {
        static_cast<servolinear*>(GetComponent())->SetPointCount(static_cast<uint32_t>(n));
    }
    m_Touched = false;
}

void qzmodeleditor_partframe_servolinear::OnChange(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == GetRevertButton())
    {
        ReadValues();
    }
    else if (sender == m_Reset)
    {
        // Brings back the normal limit, which loading a long curve may have raised.
        m_Plot->SetMaxPoints(kMaxPoints);
        CurveResetDiagonal(*m_Plot);
        // The diagonal replaces the whole curve, so nothing is cut any more and even a curve that
        // was too long becomes editable and can be saved.
        m_ReadOnly = false;
        m_Touched = true;
    }
    else if (sender == m_Plot && !m_ReadOnly)
    {
        // The plot itself holds the moved points until WriteValues fetches them; only the flag is
        // needed here.
        m_Touched = true;
    }
}

// ---- mixheli

namespace
{
struct CurveMixPair
{
    const char* x;
    const char* y;
};

// The position is the curve's index throughout this editor: plots, buttons, flags and the titles
// in qzmodeleditor_CurveTexts. Entries may be moved only together with those titles and the table
// cells.
constexpr CurveMixPair kCurveMixLists[qzmodeleditor_partframe_mixheli::kCurveCount] = {
    {"InputThrottleNormal", "OutputThrottleNormal"},       {"InputPitchNormal", "OutputPitchNormal"},
    {"InputThrottleIdleUp", "OutputThrottleIdleUp"},       {"InputPitchIdleUp", "OutputPitchIdleUp"},
    {"InputPitchAutorotation", "OutputPitchAutorotation"},
};
} // namespace

qzmodeleditor_partframe_mixheli::qzmodeleditor_partframe_mixheli(const qzstring& name, const qzstring& typeText)
    : qzmodeleditor_partframe(name, typeText)
{
    auto* table = new qzguitable(2, 5, 3, 0, 1);
    table->SetSizing(4, 4);
    AddChild(table, 5, qzguimargin(0), 1);
    // Collected first and added to the table afterwards, because the cells do not simply follow
    // the curve index.
    qzguiframe* panels[kCurveCount] = {};
    for (int i = 0; i < kCurveCount; ++i)
    {
        auto* panel = new qzguiframe;
        panel->SetExtraPadding(qzguimargin(8));
        panel->AddChild(CurveAxisLabel(qzmodeleditor_CurveTexts[i].GetText(), 0, 0.0f), 7, qzguimargin(4), 1);
        auto* box = new qzguiwhitebox;
        box->ApplySkin();
        box->SetSizing(4, 4);
        panel->AddChild(box, 7, qzguimargin(4), 1);
        m_Plots[i] = CurvePlot(-1.0f, 1.0f, -1.0f, 1.0f, kMaxPoints, nullptr);
        m_Plots[i]->GetVerticalMarkers().PushBack(0.0f);
        m_Plots[i]->GetHorizontalMarkers().PushBack(0.0f);
        m_Plots[i]->SetSize(160, 160);
        m_Plots[i]->SetSizing(0, 0);
        qzguiobject_ConnectWith(m_Plots[i], 36, this, 36, static_cast<qzguiobject*>(m_Plots[i]));
        box->AddChild(m_Plots[i], 1, qzguimargin(2), 1);
        m_Resets[i] = new qzguibutton(qzmodeleditor_ResetText.GetText());
        panel->AddChild(m_Resets[i], 7, qzguimargin(4), 1);
        qzguiobject_ConnectWith(m_Resets[i], 5, this, 36, static_cast<qzguiobject*>(m_Resets[i]));
        panels[i] = panel;
    }
    // The autorotation pitch stands in the pitch column under the acro pitch.
    table->AddCell(panels[0], 4, qzguimargin(0));
    table->AddCell(panels[1], 4, qzguimargin(0));
    table->AddCell(panels[2], 4, qzguimargin(0));
    table->AddCell(panels[3], 4, qzguimargin(0));
    // An empty item fills the place under the throttle panels; without it the autorotation panel
    // would move into that column.
    table->AddCell(new qzguiitem, 4, qzguimargin(0));
    table->AddCell(panels[4], 4, qzguimargin(0));
}

void qzmodeleditor_partframe_mixheli::SetPart(qzuniverse* component, qzguiselectorframe* treeEntry)
{
    qzmodeleditor_partframe::SetPart(component, treeEntry);
    LoadCurves();
}

void qzmodeleditor_partframe_mixheli::ReadValues()
{
    qzmodeleditor_partframe::ReadValues();
    LoadCurves();
}

void qzmodeleditor_partframe_mixheli::LoadCurves()
{
    for (int i = 0; i < kCurveCount; ++i)
    {
        // Each pair is loaded on its own, so one overlong curve turns only its own plot read-only.
        // There is no point count to respect here, hence ~0.
        m_ReadOnly[i] = CurveLoadPivots(*m_Plots[i], CurveList(GetComponent(), kCurveMixLists[i].x),
                                        CurveList(GetComponent(), kCurveMixLists[i].y), ~0ull, kMaxPoints);
        m_Touched[i] = false;
    }
}

void qzmodeleditor_partframe_mixheli::WriteValues()
{
    qzmodeleditor_partframe::WriteValues();
    for (int i = 0; i < kCurveCount; ++i)
    {
        qzlist<double>* xs = CurveList(GetComponent(), kCurveMixLists[i].x);
        qzlist<double>* ys = CurveList(GetComponent(), kCurveMixLists[i].y);
        if (!m_Touched[i] || m_ReadOnly[i] || xs == nullptr || ys == nullptr)
        {
            // Goes on to the next curve instead of leaving: each of the five is touched, read-only
            // or missing independently of the others.
            continue;
        }
        float x[qzguipivotplot::kMaxPoints];
        float y[qzguipivotplot::kMaxPoints];
        const int n = m_Plots[i]->GetPivots(qzguipivotplot::kMaxPoints, x, y);
        CurveStore(*xs, x, n);
        CurveStore(*ys, y, n);
        m_Touched[i] = false;
    }
}

void qzmodeleditor_partframe_mixheli::OnChange(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == GetRevertButton())
    {
        ReadValues();
        return;
    }
    for (int i = 0; i < kCurveCount; ++i)
    {
        if (sender == m_Resets[i])
        {
            m_Plots[i]->SetMaxPoints(kMaxPoints);
            CurveResetDiagonal(*m_Plots[i]);
            // As the three points replace the old curve in full, the limit that kept it from being
            // saved no longer applies.
            m_ReadOnly[i] = false;
            m_Touched[i] = true;
        }
        else if (sender == m_Plots[i] && !m_ReadOnly[i])
        {
            m_Touched[i] = true;
        }
    }
}

// ---- enginebasic

qzmodeleditor_partframe_enginebasic::qzmodeleditor_partframe_enginebasic(const qzstring& name, const qzstring& typeText)
    : qzmodeleditor_partframe(name, typeText)
{
    // Both axes run from 0 to 1. LoadCurve divides speeds and powers by the axis tops and
    // WriteValues multiplies them back.
    m_Plot = CurvePlot(0.0f, 1.0f, 0.0f, 1.0f, kMaxPoints, nullptr);
    qzguiframe* middle = CurveLayout(*this, nullptr, m_Box, m_Plot, 240, 240);
    // These two labels are kept as members because their text depends on the loaded curve and is
    // set by LoadCurve.
    m_SpeedLabel = CurveAxisLabel(CurveText(""), 2, 0.0f);
    m_PowerLabel = CurveAxisLabel(CurveText(""), 2, 0.0f);
    middle->AddChild(CurveAxisLabel(CurveText("RPM"), 0, 0.0f), 26, qzguimargin(0), 1);
    middle->AddChild(CurveAxisLabel(CurveText("0"), 0, 0.0f), 27, qzguimargin(0), 1);
    middle->AddChild(m_SpeedLabel, 28, qzguimargin(0), 1);
    middle->AddChild(CurveAxisLabel(CurveText("Power(kW)"), 0, -90.0f), 32, qzguimargin(0), 1);
    middle->AddChild(CurveAxisLabel(CurveText("0"), 2, 0.0f), 22, qzguimargin(0), 1);
    middle->AddChild(m_PowerLabel, 21, qzguimargin(0), 1);
}

void qzmodeleditor_partframe_enginebasic::SetPart(qzuniverse* component, qzguiselectorframe* treeEntry)
{
    qzmodeleditor_partframe::SetPart(component, treeEntry);
    // Cleared so that a part without a suitable first frame does not go on using the frame of an
    // earlier one. The curve works without it; only the link to PowerMax is missing.
    m_PowerMaxFrame = nullptr;
    const auto& frames = GetPropertyFrames();
    if (frames.GetCount() > 0 && (m_PowerMaxFrame = CurveDoubleFrame(frames[0])) != nullptr)
    {
        qzguivalue<double>* editor = m_PowerMaxFrame->GetBox()->GetEditor();
        // The inner editor is connected in addition to its frame, so OnChange accepts either as
        // sender. A second event for the same change does no harm, as PowerMaxChanged returns when
        // the value is unchanged.
        qzguiobject_ConnectWith(editor, 36, this, 36, static_cast<qzguiobject*>(editor));
        // The lower bound stays above zero: scaling a curve to zero would flatten it, and no
        // factor could raise it again.
        editor->SetRange(0.001, 1000000.0, 0.1, 1.0, 3, true);
        m_PowerMaxFrame->ReadValue();
    }
    else
    {
        qzsysdebug::Debug(false, "qzmodeleditor", "PowerMax is not the first value. cannot find it!\n");
    }
    LoadCurve();
}

void qzmodeleditor_partframe_enginebasic::ReadValues()
{
    // Keeps events raised by the refilled frames from rescaling the old curve, which is still in
    // the plot until LoadCurve replaces it.
    m_Setting = true;
    qzmodeleditor_partframe::ReadValues();
    m_Setting = false;
    LoadCurve();
}

// Scales the curve into the unit square. With a top speed of 1000 rad/s and a top power of 750 W,
// the speed axis ends at 15000 RPM (about 1570.8 rad/s) and the power axis at 1500 W, so that
// point lands at about x = 0.637 and y = 0.5.
void qzmodeleditor_partframe_enginebasic::LoadCurve()
{
    m_Plot->SetPivots(0, nullptr, nullptr, 1);
    m_FarSpeeds.Clear();
    m_FarPowers.Clear();
    m_Touched = false;
    const qzlist<double>* speeds = CurveList(GetComponent(), "TorqueCurveRPM");
    const qzlist<double>* powers = CurveList(GetComponent(), "TorqueCurvePower");
    const uint64_t n = speeds != nullptr && powers != nullptr ? std::min(speeds->count, powers->count) : 0;
    double speedTop = 0.0;
    double powerTop = 0.0;
    for (uint64_t i = 0; i < n; ++i)
    {
        // Points at or beyond the limit do not count for the axes, or one far point would squeeze
        // the rest of the curve against the left edge. A NaN speed fails this comparison too.
        if ((*speeds)[i] < kSpeedLimit)
        {
            speedTop = std::max(speedTop, (*speeds)[i]);
            powerTop = std::max(powerTop, (*powers)[i]);
        }
    }
    m_LastPowerMax = static_cast<float>(powerTop);
    // The margins of 25% in speed and 50% in power leave room to drag points outwards. The speed
    // is rounded in RPM, so that the label shows a round number, and then turned back into rad/s.
    const std::vector<float> speedScale =
        qzmodeleditor_NiceScale(static_cast<float>(speedTop * 1.25 * kCurveRadPerSecToRpm));
    const std::vector<float> powerScale = qzmodeleditor_NiceScale(static_cast<float>(powerTop * 1.5));
    m_SpeedTop = speedScale.empty() ? 0.0f : static_cast<float>(speedScale[0] * kCurveRpmToRadPerSec);
    m_PowerTop = powerScale.empty() ? 0.0f : powerScale[0];
    // A curve without a positive power or speed has no axis: 1 maps its values as they are.
    const double speedDivisor = m_SpeedTop > 0.0f ? m_SpeedTop : 1.0;
    const double powerDivisor = m_PowerTop > 0.0f ? m_PowerTop : 1.0;

    float x[qzguipivotplot::kMaxPoints];
    float y[qzguipivotplot::kMaxPoints];
    int shown = 0;
    for (uint64_t i = 0; i < n; ++i)
    {
        const double speed = (*speeds)[i];
        const double power = (*powers)[i];
        // Points at the far end (and any that are no number) would be clamped into the plot on the first drag:
        // they are kept aside and written back as they were.
        if (!(speed < kSpeedLimit) || !std::isfinite(power) || shown >= qzguipivotplot::kMaxPoints)
        {
            m_FarSpeeds.PushBack(speed);
            m_FarPowers.PushBack(power);
            continue;
        }
        x[shown] = static_cast<float>(speed / speedDivisor);
        y[shown] = static_cast<float>(power / powerDivisor);
        ++shown;
    }
    // With the plot full, a last set-aside point below the speed limit belongs to the visible
    // range but found no room or has no finite power; the curve is then not offered for editing.
    m_ReadOnly = shown >= qzguipivotplot::kMaxPoints && m_FarSpeeds.GetCount() > 0 &&
                 m_FarSpeeds[m_FarSpeeds.GetCount() - 1] < kSpeedLimit;
    m_Plot->SetMaxPoints(std::max(kMaxPoints, shown));
    if (shown > 0)
    {
        m_Plot->SetPivots(shown, x, y, m_ReadOnly ? 0 : 1);
    }

    // The frame shows the curve's largest power; set only when it differs, so that an untouched PowerMax that
    // agrees with its curve is not counted as a change and keeps every bit.
    if (m_PowerMaxFrame != nullptr &&
        static_cast<float>(m_PowerMaxFrame->GetBox()->GetEditor()->GetValue()) != m_LastPowerMax)
    {
        // m_LastPowerMax already holds the new value, and the flag keeps the event from being
        // taken for a typed PowerMax.
        m_Setting = true;
        m_PowerMaxFrame->GetBox()->GetEditor()->SetValue(static_cast<double>(m_LastPowerMax));
        m_Setting = false;
    }

    char text[64];
    const double kw = m_PowerTop * 0.001;
    // Gives at least two significant digits: 1.5 kW gets one decimal, 0.15 kW two, and 15 kW none.
    // Zero is kept away from the logarithm and prints as "0".
    const int decimals = kw > 0.0 ? std::max(0, 1 - static_cast<int>(std::floor(std::log10(kw)))) : 0;
    if (decimals > 9)
    {
        std::snprintf(text, sizeof text, "%.15g", kw);
    }
    else
    {
        std::snprintf(text, sizeof text, "%.*f", decimals, kw);
    }
    m_PowerLabel->SetText(CurveText(text));
    // Rounding to whole RPM hides the small error left by converting to rad/s and back.
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(m_SpeedTop) * kCurveRadPerSecToRpm);
    m_SpeedLabel->SetText(CurveText(text));

    // LoadCurve runs again on each revert, so the old lines have to go before new ones are added.
    m_Plot->GetVerticalMarkers().Clear();
    m_Plot->GetHorizontalMarkers().Clear();
    m_Plot->GetVerticalMarkers().PushBack(0.0f);
    m_Plot->GetHorizontalMarkers().PushBack(0.0f);
    for (float tick : powerScale)
    {
        // The scale starts with the top itself, which gives a line at 1. m_PowerTop cannot be zero
        // here, because it is zero only when the scale is empty and the loop does not run.
        m_Plot->GetHorizontalMarkers().PushBack(tick / m_PowerTop);
    }
}

void qzmodeleditor_partframe_enginebasic::WriteValues()
{
    qzmodeleditor_partframe::WriteValues();
    qzlist<double>* speeds = CurveList(GetComponent(), "TorqueCurveRPM");
    qzlist<double>* powers = CurveList(GetComponent(), "TorqueCurvePower");
    if (!m_Touched || m_ReadOnly || speeds == nullptr || powers == nullptr)
    {
        return;
    }
    float x[qzguipivotplot::kMaxPoints];
    float y[qzguipivotplot::kMaxPoints];
    const int n = m_Plot->GetPivots(qzguipivotplot::kMaxPoints, x, y);
    // Must be the same divisors as in LoadCurve, including the 1 for a missing axis. The tops stay
    // fixed while the user edits, so a pivot at 0.5 on a 1500 W axis is stored as 750 W.
    const double speedTop = m_SpeedTop > 0.0f ? m_SpeedTop : 1.0f;
    const double powerTop = m_PowerTop > 0.0f ? m_PowerTop : 1.0f;
    speeds->Clear();
    powers->Clear();
    for (int i = 0; i < n; ++i)
    {
        speeds->PushBack(static_cast<double>(x[i]) * speedTop);
        powers->PushBack(static_cast<double>(y[i]) * powerTop);
    }
    // The points set aside follow the shown ones in the order they were read, with their original
    // values.
    for (uint64_t i = 0; i < m_FarSpeeds.GetCount(); ++i)
    {
        speeds->PushBack(m_FarSpeeds[i]);
        powers->PushBack(m_FarPowers[i]);
    }
    m_Touched = false;
}

// Scales the whole curve so that its largest power becomes the typed value. Going from 750 to 900
// W gives the factor 1.2, and a pivot at 0.5 on the 1500 W axis moves to 0.6; the axis itself does
// not change.
void qzmodeleditor_partframe_enginebasic::PowerMaxChanged()
{
    const auto value = static_cast<float>(m_PowerMaxFrame->GetBox()->GetEditor()->GetValue());
    if (value == m_LastPowerMax)
    {
        return;
    }
    // A curve of no power has no scale to keep: the new value is only remembered.
    if (m_LastPowerMax > 0.0f && !m_ReadOnly)
    {
        const float factor = value / m_LastPowerMax;
        float x[qzguipivotplot::kMaxPoints];
        float y[qzguipivotplot::kMaxPoints];
        const int n = m_Plot->GetPivots(qzguipivotplot::kMaxPoints, x, y);
        for (int i = 0; i < n; ++i)
        {
            y[i] *= factor;
        }
        // Passes the plot's present edit mode back, so that rescaling does not alter how the
        // points can be edited.
        m_Plot->SetPivots(n, x, y, m_Plot->GetEditMode());
        m_Touched = m_Touched || n > 0;
    }
    // Remembered even if nothing was scaled, so that the next change is measured from the value
    // now shown.
    m_LastPowerMax = value;
}

void qzmodeleditor_partframe_enginebasic::OnChange(qzguiobject* sender)
{
    if (sender == nullptr || m_Setting)
    {
        return;
    }
    if (sender == GetRevertButton())
    {
        ReadValues();
        return;
    }
    if (sender == m_Plot)
    {
        if (m_ReadOnly)
        {
            return;
        }
        m_Touched = true;
        if (m_PowerMaxFrame != nullptr)
        {
            // Starts from the first pivot, and from 0 for an empty plot, to find the new peak.
            float largest = m_Plot->GetPointCount() > 0 ? m_Plot->GetPivotY(0) : 0.0f;
            for (int i = 1; i < m_Plot->GetPointCount(); ++i)
            {
                largest = std::max(largest, m_Plot->GetPivotY(i));
            }
            // The reverse direction of PowerMaxChanged: the dragged peak sets PowerMax. The value
            // is remembered and the flag raised before the frame is set; otherwise its event would
            // scale the curve just dragged once more.
            m_LastPowerMax = largest * m_PowerTop;
            m_Setting = true;
            m_PowerMaxFrame->GetBox()->GetEditor()->SetValue(static_cast<double>(m_LastPowerMax));
            m_Setting = false;
        }
        return;
    }
    if (m_PowerMaxFrame != nullptr &&
        (sender == m_PowerMaxFrame || sender == static_cast<qzguiobject*>(m_PowerMaxFrame->GetBox()->GetEditor())))
    {
        PowerMaxChanged();
    }
}
