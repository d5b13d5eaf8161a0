#include "sim/editor/qzmodeleditor_airfoil.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiplot.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "physics/aero/airfoil_library.h"
#include "physics/model/qzuniverse.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_texts.h"
#include "sim/editor/qzmodeleditor_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr float kAirfoilDegree = 0.017453292f; // rad
constexpr int kAirfoilPlotSide = 300;          // pixels
constexpr int kAirfoilBoxSide = 304;
constexpr int kAirfoilChooserWidth = 120;
constexpr int kAirfoilLabelSize = 14;
constexpr int kAirfoilTextStyle = 4;
constexpr int32_t kAirfoilChooserEditLevel = 7;

struct airfoilplot_colour
{
    float red, green, blue;
};

constexpr airfoilplot_colour kAirfoilLiftColour{0.2f, 0.8f, 0.2f};
constexpr airfoilplot_colour kAirfoilDragColour{0.8f, 0.2f, 0.2f};
constexpr airfoilplot_colour kAirfoilMomentColour{0.8f, 0.8f, 0.2f};
constexpr airfoilplot_colour kAirfoilBlack{0.0f, 0.0f, 0.0f};

// The chooser's row: the "Select Airfoil Preset:" label and the list box; no member of its own.
class qzmodeleditor_propertyframe_airfoilpreset : public qzmodeleditor_propertyframe
{
public:
    explicit qzmodeleditor_propertyframe_airfoilpreset(qzguilistbox* chooser)
        : qzmodeleditor_propertyframe(qzmodeleditor_AirfoilSelectText.GetText())
    {
        AddNameLabel();
        AddChild(chooser, 4, qzguimargin(2), 1);
        // The label is longer than the other frames' names: its column widens to show it whole.
        const int32_t textWidth =
            chooser->WidthToShow(qzmodeleditor_AirfoilSelectText.GetText()) - chooser->WidthToShow(qzstring());
        if (textWidth > GetLabelColumn()->GetWidth())
        {
            GetLabelColumn()->SetSize(textWidth, 0);
        }
    }
};

qzguitext* AirfoilLabel(const qzstring& text, int alignment, const airfoilplot_colour& colour, float angle, int style)
{
    return new qzguitext(text, alignment, kAirfoilLabelSize, colour.red, colour.green, colour.blue, 1.0f, angle, style);
}

// A number with one decimal, signed as asked, with the degree sign after it when asked.
qzstring AirfoilNumber(const char* sign, double value, bool degrees)
{
    char number[32];
    std::snprintf(number, sizeof number, "%s%.1f", sign, value);
    qzstring text = qzstring::ConstructFromChars(~0ull, number);
    if (degrees)
    {
        const char16_t degree[] = {u'\u00B0', 0};
        text = text.Concat(qzstring::ConstructFromUtf16(~0ull, degree));
    }
    return text;
}

qzstring AirfoilText(const char* text)
{
    return qzstring::ConstructFromChars(~0ull, text);
}

airfoil_coefficients AirfoilSample(const airfoil& section, float angle)
{
    const double a = static_cast<double>(angle);
    return section.GetCoefficients(std::cos(a), -std::sin(a), qzmodeleditor_partframe_airfoil::kCurveSpeedWeight, 0.0);
}

float AirfoilLift(void* section, float angle)
{
    return static_cast<float>(AirfoilSample(*static_cast<const airfoil*>(section), angle).Cl);
}

float AirfoilDrag(void* section, float angle)
{
    return static_cast<float>(AirfoilSample(*static_cast<const airfoil*>(section), angle).Cd);
}

float AirfoilMoment(void* section, float angle)
{
    return static_cast<float>(AirfoilSample(*static_cast<const airfoil*>(section), angle).Cm);
}

bool AirfoilMatches(const airfoil& preset, const airfoil& section)
{
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        const auto index = static_cast<airfoil_coefficient>(i);
        // A NaN on either side never matches.
        if (!(std::fabs(preset.GetCoefficient(index) - section.GetCoefficient(index)) <
              qzmodeleditor_partframe_airfoil::kPresetTolerance))
        {
            return false;
        }
    }
    return true;
}

