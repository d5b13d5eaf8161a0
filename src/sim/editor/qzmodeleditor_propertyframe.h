#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiframe.h"
#include "sim/editor/qzmodeleditor.h"

#include <cstdint>
#include <string_view>

class qzguicheckbox;
class qzguilistbox;
class qzguitext;
class qztype;
class qzuniverse;
template <class T> class qzguivalue;
template <class T> class qzguivaluebox;
template <class T> class qzguivalueupdownbox;

// One edited member of a component: a label column (the member's display name and, for numbers, its unit) and
// an editor widget. The frame holds its own value: ReadValue copies the member in, WriteValue copies it back,
// and only a value the user changed since the last ReadValue is written, so members nobody touched keep every
// bit (a value beyond the box's range, a NaN, more decimals than the box shows). The value pointer points into
// the component and stays valid while the model is loaded. Owned by its part frame; render thread only.
class qzmodeleditor_propertyframe : public qzguiframe, public qzmodeleditor
{
public:
    explicit qzmodeleditor_propertyframe(const qzstring& name);

    std::string_view GetTypeName() const override { return "qzmodeleditor_propertyframe"; }

    // Member into the frame; the base has no value.
    virtual void ReadValue() {}

    // Frame into the member, when the user changed the value; the base has no value.
    virtual void WriteValue() {}

    // The pointer frame's candidate list; nothing elsewhere.
    virtual void RefreshChoices() {}

    virtual void SetEditLevel(int32_t level) { m_EditLevel = level; }

    virtual void SetUnit(int32_t group) { m_UnitGroup = group; }

    // The unit label for the unit system (0 metric SI, 1 US), then shown when the edit level reaches the
    // threshold; whether the frame is shown.
    virtual bool UpdateDisplay(int unitSystem, int32_t threshold);

    // Whether the user changed the value since the last ReadValue.
    virtual bool IsEdited() const { return false; }

    const qzstring& GetDisplayName() const { return m_Name; }

    int32_t GetUnitGroup() const { return m_UnitGroup; }

    int32_t GetEditLevel() const { return m_EditLevel; }

    qzguiframe* GetLabelColumn() const { return m_LabelColumn; }

    qzguitext* GetUnitLabel() const { return m_UnitLabel; }

    // The display factor and unit name of a unit group: groups without a row of the unit tables (or with no
    // usable factor) show plain numbers.
    static double GetUnitFactor(int unitSystem, int32_t group, qzstring& unitName);

protected:
    // The label text in the label column.
    void AddNameLabel();
    // The empty unit label below the name.
    void AddUnitLabel();
    // The editor widget beside the label column, its change reaching this frame as 36 with the widget.
    void AddEditor(qzguiitem* widget);

private:
    qzstring m_Name;
    int32_t m_UnitGroup = 0;
    int32_t m_EditLevel = 0;
    qzguiframe* m_LabelColumn = nullptr; // child
    qzguitext* m_UnitLabel = nullptr;    // child of the label column, or none
};

// A "bool" member: a check box without label.
class qzmodeleditor_propertyframe_bool : public qzmodeleditor_propertyframe
{
public:
    qzmodeleditor_propertyframe_bool(const qzstring& name, uint8_t* value);

    std::string_view GetTypeName() const override { return "qzmodeleditor_propertyframe_bool"; }

    void ReadValue() override;
    void WriteValue() override;

    bool IsEdited() const override;

    qzguicheckbox* GetCheckBox() const { return m_Box; }

private:
    uint8_t* m_Value = nullptr; // in the component
    qzguicheckbox* m_Box = nullptr;
    bool m_Shown = false; // ticked as read
};

// An "int32" or "uint32" member: an up/down box of whole numbers over the member type's whole range, so every
// stored value shows as it is (a uint32 refuses "-").
class qzmodeleditor_propertyframe_int : public qzmodeleditor_propertyframe
{
public:
    qzmodeleditor_propertyframe_int(const qzstring& name, void* value, bool isUnsigned);

    std::string_view GetTypeName() const override { return "qzmodeleditor_propertyframe_int"; }

    void ReadValue() override;
    void WriteValue() override;

    bool IsEdited() const override;

    bool IsUnsigned() const { return m_Unsigned; }

    qzguivalueupdownbox<double>* GetBox() const { return m_Box; }

private:
    void* m_Value = nullptr; // int32 or uint32 in the component
    qzguivalueupdownbox<double>* m_Box = nullptr;
    double m_Shown = 0.0; // the box's value as read
    bool m_Unsigned = false;
};

