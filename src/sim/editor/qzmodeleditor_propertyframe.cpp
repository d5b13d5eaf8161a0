/*
 * Shows single members of a component in editing widgets and copies changed values back into the
 * component's memory. Each constructor builds its label and widget and then reads the member, and
 * WriteValue later stores only what the user changed. Bool and int frames find a change by
 * comparing the widget with what it held when read, while float64 frames track the displayed text
 * through a qzmodeleditor_shownnumber on each change event. Reference frames keep a candidate list
 * parallel to the list box and note whether the user picked an entry. Changes the frames make to
 * their own widgets are guarded by flags, so they do not count as edits.
 */
#include "sim/editor/qzmodeleditor_propertyframe.h"

#include "core/types/qztype.h"
#include "gui/base/qzgui_units.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilist.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/base/qzguiobject.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitable.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivaluebox.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace
{
// Fixed, so that the editors of frames stacked below each other start at the same distance from
// the left.
constexpr int32_t kPropertyLabelWidth = 160;
constexpr int32_t kPropertyFontSize = 14;
constexpr int32_t kPropertyMaxSize = 10000000;
constexpr double kPropertyLimit = 1000000.0;
constexpr int32_t kPropertyDecimals = 3;
constexpr double kPropertySmallStep = 0.1;
constexpr double kPropertyBigStep = 1.0;
constexpr double kPropertyAutoStepFactor = 0.1;
constexpr double kPropertyMinimumAutoStep = 0.001; // max(0.001, 0.1 to the power of the decimals)

qzguitext* PropertyText(const qzstring& text)
{
    return new qzguitext(text, 0, kPropertyFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

// The float64 boxes' range, steps and display: three decimals, trimmed, steps following the value.
void SetUpFloat64Editor(qzguivalue<double>& editor, double minimum)
{
    editor.SetRange(minimum, kPropertyLimit, kPropertySmallStep, kPropertyBigStep, kPropertyDecimals, true);
    editor.SetAutoStep(kPropertyAutoStepFactor, kPropertyMinimumAutoStep);
}

void SetFloat64Unit(qzguivalue<double>& editor, int unitSystem, int32_t group)
{
    // Needed for the call but not used: the box gets the factor with an empty unit text, because
    // the unit's name stands in the label column.
    qzstring unitName;
    const double factor = qzmodeleditor_propertyframe::GetUnitFactor(unitSystem, group, unitName);
    editor.SetUnitText(qzstring(), factor);
}
} // namespace

// ---- base

qzmodeleditor_propertyframe::qzmodeleditor_propertyframe(const qzstring& name)
    : m_Name(name)
{
    SetSizing(2, 4);
    m_LabelColumn = new qzguiframe;
    m_LabelColumn->SetSize(kPropertyLabelWidth, 0);
    m_LabelColumn->SetSizing(0, 4);
    AddChild(m_LabelColumn, 18, qzguimargin(4), 1);
}

double qzmodeleditor_propertyframe::GetUnitFactor(int unitSystem, int32_t group, qzstring& unitName)
{
    // Cleared before the checks, so a caller that gets the fallback factor 1.0 also gets an empty
    // name and shows no unit.
    unitName = qzstring();
    // Six bits of the flag word reach further than the tables' rows: those groups are plain numbers.
    if (unitSystem < 0 || unitSystem >= kGuiUnitSystems || group < 0 || group >= kGuiUnitQuantities)
    {
        return 1.0;
    }
    const double factor = qzgui_UnitFactors[static_cast<size_t>(unitSystem)][static_cast<size_t>(group)];
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // factors; the second test rejects infinity.
    if (!(factor > 0.0) || !std::isfinite(factor))
    {
        return 1.0;
    }
    unitName = qzgui_UnitNames[static_cast<size_t>(unitSystem)][static_cast<size_t>(group)];
    return factor;
}

bool qzmodeleditor_propertyframe::UpdateDisplay(int unitSystem, int32_t threshold)
{
    // Frames that never called AddUnitLabel, such as the bool and int ones, have no label to fill.
    if (m_UnitLabel != nullptr)
    {
        qzstring unitName;
        // Only the name is used here; the float64 frames pass the factor to their boxes in their
        // own overrides before calling this one.
        GetUnitFactor(unitSystem, m_UnitGroup, unitName);
        if (unitName.GetLength() > 0)
        {
            m_UnitLabel->SetText(qzstring(" (").Concat(unitName).Concat(qzstring(") ")));
        }
        else
        {
            m_UnitLabel->SetText(qzstring());
        }
    }
    // A level equal to the threshold is shown: with threshold 2, a frame of level 2 opens and one
    // of level 1 closes.
    if (m_EditLevel < threshold)
    {
        Close();
        return false;
    }
    Open();
    return true;
}

void qzmodeleditor_propertyframe::AddNameLabel()
{
    m_LabelColumn->AddChild(PropertyText(m_Name), 4, qzguimargin(0), 1);
}

void qzmodeleditor_propertyframe::AddUnitLabel()
{
    // Stays empty until UpdateDisplay runs, since the unit group is set only after construction.
    m_UnitLabel = PropertyText(qzstring());
    m_LabelColumn->AddChild(m_UnitLabel, 4, qzguimargin(0), 1);
}

void qzmodeleditor_propertyframe::AddEditor(qzguiitem* widget)
{
    AddChild(widget, 4, qzguimargin(2), 1);
    // The widget is passed along as sender, so that OnChildEvent can tell which editor changed.
    qzguiobject_ConnectWith(widget, 36, this, 36, static_cast<qzguiobject*>(widget));
}

// ---- bool

qzmodeleditor_propertyframe_bool::qzmodeleditor_propertyframe_bool(const qzstring& name, uint8_t* value)
    : qzmodeleditor_propertyframe(name)
    , m_Value(value)
{
    AddNameLabel();
    m_Box = new qzguicheckbox(qzstring());
    AddEditor(m_Box);
    // Comes last because it fills m_Box. Called from a constructor, it runs this class's version
    // even if a further class derives from it.
    ReadValue();
}

void qzmodeleditor_propertyframe_bool::ReadValue()
{
    if (m_Value == nullptr)
    {
        return;
    }
    // Any nonzero byte counts as ticked. A stored 2 stays 2 as long as the tick is unchanged and
    // becomes 1 only after an edit.
    m_Shown = *m_Value != 0;
    m_Box->SetChecked(m_Shown);
}

bool qzmodeleditor_propertyframe_bool::IsEdited() const
{
    // Compares states, not clicks: ticking and unticking again leaves the member unedited. A null
    // member never counts as edited, which also protects WriteValue.
    return m_Value != nullptr && m_Box->IsChecked() != m_Shown;
}

void qzmodeleditor_propertyframe_bool::WriteValue()
{
    if (IsEdited())
    {
        *m_Value = m_Box->IsChecked() ? 1 : 0;
        m_Shown = m_Box->IsChecked();
    }
}

// ---- int32 and uint32

qzmodeleditor_propertyframe_int::qzmodeleditor_propertyframe_int(const qzstring& name, void* value, bool isUnsigned)
    : qzmodeleditor_propertyframe(name)
    , m_Value(value)
    , m_Unsigned(isUnsigned)
{
    AddNameLabel();
    m_Box = new qzguivalueupdownbox<double>;
    // A double holds every 32-bit integer exactly, so neither the limits nor the values shown lose
    // anything on the way through the box.
    const double minimum = isUnsigned ? 0.0 : static_cast<double>(std::numeric_limits<int32_t>::min());
    const double maximum = isUnsigned ? static_cast<double>(std::numeric_limits<uint32_t>::max())
                                      : static_cast<double>(std::numeric_limits<int32_t>::max());
    m_Box->GetEditor()->SetRange(minimum, maximum, 1.0, 10.0, 0, true);
    m_Box->SetMinSize(80, 0);
    m_Box->SetSize(80, m_Box->GetHeight());
    m_Box->SetMaxSize(kPropertyMaxSize, kPropertyMaxSize);
    AddEditor(m_Box);
    ReadValue();
}

void qzmodeleditor_propertyframe_int::ReadValue()
{
    if (m_Value == nullptr)
    {
        return;
    }
    if (m_Unsigned)
    {
        uint32_t stored = 0;
        // The member is known only as an untyped address, so its four bytes are copied into a
        // variable of the right type.
        std::memcpy(&stored, m_Value, sizeof stored);
        m_Box->GetEditor()->SetValue(static_cast<double>(stored));
    }
    else
    {
        int32_t stored = 0;
        std::memcpy(&stored, m_Value, sizeof stored);
        m_Box->GetEditor()->SetValue(static_cast<double>(stored));
    }
    // Taken back from the box instead of from the stored number, so that any adjustment made by
    // the box itself does not look like an edit.
    m_Shown = m_Box->GetEditor()->GetValue();
}

bool qzmodeleditor_propertyframe_int::IsEdited() const
{
    return m_Value != nullptr && m_Box->GetEditor()->GetValue() != m_Shown;
}

void qzmodeleditor_propertyframe_int::WriteValue()
{
    if (!IsEdited())
    {
        return;
    }
    // The box keeps the value inside the member type's range, in whole steps.
    const double value = std::round(m_Box->GetEditor()->GetValue());
    // The two types need separate conversions: 3000000000 fits a uint32 but lies beyond the int32
    // maximum of 2147483647.
    if (m_Unsigned)
    {
        const uint32_t stored = static_cast<uint32_t>(value);
        std::memcpy(m_Value, &stored, sizeof stored);
    }
    else
    {
        const int32_t stored = static_cast<int32_t>(value);
        std::memcpy(m_Value, &stored, sizeof stored);
    }
    // The written value becomes the new reference, so a second WriteValue without further input
    // does nothing.
    m_Shown = m_Box->GetEditor()->GetValue();
}

// ---- shown float64 numbers

void qzmodeleditor_shownnumber::Show(qzguivalue<double>& editor, double value)
{
    // A change event raised by SetValue reaches Changed while this flag is set and is ignored
    // there.
    reading = true;
    editor.SetValue(value);
    reading = false;
    // The text is the reference, not the number. With factor 1 a member of 1.23456 shows as 1.235;
    // if the box later re-reads that text its value becomes 1.235, but the text is the same, so
    // the member keeps 1.23456.
    text = editor.FormatValue(false);
    edited = false;
}

void qzmodeleditor_shownnumber::Changed(const qzguivalue<double>& editor)
{
    if (!reading)
    {
        // Worked out afresh at each change, so typing the original text back in withdraws the
        // edit.
        edited = !(editor.FormatValue(false) == text);
    }
}

void qzmodeleditor_shownnumber::Refresh(const qzguivalue<double>& editor)
{
    // An edited number keeps its flag and its old reference text, so switching units does not drop
    // an edit that is still to be written.
    if (!edited)
    {
        text = editor.FormatValue(false);
    }
}

// ---- float64

qzmodeleditor_propertyframe_double::qzmodeleditor_propertyframe_double(const qzstring& name, double* value,
                                                                       bool nonNegative)
    : qzmodeleditor_propertyframe(name)
    , m_Value(value)
{
    AddNameLabel();
    m_Box = new qzguivalueupdownbox<double>;
    // Only the lower limit depends on the member; the upper one is kPropertyLimit in both cases.
    SetUpFloat64Editor(*m_Box->GetEditor(), nonNegative ? 0.0 : -kPropertyLimit);
    m_Box->SetMinSize(100, 0);
    m_Box->SetSize(100, m_Box->GetHeight());
    m_Box->SetMaxSize(kPropertyMaxSize, kPropertyMaxSize);
    AddUnitLabel();
    AddEditor(m_Box);
    ReadValue();
}

void qzmodeleditor_propertyframe_double::ReadValue()
{
    if (m_Value != nullptr)
    {
        m_Shown.Show(*m_Box->GetEditor(), *m_Value);
    }
}

void qzmodeleditor_propertyframe_double::WriteValue()
{
    // Both tests are needed: typing into the box can set the edited flag even when there is no
    // member to write to.
    if (m_Value != nullptr && m_Shown.edited)
    {
        *m_Value = m_Box->GetEditor()->GetValue();
        // Showing the written value again takes its text as the new reference and clears the
        // edited flag.
        m_Shown.Show(*m_Box->GetEditor(), *m_Value);
    }
}

bool qzmodeleditor_propertyframe_double::UpdateDisplay(int unitSystem, int32_t threshold)
{
    // The old flag is saved and put back instead of simply cleared, so that a call arriving while
    // Show is setting the box does not end its protection early.
    const bool reading = m_Shown.reading;
    m_Shown.reading = true;
    SetFloat64Unit(*m_Box->GetEditor(), unitSystem, GetUnitGroup());
    m_Shown.reading = reading;
    // Has to follow the change of factor: the same value now has another text, and comparing with
    // the old one would report an edit nobody made.
    m_Shown.Refresh(*m_Box->GetEditor());
    return qzmodeleditor_propertyframe::UpdateDisplay(unitSystem, threshold);
}

void qzmodeleditor_propertyframe_double::OnChildEvent(qzguiobject* sender)
{
    if (sender == m_Box)
    {
        m_Shown.Changed(*m_Box->GetEditor());
    }
}

// ---- 3-vectors and 3 × 3 matrices

qzmodeleditor_propertyframe_vectord::qzmodeleditor_propertyframe_vectord(const qzstring& name, double* values,
                                                                         int32_t count)
    : qzmodeleditor_propertyframe(name)
    , m_Values(values)
    , m_Count(count < 0 ? 0 : (count > kMaxCount ? kMaxCount : count))
{
    AddNameLabel();
    AddUnitLabel();
    qzguiframe* holder = nullptr;
    // The count was limited to 0 to 9 above, so a count of 12 becomes 9 and gets the table. That
    // limit also keeps every index inside m_Boxes and m_Shown.
    if (m_Count == kMaxCount)
    {
        holder = new qzguitable(3, 3, 3, 0, 1);
    }
    else
    {
        holder = new qzguilist(4);
    }
    AddChild(holder, 4, qzguimargin(0), 1);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        auto* box = new qzguivaluebox<double>;
        SetUpFloat64Editor(*box->GetEditor(), -kPropertyLimit);
        box->SetMinSize(70, 0);
    box->SetSize(70, box->GetHeight());
        box->SetMaxSize(kPropertyMaxSize, kPropertyMaxSize);
        holder->AddChild(box, 4, qzguimargin(2), 1);
        // Connected by hand instead of through AddEditor, because the box is a child of the holder
        // and not of this frame.
        qzguiobject_ConnectWith(box, 36, this, 36, static_cast<qzguiobject*>(box));
        m_Boxes[i] = box;
    }
    ReadValue();
}

void qzmodeleditor_propertyframe_vectord::ReadValue()
{
    if (m_Values == nullptr)
    {
        return;
    }
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // Every element has its own shown text and flag, which lets WriteValue treat them
        // separately.
        m_Shown[i].Show(*m_Boxes[i]->GetEditor(), m_Values[i]);
    }
}