qzmodeleditor_partframe* MakeAirfoilEditor(const qzstring& name, const qzstring& typeText)
{
    return new qzmodeleditor_partframe_airfoil(name, typeText);
}
} // namespace

void qzmodeleditor_RegisterAirfoilEditor()
{
    qzmodeleditor_RegisterPartFrame(qzstring_view("airfoil"), &MakeAirfoilEditor);
}

qzmodeleditor_partframe_airfoil::qzmodeleditor_partframe_airfoil(const qzstring& name, const qzstring& typeText)
    : qzmodeleditor_partframe(name, typeText)
    , m_Library(&airfoil_library::GetProcessLibrary())
{
    // The curves stand above the property frames, not beside them: side by side the two need more than the
    // editor window's part column offers, and the frames' labels would be cut.
    auto* outer = new qzguiframe;
    outer->SetSizing(4, 4);
    AddChild(outer, 12, qzguimargin(0), 1);
    auto* middle = new qzguiframe;
    middle->SetSizing(4, 4);
    outer->AddChild(middle, 7, qzguimargin(54, 4, 4, 20), 1);
    m_Box = new qzguiwhitebox;
    m_Box->ApplySkin();
    m_Box->SetSizing(0, 0);
    m_Box->SetSize(kAirfoilBoxSide, kAirfoilBoxSide);
    middle->AddChild(m_Box, 1, qzguimargin(5), 1);

    // The three rotated names are padded alike: centred on one spot they read at the start, the middle and the end
    // of the left axis.
    middle->AddChild(AirfoilLabel(qzmodeleditor_AngleText.GetText(), 0, kAirfoilBlack, 0.0f, 0), 26, qzguimargin(0), 1);
    middle->AddChild(AirfoilLabel(AirfoilNumber("-", 25.0, true), 0, kAirfoilBlack, 0.0f, 0), 27, qzguimargin(0), 1);
    middle->AddChild(AirfoilLabel(AirfoilNumber("+", 25.0, true), 0, kAirfoilBlack, 0.0f, 0), 28, qzguimargin(0), 1);
    middle->AddChild(AirfoilLabel(AirfoilText("Cl           "), 0, kAirfoilLiftColour, -90.0f, kAirfoilTextStyle), 32,
                     qzguimargin(0), 1);
    middle->AddChild(AirfoilLabel(AirfoilText("     Cd      "), 0, kAirfoilDragColour, -90.0f, kAirfoilTextStyle), 32,
                     qzguimargin(0), 1);
    middle->AddChild(AirfoilLabel(AirfoilText("           Cm"), 0, kAirfoilMomentColour, -90.0f, kAirfoilTextStyle), 32,
                     qzguimargin(0), 1);
    middle->AddChild(AirfoilLabel(AirfoilNumber("-", 2.0, false), 2, kAirfoilLiftColour, 0.0f, 0), 22, qzguimargin(0),
                     1);
    middle->AddChild(AirfoilLabel(AirfoilNumber("+", 2.0, false), 2, kAirfoilLiftColour, 0.0f, 0), 21, qzguimargin(0),
                     1);
    middle->AddChild(AirfoilLabel(AirfoilNumber("", -0.5, false), 2, kAirfoilDragColour, 0.0f, 0), 25, qzguimargin(0),
                     1);
    middle->AddChild(AirfoilLabel(AirfoilNumber("", 0.5, false), 2, kAirfoilDragColour, 0.0f, 0), 24, qzguimargin(0),
                     1);

    m_Box->AddChild(AirfoilLabel(qzmodeleditor_MomentText.GetText(), 0, kAirfoilMomentColour, 0.0f, kAirfoilTextStyle),
                    15, qzguimargin(2), 1);
    m_Box->AddChild(AirfoilLabel(qzmodeleditor_DragText.GetText(), 0, kAirfoilDragColour, 0.0f, kAirfoilTextStyle), 15,
                    qzguimargin(2), 1);
    m_Box->AddChild(AirfoilLabel(qzmodeleditor_LiftText.GetText(), 0, kAirfoilLiftColour, 0.0f, kAirfoilTextStyle), 15,
                    qzguimargin(2), 1);

    // The plots sample the edited section, which lives as long as they do; made once, so that a part set again
    // keeps them.
    struct plot_row
    {
        qzguiplot::ContextCurve curve;
        float minimum, maximum;
        airfoilplot_colour colour;
    };

    const plot_row rows[kCurveCount] = {
        {AirfoilLift, -2.0f, 2.0f, kAirfoilLiftColour},
        {AirfoilDrag, -0.5f, 0.5f, kAirfoilDragColour},
        {AirfoilMoment, -0.5f, 0.5f, kAirfoilMomentColour},
    };
    for (int32_t i = 0; i < kCurveCount; ++i)
    {
        auto* plot = new qzguiplot(rows[i].curve, static_cast<void*>(&m_Edited), rows[i].minimum, rows[i].maximum);
        plot->SetSize(kAirfoilPlotSide, kAirfoilPlotSide);
        plot->SetSizing(0, 0);
        plot->SetColour({rows[i].colour.red, rows[i].colour.green, rows[i].colour.blue, 1.0f});
        qzguiobject_ConnectWith(plot, 36, this, 36, static_cast<qzguiobject*>(plot));
        m_Plots[i] = plot;
    }
    for (float y : {-1.5f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f})
    {
        m_Plots[kLift]->GetHorizontalMarkers().PushBack(y);
    }
    for (float degrees : {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f})
    {
        m_Plots[kLift]->GetVerticalMarkers().PushBack(degrees * kAirfoilDegree);
    }
    for (qzguiplot* plot : m_Plots)
    {
        m_Box->AddChild(plot, 1, qzguimargin(3), 0);
    }
}