// What a float64 box showed when it was read: the user changed it when the text it shows differs, since a
// focus passing through the box re-reads its text and so rounds the value to the shown decimals.
struct qzmodeleditor_shownnumber
{
    qzstring text;
    bool edited = false;
    bool reading = false; // the frame itself is setting the box

    void Show(qzguivalue<double>& editor, double value);
    void Changed(const qzguivalue<double>& editor);
    // After the display factor changed: an untouched value's new text becomes the one compared with.
    void Refresh(const qzguivalue<double>& editor);
};

// A "float64" member: an up/down box of three decimals, limited to ±1000000 (0 to 1000000 when non-negative),
// showing the member in the display unit of its unit group.
class qzmodeleditor_propertyframe_double : public qzmodeleditor_propertyframe
{
public:
    qzmodeleditor_propertyframe_double(const qzstring& name, double* value, bool nonNegative);

    std::string_view GetTypeName() const override { return "qzmodeleditor_propertyframe_double"; }

    void ReadValue() override;
    void WriteValue() override;
    bool UpdateDisplay(int unitSystem, int32_t threshold) override;
    void OnChildEvent(qzguiobject* sender) override;

    bool IsEdited() const override { return m_Shown.edited; }

    qzguivalueupdownbox<double>* GetBox() const { return m_Box; }

private:
    double* m_Value = nullptr; // in the component
    qzguivalueupdownbox<double>* m_Box = nullptr;
    qzmodeleditor_shownnumber m_Shown;
};

// A 3-vector or 3 × 3 matrix of float64 ("vector3_float64", "matrix3_float64"): one value box per element in
// storage order, a matrix as three rows of three.
class qzmodeleditor_propertyframe_vectord : public qzmodeleditor_propertyframe
{
public:
    static constexpr int32_t kMaxCount = 9;

    qzmodeleditor_propertyframe_vectord(const qzstring& name, double* values, int32_t count);

    std::string_view GetTypeName() const override { return "qzmodeleditor_propertyframe_vectord"; }

    void ReadValue() override;
    // Only the elements the user changed.
    void WriteValue() override;
    bool UpdateDisplay(int unitSystem, int32_t threshold) override;
    void OnChildEvent(qzguiobject* sender) override;

    bool IsEdited() const override;

    int32_t GetCount() const { return m_Count; }

    qzguivaluebox<double>* GetBox(int32_t index) const { return m_Boxes[index]; }

private:
    double* m_Values = nullptr; // m_Count values in the component
    int32_t m_Count = 0;
    qzguivaluebox<double>* m_Boxes[kMaxCount] = {};
    qzmodeleditor_shownnumber m_Shown[kMaxCount];
};

// A reference to another component of the model ("Body…" members choose rigid bodies, "Servo…" servos): a list
// of "undefined" and the model's components whose type name begins with the filter and that the reference can
// hold. The member changes only at WriteValue, and only after the user picked an entry.
class qzmodeleditor_propertyframe_pointer : public qzmodeleditor_propertyframe
{
public:
    // target: the class the reference holds (null: any component).
    // value: the reference's slot, a pointer to the target class (components derive from qzuniverse first, so
    // the address is the component's, as the loader stores it).
    qzmodeleditor_propertyframe_pointer(const qzstring& name, void* value, const qzstring& filter,
                                        const qztype* target);

    std::string_view GetTypeName() const override { return "qzmodeleditor_propertyframe_pointer"; }

    void ReadValue() override;
    void WriteValue() override;
    // Candidates from the edited model (qzmodeleditor_Model): its components, then its merged bodies.
    void RefreshChoices() override;
    void OnChildEvent(qzguiobject* sender) override;

    bool IsEdited() const override { return m_Picked && m_Choice != m_Read; }

    const qzstring& GetFilter() const { return m_Filter; }

    qzuniverse* GetChoice() const { return m_Choice; }

    // None first, then the candidates: index i is list entry i.
    const qzlist<qzuniverse*>& GetCandidates() const { return m_Candidates; }

    qzguilistbox* GetListBox() const { return m_List; }

private:
    void* m_Value = nullptr; // the slot in the component
    qzstring m_Filter;
    const qztype* m_Target = nullptr;
    qzuniverse* m_Choice = nullptr; // a candidate or none
    qzuniverse* m_Read = nullptr;   // the member as read, candidate or not; never followed
    qzlist<qzuniverse*> m_Candidates;
    qzguilistbox* m_List = nullptr;
    bool m_Picked = false;  // the user chose an entry since the last ReadValue
    bool m_Filling = false; // the frame itself is filling or selecting the list
};