void qzmodeleditor_propertyframe_vectord::WriteValue()
{
    if (m_Values == nullptr)
    {
        return;
    }
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // Editing only the second element of (1.23456, 2, 3) stores that one and leaves the first
        // with all its decimals.
        if (m_Shown[i].edited)
        {
            m_Values[i] = m_Boxes[i]->GetEditor()->GetValue();
            m_Shown[i].Show(*m_Boxes[i]->GetEditor(), m_Values[i]);
        }
    }
}

bool qzmodeleditor_propertyframe_vectord::IsEdited() const
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_Shown[i].edited)
        {
            return true;
        }
    }
    return false;
}

bool qzmodeleditor_propertyframe_vectord::UpdateDisplay(int unitSystem, int32_t threshold)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const bool reading = m_Shown[i].reading;
        // Same protection as in the single float64 frame, but element by element, since each box
        // has its own flag.
        m_Shown[i].reading = true;
        SetFloat64Unit(*m_Boxes[i]->GetEditor(), unitSystem, GetUnitGroup());
        m_Shown[i].reading = reading;
        m_Shown[i].Refresh(*m_Boxes[i]->GetEditor());
    }
    // The base call sets the unit label, which all elements share, and decides whether the frame
    // is shown.
    return qzmodeleditor_propertyframe::UpdateDisplay(unitSystem, threshold);
}