// The edited section goes first (its members), then the frames and plots with the base.
qzmodeleditor_partframe_airfoil::~qzmodeleditor_partframe_airfoil() = default;

void qzmodeleditor_partframe_airfoil::SetPart(qzuniverse* component, qzguiselectorframe* treeEntry)
{
    // Registered for the type name "airfoil"; anything else is shown as the defaults and never written.
    m_Airfoil = component != nullptr && component->GetObjectType().IsDerivedFrom(airfoil::GetType())
                    ? static_cast<airfoil*>(component)
                    : nullptr;
    if (m_Airfoil != nullptr)
    {
        m_Edited.CopyCoefficients(*m_Airfoil);
    }
    m_Touched = false;
    BindPart(component, treeEntry);

    m_Chooser = new qzguilistbox;
    FillChooser();
    // Wide enough for the longest preset name: names of one family differ only at their ends.
    int32_t width = kAirfoilChooserWidth;
    for (uint64_t i = 0; m_Library != nullptr && i < m_Library->GetCount(); ++i)
    {
        if (const airfoil* preset = m_Library->Get(i))
        {
            width = std::max(width, m_Chooser->WidthToShow(preset->GetName()));
        }
    }
    m_Chooser->SetMinSize(width, 0);
    m_Chooser->SetSize(width, m_Chooser->GetHeight());
    qzguiobject_ConnectWith(m_Chooser, 36, this, 36, static_cast<qzguiobject*>(m_Chooser));
    AddPropertyFrame(new qzmodeleditor_propertyframe_airfoilpreset(m_Chooser), 0, kAirfoilChooserEditLevel);

    AddMemberFrames(m_Edited);
    OnChange(nullptr);
}

void qzmodeleditor_partframe_airfoil::FillChooser()
{
    if (m_Library == nullptr)
    {
        return;
    }
    for (uint64_t i = 0; i < m_Library->GetCount(); ++i)
    {
        const airfoil* preset = m_Library->Get(i);
        m_Chooser->AddItem(preset != nullptr ? preset->GetName() : qzstring());
    }
}

int32_t qzmodeleditor_partframe_airfoil::FindMatchingPreset() const
{
    if (m_Library == nullptr)
    {
        return -1;
    }
    for (uint64_t i = 0; i < m_Library->GetCount(); ++i)
    {
        const airfoil* preset = m_Library->Get(i);
        if (preset != nullptr && AirfoilMatches(*preset, m_Edited))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

float qzmodeleditor_partframe_airfoil::EvaluateCoefficient(Curve curve, float angle) const
{
    void* section = const_cast<airfoil*>(&m_Edited);
    switch (curve)
    {
    case kLift:
        return AirfoilLift(section, angle);
    case kDrag:
        return AirfoilDrag(section, angle);
    case kMoment:
        return AirfoilMoment(section, angle);
    default:
        return 0.0f;
    }
}

void qzmodeleditor_partframe_airfoil::ShowMatchingPreset()
{
    if (m_Chooser == nullptr)
    {
        return;
    }
    const bool busy = m_Busy;
    m_Busy = true;
    qzguiselectablegroup* group = m_Chooser->GetList()->GetGroup();
    const int32_t found = FindMatchingPreset();
    if (found >= 0 && static_cast<uint64_t>(found) < group->GetMembers().GetCount())
    {
        qzguiselectorframe* entry = group->GetMembers()[static_cast<uint64_t>(found)];
        if (group->GetAnchor() != entry)
        {
            group->Select(entry);
        }
        if (qzguiitem* text = entry->FindTextItem())
        {
            m_Chooser->SetText(text->GetText());
        }
    }
    else
    {
        group->ClearSelection();
        m_Chooser->SetText(qzmodeleditor_ModifiedText.GetText());
    }
    m_Busy = busy;
}

void qzmodeleditor_partframe_airfoil::RefreshAll()
{
    qzmodeleditor_partframe::WriteValues();
    m_Edited.ClampCoefficients();
    qzmodeleditor_partframe::ReadValues();
    ShowMatchingPreset();
}

void qzmodeleditor_partframe_airfoil::OnChange(qzguiobject* sender)
{
    if (m_Busy)
    {
        return;
    }
    m_Busy = true;
    ++m_ChangeCount;
    if (sender != nullptr && sender == m_Chooser)
    {
        const int32_t index = m_Chooser->GetList()->GetGroup()->GetAnchorIndex();
        const airfoil* preset =
            index >= 0 && m_Library != nullptr ? m_Library->Get(static_cast<uint64_t>(index)) : nullptr;
        if (preset != nullptr)
        {
            m_Edited.CopyCoefficients(*preset);
            qzmodeleditor_partframe::ReadValues();
            m_Touched = true;
        }
    }
    else
    {
        if (sender != nullptr && sender == GetRevertButton())
        {
            ReadValues();
        }
        // Only what the user typed counts: frames also raise their event when they are set or change units.
        m_Touched = m_Touched || AnyFrameEdited();
        RefreshAll();
    }
    m_Busy = false;
}

bool qzmodeleditor_partframe_airfoil::AnyFrameEdited() const
{
    for (qzmodeleditor_propertyframe* frame : GetPropertyFrames())
    {
        if (frame->IsEdited())
        {
            return true;
        }
    }
    return false;
}

void qzmodeleditor_partframe_airfoil::ReadValues()
{
    // The frames raise their change event as they are set: no edit of the user's.
    const bool busy = m_Busy;
    m_Busy = true;
    if (m_Airfoil != nullptr)
    {
        m_Edited.CopyCoefficients(*m_Airfoil);
    }
    m_Touched = false;
    qzmodeleditor_partframe::ReadValues();
    // Also when the window reverts every part: the chooser never names a preset the frames no longer show.
    ShowMatchingPreset();
    m_Busy = busy;
}

void qzmodeleditor_partframe_airfoil::WriteValues()
{
    if (AnyFrameEdited())
    {
        // A value typed but not yet confirmed is limited as a confirmed one is.
        const bool busy = m_Busy;
        m_Busy = true;
        RefreshAll();
        m_Busy = busy;
        m_Touched = true;
    }
    // A section nobody changed keeps every bit, also values beyond the editing ranges.
    if (m_Airfoil != nullptr && m_Touched)
    {
        m_Airfoil->CopyCoefficients(m_Edited);
    }
    m_Touched = false;
}