void qzmodeleditor_propertyframe_vectord::OnChildEvent(qzguiobject* sender)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (sender == m_Boxes[i])
        {
            m_Shown[i].Changed(*m_Boxes[i]->GetEditor());
        }
    }
}

// ---- references

qzmodeleditor_propertyframe_pointer::qzmodeleditor_propertyframe_pointer(const qzstring& name, void* value,
                                                                         const qzstring& filter, const qztype* target)
    : qzmodeleditor_propertyframe(name)
    , m_Value(value)
    , m_Filter(filter)
    , m_Target(target)
{
    AddNameLabel();
    m_List = new qzguilistbox;
    m_List->SetMinSize(120, 0);
    m_List->SetSize(120, m_List->GetHeight());
    m_List->SetMaxSize(kPropertyMaxSize, kPropertyMaxSize);
    AddUnitLabel();
    AddEditor(m_List);
    ReadValue();
    // ReadValue fills the list itself but returns early without a slot, so the choices are loaded
    // here for that case.
    if (m_Value == nullptr)
    {
        RefreshChoices();
    }
}

void qzmodeleditor_propertyframe_pointer::ReadValue()
{
    if (m_Value == nullptr)
    {
        return;
    }
    // The slot holds the component's address (see the constructor); it is compared, never followed, until it
    // is found among the candidates.
    void* stored = nullptr;
    std::memcpy(&stored, m_Value, sizeof stored);
    m_Read = static_cast<qzuniverse*>(stored);
    // RefreshChoices may reset m_Choice to null when the stored component is no candidate. m_Read
    // keeps the stored address, and with m_Picked false the difference does not count as an edit.
    m_Choice = m_Read;
    m_Picked = false;
    RefreshChoices();
}

void qzmodeleditor_propertyframe_pointer::WriteValue()
{
    // IsEdited asks for a pick and for a different component, so picking the entry that was
    // already stored writes nothing.
    if (m_Value == nullptr || !IsEdited())
    {
        return;
    }
    void* stored = m_Choice;
    std::memcpy(m_Value, &stored, sizeof stored);
    m_Read = m_Choice;
    m_Picked = false;
}

void qzmodeleditor_propertyframe_pointer::RefreshChoices()
{
    // Clearing, filling and selecting may raise the list's change event; OnChildEvent ignores it
    // while this is set, so a refresh is never taken for a pick by the user.
    m_Filling = true;
    qzguiselectorlist* list = m_List->GetList();
    list->Clear();
    m_List->SetText(qzstring());
    m_Candidates.Clear();
    // The null at index 0 stands for "undefined" and keeps candidate i level with list entry i,
    // which OnChildEvent depends on.
    m_Candidates.PushBack(nullptr);
    qzmodel* model = qzmodeleditor_Model != nullptr ? *qzmodeleditor_Model : nullptr;
    const uint64_t filterLength = m_Filter.GetLength();
    if (model != nullptr)
    {
        for (const qzlist<qzuniverse*>* components : {&model->GetComponents(), &model->GetMergedBodies()})
        {
            for (qzuniverse* component : *components)
            {
                if (component == nullptr)
                {
                    continue;
                }
                const qztype& type = component->GetObjectType();
                // The filter is a prefix: with "Body" a type named "BodyPart" passes, while "Bod"
                // already fails the length test.
                const qzstring typeName = qzstring::ConstructFromChars(type.GetName().length, type.GetName().text);
                // A type the reference cannot hold never becomes a choice, whatever its name.
                if (typeName.GetLength() < filterLength || typeName.CompareN(m_Filter, filterLength) != 0 ||
                    (m_Target != nullptr && !type.IsDerivedFrom(*m_Target)))
                {
                    continue;
                }
                m_Candidates.PushBack(component);
            }
        }
    }
    // Remains 0, the "undefined" entry, unless the current choice turns up among the candidates.
    int32_t chosen = 0;
    m_List->AddItem(qzstring("undefined"));
    // Starts at 1 because candidate 0 is null and has no name to ask for; its entry was added just
    // before.
    for (uint64_t i = 1; i < m_Candidates.GetCount(); ++i)
    {
        m_List->AddItem(m_Candidates[i]->GetName());
        if (m_Choice != nullptr && m_Candidates[i] == m_Choice)
        {
            chosen = static_cast<int32_t>(i);
        }
    }
    // A component that is no candidate shows as "undefined".
    m_Choice = m_Candidates[static_cast<uint64_t>(chosen)];
    qzguiselectablegroup* group = list->GetGroup();
    if (static_cast<uint64_t>(chosen) < group->GetMembers().GetCount())
    {
        qzguiselectorframe* entry = group->GetMembers()[static_cast<uint64_t>(chosen)];
        if (group->GetAnchor() != entry)
        {
            group->Select(entry);
        }
        m_List->SetText(chosen == 0 ? qzstring("undefined") : m_Candidates[static_cast<uint64_t>(chosen)]->GetName());
    }
    m_Filling = false;
}

void qzmodeleditor_propertyframe_pointer::OnChildEvent(qzguiobject* sender)
{
    if (m_Filling || sender != m_List)
    {
        return;
    }
    const int32_t index = m_List->GetList()->GetGroup()->GetAnchorIndex();
    // Without a valid anchor the previous choice stays and nothing is marked as picked.
    if (index < 0 || static_cast<uint64_t>(index) >= m_Candidates.GetCount())
    {
        return;
    }
    m_Choice = m_Candidates[static_cast<uint64_t>(index)];
    // Cleared again by ReadValue or a completed WriteValue, but not by RefreshChoices, so
    // reloading the list keeps a pending pick.
    m_Picked = true;
}
