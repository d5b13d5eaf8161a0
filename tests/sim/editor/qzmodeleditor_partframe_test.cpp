/*
 * Checks how the model editor turns a component's member descriptors into property frames, and how
 * values travel between those frames and the component. A probe component declares members of many
 * kinds, a scope object starts the GUI and points the editor's globals at a test model, and
 * helpers find frames, read their texts and send keys. A typical test fills the component first
 * and creates the frame afterwards, so that the boxes start from those values. Edits then stay in
 * the boxes until WriteValues, while ReadValues or the revert button reloads them. An untouched
 * box must leave its member's bits as they were.
 */
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindow.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivaluebox.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzuniverse.h"
#include "physics/power/servoclassic.h"
#include "physics/power/servolinear.h"
#include "shell/module_config.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "support/qztest_gui.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Code units below 256 keep their value as one byte, so the degree sign U+00B0 comes out as
// "\xb0", the form the unit label cases expect. Anything higher becomes '?', which makes two
// different high characters compare equal.
std::string EditorNarrow(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const char16_t unit = text.GetData()[i];
        result += unit < 256 ? static_cast<char>(unit) : '?';
    }
    return result;
}

// A float64 descriptor that has no address in any object: what the frames must skip.
class editortest_addressless final : public qzmemberbase
{
public:
    editortest_addressless(const qzstring_view& name, uint32_t flags)
        : qzmemberbase(name, flags)
    {
    }

    // Claims the type of an ordinary double, so the type name cannot be the reason the frames skip
    // this member; only the absent address is.
    qzstring_u8 GetTypeName() const override { return qzstring_u8("float64"); }
};

// The low four bits of the flags hold the edit level and the unit group sits above them: 7 | (9u
// << 4) is 0x97, which reads back as level 7 and group 9.
constexpr uint32_t kEditorUnitShift = 4;
} // namespace

// One member of each kind the frames show or skip, with the flags of the editor's member descriptors.
class qztest_editorpart : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_editorpart, qzuniverse, "qztest_editorpart");

    bool flag = false;
    int32_t count = 0;
    uint32_t big = 0;
    double mass = 1.0;
    double angle = 0.5;
    double plain = 0.0;
    double spring = 0.0;
    double expert = 0.0;
    qzvector3d position;
    qzmatrix3d inertia;
    rigidbody* body = nullptr;
    // The four qzuniverse pointers share one C++ type and, in DeclareMembers, the same flags
    // 0x10007. Only their names differ, so the names decide which of them gets a frame.
    qzuniverse* servo = nullptr;
    qzuniverse* bod = nullptr;
    qzuniverse* serv = nullptr;
    qzuniverse* other = nullptr;
    qzstring label;
    qzlist<double> values;
    qzgetinput<double> throttle;
    qzgetinput<double> servoInput;
    double unnamed = 0.0;
    double odd = 0.0;
};

// The order of the calls matters: the first test compares the list of frames with its expected
// list element by element, and the frames come in declaration order. A new member here also needs
// an entry there if it gets a frame.
void qztest_editorpart::DeclareMembers(qztype& type)
{
    using P = qztest_editorpart;
    type.AddMember(qzmember_Declare("Flag", &P::flag, 7));
    type.AddMember(qzmember_Declare("Count", &P::count, 7));
    type.AddMember(qzmember_Declare("Big", &P::big, 7));
    type.AddMember(qzmember_Declare("Mass", &P::mass, 7 | (2u << kEditorUnitShift)));
    type.AddMember(qzmember_Declare("Angle", &P::angle, 7 | (9u << kEditorUnitShift)));
    type.AddMember(qzmember_Declare("Plain", &P::plain, 7));
    // 0x400 is the bit just above the largest unit group used here (63 << 4 is 0x3F0), so it does
    // not disturb the group. A box whose member carries it refuses a minus sign.
    type.AddMember(qzmember_Declare("Spring", &P::spring, 7 | 0x400 | (5u << kEditorUnitShift)));
    // Level 6 where the other members have 7 or more, so this is the one member that disappears
    // when the threshold rises to 7.
    type.AddMember(qzmember_Declare("Expert", &P::expert, 6));
    type.AddMember(qzmember_Declare("Position", &P::position, 7 | (1u << kEditorUnitShift)));
    type.AddMember(qzmember_Declare("Inertia", &P::inertia, 7 | (4u << kEditorUnitShift)));
    type.AddMember(qzmember_DeclareReference("Body", &P::body, 0x810007));
    type.AddMember(qzmember_DeclareReference("ServoLeft", &P::servo, 0x10007));
    // "Bod" and "Serv" stop one letter short of the names that do get a frame, and "Other"
    // resembles neither. They show that a near match is not enough.
    type.AddMember(qzmember_DeclareReference("Bod", &P::bod, 0x10007));
    type.AddMember(qzmember_DeclareReference("Serv", &P::serv, 0x10007));
    type.AddMember(qzmember_DeclareReference("Other", &P::other, 0x10007));
    type.AddMember(qzmember_Declare("Label", &P::label, 7));
    type.AddMember(qzmember_Declare("Values", &P::values, 7));
    type.AddMember(qzmember_Declare("Throttle", &P::throttle, 0x4000007));
    // An input with the reference bit (as a wing's servo input has): it holds no component pointer.
    type.AddMember(qzmember_Declare("ServoInput", &P::servoInput, 0x4010007));
    // A double with a valid address and usual flags but an empty name, so the name alone must make
    // the frames skip it.
    type.AddMember(qzmember_Declare("", &P::unnamed, 7));
    type.AddMember(qzmemory_Create<editortest_addressless>(qzstring_view("Ghost"), 7u));
    // Level 15 and a unit group beyond the tables.
    type.AddMember(qzmember_Declare("Odd", &P::odd, 0xF | (40u << kEditorUnitShift)));
}

QZ_REGISTER_TYPE(qztest_editorpart);

namespace
{
// A started GUI, the edited model (its components owned by it) and the editor's settings and level, restored
// when the test ends.
class editortest_scope
{
public:
    // The globals receive addresses of this object's own members, so the scope must outlive every
    // use of the editor in a test. Units 0 shows kilograms and 1 shows pounds.
    explicit editortest_scope(int32_t units = 0)
        : m_Folder("qzmodeleditor_partframe")
        , m_Settings(qzstring::ConstructFromChars(~0ull, m_Folder.GetPath().string().c_str()), qzstring("base.mcf"))
    {
        m_Settings.Write([units](qzsettings_sim& values) { values.units = units; });
        qzmodeleditor_Settings = &m_Settings;
        m_ModelSlot = &model;
        qzmodeleditor_Model = &m_ModelSlot;
        // Threshold 0 lets every level through, so a test sees all frames unless it sets another
        // level after creating the scope and before creating the frame.
        qzmodeleditor_EditLevel = 0;
    }

    // The globals are cleared in the destructor body, which runs before the members are destroyed,
    // so they do not point at a destroyed model or settings object in between.
    ~editortest_scope()
    {
        qzmodeleditor_Settings = nullptr;
        qzmodeleditor_Model = nullptr;
        qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Simple);
    }

    editortest_scope(const editortest_scope&) = delete;
    editortest_scope& operator=(const editortest_scope&) = delete;

    // The model takes over the new component, so tests keep the returned pointer only for access
    // and must not delete it. The order of the calls is also the order in which pointer frames
    // list their candidates.
    template <typename T> T* Add(const char* name)
    {
        T* component = new T;
        component->SetName(qzstring::ConstructFromChars(~0ull, name));
        model.GetComponents().PushBack(component);
        return component;
    }

    // A part frame of the component, shown in the root and laid out.
    qzmodeleditor_partframe* Frame(qzuniverse& component)
    {
        // In a window, which moves the focus on Tab.
        auto* window = new qzguiwindow;
        qztest_gui::Root().AddChild(window, 1, qzguimargin(0), 1);
        auto* frame = new qzmodeleditor_partframe(component.GetName(), qzstring("type"));
        window->GetContentFrame()->AddChild(frame, 12, qzguimargin(0), 1);
        frame->SetPart(&component, nullptr);
        window->Open();
        qztest_gui::Root().Relayout();
        return frame;
    }

    // Members are constructed in the order of declaration: the GUI runs before the model exists,
    // and the folder must stand before m_Settings because the settings are built from its path.
    qztest_gui gui;
    qzmodel model;

private:
    qztest_tempfolder m_Folder;
    module_config m_Settings;
    qzmodel* m_ModelSlot = nullptr;
};

// Returns null both when no frame has the name and when the frame found is not a T. Callers mostly
// use the result at once, so a wrong type or name ends the test with a crash and not with a failed
// expectation. Asking for the base type qzmodeleditor_propertyframe accepts any kind of frame.
template <typename T> T* FrameNamed(const qzmodeleditor_partframe& part, const char* name)
{
    for (qzmodeleditor_propertyframe* frame : part.GetPropertyFrames())
    {
        if (EditorNarrow(frame->GetDisplayName()) == name)
        {
            return dynamic_cast<T*>(frame);
        }
    }
    return nullptr;
}

// The text a value box's editor shows.
std::string BoxText(const qzguivaluebox<double>& box)
{
    return EditorNarrow(box.GetEditor()->GetText());
}

// Entries come in group order, and one without a text item yields an empty string, so positions
// here match the indexes used with GetMembers().
std::vector<std::string> ListEntries(const qzguilistbox& list)
{
    std::vector<std::string> entries;
    for (qzguiselectorframe* entry : list.GetList()->GetGroup()->GetMembers())
    {
        qzguiitem* text = entry->FindTextItem();
        entries.push_back(text != nullptr ? EditorNarrow(text->GetText()) : std::string());
    }
    return entries;
}

// Keys go to whatever holds the focus, not to a given box. The ASSERT leaves only this helper when
// there is no focus; the calling test goes on.
void PressKey(int key, int character)
{
    ASSERT_NE(qzgui_Focus, nullptr);
    qzgui_Focus->OnKeyDown(key, 0, character);
}

// Replaces a box's text the way a user would: event 57 gives it the focus, the old text is erased,
// the new one is typed key by key, and Tab leaves the box. It needs a frame inside a window, as
// Frame() builds it, since the window moves the focus on Tab.
void TypeInto(qzguivalue<double>& editor, const std::string& text)
{
    editor.SendEvent(57, nullptr);
    ASSERT_EQ(qzgui_Focus, &editor);
    // Erases on both sides, so the position of the caret does not matter as long as no more than
    // 16 characters stand before it and no more than 16 after it.
    for (int i = 0; i < 16; ++i)
    {
        PressKey(264, 8); // Backspace
        PressKey(266, 0); // Delete
    }
    for (char c : text)
    {
        PressKey(c, c);
    }
    PressKey(263, 9); // Tab
}

// Compares doubles by representation, because a NaN is unequal to itself under == and 0.0 equals
// -0.0. Copying with memcpy avoids reading a double through an integer pointer.
uint64_t Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

TEST(qzmodeleditor_partframe, MembersGetFramesByTypeAndOnlyBodyAndServoReferences)
{
    editortest_scope scope;
    auto* part = scope.Add<qztest_editorpart>("Part");
    qzmodeleditor_partframe* frame = scope.Frame(*part);
    std::vector<std::pair<std::string, std::string>> frames;
    for (qzmodeleditor_propertyframe* property : frame->GetPropertyFrames())
    {
        frames.emplace_back(EditorNarrow(property->GetDisplayName()), std::string(property->GetTypeName()));
    }
    // Thirteen of the 22 declared members appear. Left out are Bod, Serv, Other, the text, the
    // list, both inputs, the unnamed double and Ghost, along with the Name text inherited from
    // qzuniverse.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Flag", "qzmodeleditor_propertyframe_bool"},        {"Count", "qzmodeleditor_propertyframe_int"},
        {"Big", "qzmodeleditor_propertyframe_int"},          {"Mass", "qzmodeleditor_propertyframe_double"},
        {"Angle", "qzmodeleditor_propertyframe_double"},     {"Plain", "qzmodeleditor_propertyframe_double"},
        {"Spring", "qzmodeleditor_propertyframe_double"},    {"Expert", "qzmodeleditor_propertyframe_double"},
        {"Position", "qzmodeleditor_propertyframe_vectord"}, {"Inertia", "qzmodeleditor_propertyframe_vectord"},
        {"Body", "qzmodeleditor_propertyframe_pointer"},     {"ServoLeft", "qzmodeleditor_propertyframe_pointer"},
        {"Odd", "qzmodeleditor_propertyframe_double"},
    };
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(frame->GetTypeName(), "qzmodeleditor_partframe");
    EXPECT_EQ(frame->GetComponent(), part);
    // The filter is the type name that candidates must have or derive from, and it differs
    // although both members are plain references: "rigidbody" for Body, "servo" for ServoLeft.
    EXPECT_EQ(FrameNamed<qzmodeleditor_propertyframe_pointer>(*frame, "Body")->GetFilter(), qzstring("rigidbody"));
    EXPECT_EQ(FrameNamed<qzmodeleditor_propertyframe_pointer>(*frame, "ServoLeft")->GetFilter(), qzstring("servo"));
    EXPECT_EQ(FrameNamed<qzmodeleditor_propertyframe_vectord>(*frame, "Position")->GetCount(), 3);
    EXPECT_EQ(FrameNamed<qzmodeleditor_propertyframe_vectord>(*frame, "Inertia")->GetCount(), 9);
    EXPECT_TRUE(FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Big")->IsUnsigned());
    EXPECT_FALSE(FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Count")->IsUnsigned());
    const auto* odd = FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Odd");
    // The flags are 0x28F: the low four bits give 15, and 0x28F >> 4 gives 40. A group without a
    // table entry must yield an empty label and not read past the tables.
    EXPECT_EQ(odd->GetEditLevel(), 15);
    EXPECT_EQ(odd->GetUnitGroup(), 40);
    EXPECT_EQ(EditorNarrow(odd->GetUnitLabel()->GetText()), "");
    EXPECT_TRUE(odd->IsShown());
}

TEST(qzmodeleditor_partframe, AComponentWhoseTypeHasNoMembersGetsAnEmptyFrame)
{
    editortest_scope scope;
    auto* plain = scope.Add<qzuniverse>("Plain"); // its one member is the Name text
    qzmodeleditor_partframe* frame = scope.Frame(*plain);
    EXPECT_EQ(frame->GetPropertyFrames().GetCount(), 0u);
    // With no property frames both calls have nothing to loop over and must simply return;
    // afterwards SetPart(nullptr, nullptr) detaches the component.
    frame->WriteValues();
    frame->ReadValues();
    frame->SetPart(nullptr, nullptr);
    EXPECT_EQ(frame->GetComponent(), nullptr);
}

// Each case shows a stored value through UpdateDisplay with an explicit unit system, so the units
// in the scope's settings play no part. For example 1 kg / 0.45359237 is 2.2046, shown as "2.205",
// and 0.5 rad * 180 / π is 28.648 in both systems. Groups 0, 27, 40 and 63 show the raw number
// without a label.
TEST(qzmodeleditor_propertyframe_double, ShowsTheStoredValueInTheUnitOfItsGroup)
{
    struct Case
    {
        int units;
        int32_t group;
        double stored;
        const char* text;
        const char* label;
    };

    // Factors from the NIST conversions: 1 lb = 0.45359237 kg, 1° = π / 180 rad.
    const Case cases[] = {
        {1, 2, 1.0, "2.205", " (lb) "},
        {0, 2, 1.0, "1", " (kg) "},
        {0, 9, 0.5, "28.648", " (\xb0) "},
        {1, 9, 0.5, "28.648", " (\xb0) "},
        {1, 1, 0.0254, "1", " (in) "},
        {0, 0, 3.25, "3.25", ""},
        {1, 0, 3.25, "3.25", ""},
        {0, 40, 2.0, "2", ""},
        {1, 63, 2.0, "2", ""},
        {1, 27, 2.0, "2", ""},
    };
    editortest_scope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.units) + " " + std::to_string(c.group));
        double stored = c.stored;
        auto* frame = new qzmodeleditor_propertyframe_double(qzstring("Value"), &stored, false);
        qztest_gui::Root().AddChild(frame, 12, qzguimargin(0), 1);
        frame->SetUnit(c.group);
        EXPECT_TRUE(frame->UpdateDisplay(c.units, 0));
        EXPECT_EQ(BoxText(*frame->GetBox()), c.text);
        std::string label = EditorNarrow(frame->GetUnitLabel()->GetText());
        EXPECT_EQ(label, c.label);
        // Nobody edited the box, so the write must not go through the rounded text: 2.205 lb
        // converted back would store 1.00017 kg in place of 1.0.
        frame->WriteValue();
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(qzmodeleditor_propertyframe, IsShownWhenItsLevelReachesTheThreshold)
{
    struct Case
    {
        int32_t level;
        int32_t threshold;
        bool shown;
    };

    // A frame is shown when level >= threshold. The pair 7 at 7 pins the equal case, 6 at 7 the
    // first hidden one, and threshold 0 shows everything.
    const Case cases[] = {{6, 4, true}, {6, 7, false}, {6, 0, true}, {3, 4, false}, {7, 7, true}, {15, 7, true}};
    editortest_scope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.level) + " at " + std::to_string(c.threshold));
        auto* frame = new qzmodeleditor_propertyframe(qzstring("Level"));
        qztest_gui::Root().AddChild(frame, 12, qzguimargin(0), 1);
        frame->SetEditLevel(c.level);
        EXPECT_EQ(frame->UpdateDisplay(0, c.threshold), c.shown);
        EXPECT_EQ(frame->IsShown(), c.shown);
        // The base frame has no unit label at all and returns null, unlike a double frame without
        // a unit, whose label exists with an empty text.
        EXPECT_EQ(frame->GetUnitLabel(), nullptr);
    }
}

TEST(qzmodeleditor_partframe, NewFramesFollowTheEditLevelAndTheUnitSetting)
{
    editortest_scope scope(1);
    // Has to follow the scope, whose constructor sets the level to 0, and precede Frame(), since
    // new frames take the level and units in force when they are made. Simple hides level 6 and
    // shows level 7, so its threshold is 7.
    qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Simple);
    auto* part = scope.Add<qztest_editorpart>("Part");
    qzmodeleditor_partframe* frame = scope.Frame(*part);
    EXPECT_FALSE(FrameNamed<qzmodeleditor_propertyframe>(*frame, "Expert")->IsShown());
    EXPECT_TRUE(FrameNamed<qzmodeleditor_propertyframe>(*frame, "Mass")->IsShown());
    EXPECT_EQ(BoxText(*FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Mass")->GetBox()), "2.205");
    qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Expert);
    // Frames that already exist are brought up to date by calling UpdateDisplay on each with the
    // current unit system and threshold; here the test does that itself after changing the level.
    for (qzmodeleditor_propertyframe* property : frame->GetPropertyFrames())
    {
        property->UpdateDisplay(qzmodeleditor_GetUnitSystem(), qzmodeleditor_GetEditLevelThreshold());
    }
    EXPECT_TRUE(FrameNamed<qzmodeleditor_propertyframe>(*frame, "Expert")->IsShown());
}

TEST(qzmodeleditor_partframe, ValuesReachTheComponentOnlyWhenWrittenAndComeBackWhenRead)
{
    editortest_scope scope;
    auto* part = scope.Add<qztest_editorpart>("Part");
    auto* fuselage = scope.Add<rigidbody>("Fuselage");
    auto* wingBody = scope.Add<rigidbody>("WingBody");
    auto* left = scope.Add<servoclassic>("ServoA");
    part->body = fuselage;
    part->servo = left;
    qzmodeleditor_partframe* frame = scope.Frame(*part);

    FrameNamed<qzmodeleditor_propertyframe_bool>(*frame, "Flag")->GetCheckBox()->SetChecked(true);
    FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Count")->GetBox()->GetEditor()->SetValue(-42.0);
    // Above the int32 maximum of 2147483647 but within uint32, so a path through a signed integer
    // would spoil the value.
    FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Big")->GetBox()->GetEditor()->SetValue(4000000000.0);
    FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Plain")->GetBox()->GetEditor()->SetValue(-2.5);
    auto* position = FrameNamed<qzmodeleditor_propertyframe_vectord>(*frame, "Position");
    auto* inertia = FrameNamed<qzmodeleditor_propertyframe_vectord>(*frame, "Inertia");
    for (int32_t i = 0; i < 3; ++i)
    {
        position->GetBox(i)->GetEditor()->SetValue(10.0 + i);
    }
    for (int32_t i = 0; i < 9; ++i)
    {
        inertia->GetBox(i)->GetEditor()->SetValue(0.5 + i);
    }
    auto* body = FrameNamed<qzmodeleditor_propertyframe_pointer>(*frame, "Body");
    // "undefined" stands first, then the model's rigid bodies in the order they were added. The
    // part itself and ServoA do not pass the filter, so index 2 below is WingBody.
    EXPECT_EQ(ListEntries(*body->GetListBox()), (std::vector<std::string>{"undefined", "Fuselage", "WingBody"}));
    EXPECT_EQ(EditorNarrow(body->GetListBox()->GetText()), "Fuselage");
    qzguiselectablegroup* group = body->GetListBox()->GetList()->GetGroup();
    group->Select(group->GetMembers()[2]);
    EXPECT_EQ(body->GetChoice(), wingBody);

    // Nothing reached the component yet.
    EXPECT_FALSE(part->flag);
    EXPECT_EQ(part->count, 0);
    EXPECT_EQ(part->body, fuselage);

    frame->WriteValues();
    EXPECT_TRUE(part->flag);
    EXPECT_EQ(part->count, -42);
    EXPECT_EQ(part->big, 4000000000u);
    EXPECT_EQ(part->plain, -2.5);
    EXPECT_EQ(part->position.x, 10.0);
    EXPECT_EQ(part->position.y, 11.0);
    EXPECT_EQ(part->position.z, 12.0);
    // Storage order: the nine values one after the other; the table shows them three to a row.
    const double* stored = part->inertia.m;
    for (int32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(stored[i], 0.5 + i) << i;
    }
    // Climbs three parents from a box to the table that holds it. The cast gives null if the
    // nesting changes, hence the ASSERT before the table is used.
    auto* table = dynamic_cast<qzguitable*>(inertia->GetBox(0)->GetParentItem()->GetParentItem()->GetParentItem());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(table->GetColumnCount(), 3);
    for (int32_t i = 0; i < 9; ++i)
    {
        // GetCellItem takes the column first, then the row: box 5 sits in column 2 (5 % 3) of row
        // 1 (5 / 3).
        EXPECT_EQ(table->GetCellItem(i % 3, i / 3), inertia->GetBox(i)) << i;
    }
    EXPECT_EQ(part->body, wingBody);

    // The component is changed behind the frame's back, each value unlike the one its box still
    // shows, so a box that ReadValues forgot would give itself away.
    part->flag = false;
    part->count = 7;
    part->big = 12;
    part->plain = 1.5;
    part->position = {1.0, 2.0, 3.0};
    part->body = fuselage;
    frame->ReadValues();
    EXPECT_FALSE(FrameNamed<qzmodeleditor_propertyframe_bool>(*frame, "Flag")->GetCheckBox()->IsChecked());
    EXPECT_EQ(BoxText(*FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Count")->GetBox()), "7");
    EXPECT_EQ(BoxText(*FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Big")->GetBox()), "12");
    EXPECT_EQ(BoxText(*FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Plain")->GetBox()), "1.5");
    EXPECT_EQ(BoxText(*position->GetBox(2)), "3");
    EXPECT_EQ(body->GetChoice(), fuselage);
    EXPECT_EQ(EditorNarrow(body->GetListBox()->GetText()), "Fuselage");
}

TEST(qzmodeleditor_partframe, RevertPartBringsBackTheComponentsValues)
{
    editortest_scope scope;
    auto* part = scope.Add<qztest_editorpart>("Part");
    part->mass = 3.0;
    part->count = 5;
    qzmodeleditor_partframe* frame = scope.Frame(*part);
    auto* mass = FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Mass");
    auto* count = FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Count");
    mass->GetBox()->GetEditor()->SetValue(9.0);
    count->GetBox()->GetEditor()->SetValue(99.0);
    EXPECT_TRUE(mass->IsEdited());
    // Event 5 on the button triggers the revert, which reloads the boxes and also clears their
    // edited state. That is why the WriteValues below leaves 3.0 and 5 in place.
    frame->GetRevertButton()->SendEvent(5, nullptr);
    EXPECT_EQ(BoxText(*mass->GetBox()), "3");
    EXPECT_EQ(BoxText(*count->GetBox()), "5");
    EXPECT_FALSE(mass->IsEdited());
    frame->WriteValues();
    EXPECT_EQ(part->mass, 3.0);
    EXPECT_EQ(part->count, 5);
    // Anything else reaching the frame changes nothing.
    mass->GetBox()->GetEditor()->SetValue(9.0);
    // OnChange reacts to its sender: a property frame or null is not the revert button, so the
    // edited 9 stays in the box.
    frame->OnChange(mass);
    frame->OnChange(nullptr);
    EXPECT_EQ(BoxText(*mass->GetBox()), "9");
}

TEST(qzmodeleditor_propertyframe_double, TypedPoundsBecomeKilogramsAndANonNegativeBoxRefusesMinus)
{
    editortest_scope scope(1);
    auto* part = scope.Add<qztest_editorpart>("Part");
    // Stored so that it shows as exactly 2 in unit system 1; the factor for this unit group is
    // 175.1268503937008 per displayed unit.
    part->spring = 175.1268503937008 * 2.0;
    qzmodeleditor_partframe* frame = scope.Frame(*part);
    auto* mass = FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Mass");
    TypeInto(*mass->GetBox()->GetEditor(), "12.5");
    EXPECT_NE(qzgui_Focus, mass->GetBox()->GetEditor());
    EXPECT_EQ(BoxText(*mass->GetBox()), "12.5");
    EXPECT_EQ(EditorNarrow(mass->GetUnitLabel()->GetText()), " (lb) ");
    // Leaving the box with Tab accepts the text but does not touch the component. Only WriteValues
    // stores it, as 12.5 * 0.45359237 = 5.669904625 kg.
    EXPECT_EQ(part->mass, 1.0);
    frame->WriteValues();
    EXPECT_DOUBLE_EQ(part->mass, 12.5 * 0.45359237);

    auto* spring = FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Spring");
    EXPECT_EQ(BoxText(*spring->GetBox()), "2");
    EXPECT_FALSE(spring->GetBox()->GetEditor()->AcceptsKey('-', 0, '-'));
    // The minus key is refused and the 3 still arrives, so the box ends up with "3" and the member
    // with 3 * 175.1268503937008, about 525.38.
    TypeInto(*spring->GetBox()->GetEditor(), "-3");
    EXPECT_EQ(BoxText(*spring->GetBox()), "3");
    frame->WriteValues();
    EXPECT_DOUBLE_EQ(part->spring, 3.0 * 175.1268503937008);
}

TEST(qzmodeleditor_propertyframe_pointer, ListsUndefinedAndTheServosAndWritesOnlyAPick)
{
    editortest_scope scope;
    auto* part = scope.Add<qztest_editorpart>("Part");
    auto* fuselage = scope.Add<rigidbody>("Fuselage");
    auto* first = scope.Add<servoclassic>("ServoA");
    auto* second = scope.Add<servolinear>("ServoB");
    part->servo = fuselage; // no servo: no candidate
    qzmodeleditor_partframe* frame = scope.Frame(*part);
    auto* servo = FrameNamed<qzmodeleditor_propertyframe_pointer>(*frame, "ServoLeft");
    EXPECT_EQ(ListEntries(*servo->GetListBox()), (std::vector<std::string>{"undefined", "ServoA", "ServoB"}));
    EXPECT_EQ(servo->GetCandidates().GetCount(), 3u);
    EXPECT_EQ(servo->GetCandidates()[0], nullptr);
    EXPECT_EQ(servo->GetCandidates()[1], first);
    // Both servo classes pass the "servo" filter, so it accepts derived types. Candidates run
    // parallel to the list entries, with null at index 0 for "undefined".
    EXPECT_EQ(servo->GetCandidates()[2], second);
    EXPECT_EQ(EditorNarrow(servo->GetListBox()->GetText()), "undefined");
    EXPECT_EQ(servo->GetChoice(), nullptr);
    // Shown as undefined, but nobody chose it: the member stays.
    frame->WriteValues();
    EXPECT_EQ(part->servo, fuselage);

    qzguiselectablegroup* group = servo->GetListBox()->GetList()->GetGroup();
    group->Select(group->GetMembers()[2]);
    frame->WriteValues();
    EXPECT_EQ(part->servo, second);
    // The same entry that was merely displayed before is now picked, and this time the null is
    // written. What counts is the act of choosing, not the entry shown.
    group->Select(group->GetMembers()[0]);
    frame->WriteValues();
    EXPECT_EQ(part->servo, nullptr);
}

TEST(qzmodeleditor_propertyframe, ValuesNobodyTouchedKeepEveryBit)
{
    editortest_scope scope;
    auto* part = scope.Add<qztest_editorpart>("Part");
    // Values that their boxes cannot reproduce: too large for the double box, not a number,
    // infinite, or with more than three decimals. Writing the displayed text back would destroy
    // each of those, so only edited boxes may write.
    part->count = 5000000;
    part->big = 3000000000u;
    part->mass = 5000000.0;
    part->angle = std::numeric_limits<double>::quiet_NaN();
    part->plain = std::numeric_limits<double>::infinity();
    part->expert = 1.23456789;
    part->position = {-7.0e6, std::numeric_limits<double>::quiet_NaN(), 0.1234567};
    const uint64_t angleBits = Bits(part->angle);
    qzmodeleditor_partframe* frame = scope.Frame(*part);
    EXPECT_EQ(BoxText(*FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Count")->GetBox()), "5000000");
    EXPECT_EQ(BoxText(*FrameNamed<qzmodeleditor_propertyframe_int>(*frame, "Big")->GetBox()), "3000000000");
    // The double box limits what it shows to 1000000 while the member holds 5000000; the integer
    // boxes above show their large values in full.
    EXPECT_EQ(BoxText(*FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Mass")->GetBox()), "1000000");
    // A focus passing through a box re-reads its three decimals; that is no edit.
    auto* expert = FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Expert");
    expert->GetBox()->GetEditor()->SendEvent(57, nullptr);
    PressKey(263, 9);
    EXPECT_FALSE(expert->IsEdited());
    frame->WriteValues();
    EXPECT_EQ(part->count, 5000000);
    EXPECT_EQ(part->big, 3000000000u);
    EXPECT_EQ(part->mass, 5000000.0);
    EXPECT_EQ(Bits(part->angle), angleBits);
    EXPECT_EQ(part->plain, std::numeric_limits<double>::infinity());
    EXPECT_EQ(part->expert, 1.23456789);
    EXPECT_EQ(part->position.x, -7.0e6);
    EXPECT_TRUE(std::isnan(part->position.y));
    EXPECT_EQ(part->position.z, 0.1234567);
    // An edit of the NaN is written.
    FrameNamed<qzmodeleditor_propertyframe_double>(*frame, "Angle")->GetBox()->GetEditor()->SetValue(0.25);
    frame->WriteValues();
    // SetValue takes the stored unit, not the displayed one: the box shows degrees for this group,
    // yet 0.25 arrives as 0.25 rad. Only typed text is converted.
    EXPECT_EQ(part->angle, 0.25);
}

// Repeats the untouched-value rule on a real model loaded from disk. For each component it gathers
// the doubles that should get a frame by walking the type descriptors, compares their count with
// the frames made, then reads and writes once and checks every bit.
TEST(qzmodeleditor_partframe, TheTrainersComponentsShowEveryFloat64AndWriteBackUnchanged)
{
    editortest_scope scope;
    const std::string base = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40/trainer40";
    ASSERT_TRUE(qzmodelmanager::LoadModel(scope.model, 0, qzstring::ConstructFromChars(~0ull, (base + ".qzb").c_str()),
                                          qzstring::ConstructFromChars(~0ull, (base + ".qzd").c_str()), nullptr, 1.0,
                                          1.0, 1.0, false, false, qzstring(), false));
    ASSERT_GT(scope.model.GetComponents().GetCount(), 5u);
    for (qzuniverse* component : scope.model.GetComponents())
    {
        SCOPED_TRACE(EditorNarrow(component->GetName()));
        // The component's plain float64 values, own and inherited, as bytes.
        std::vector<std::pair<double*, uint64_t>> before;
        std::vector<const qztype*> types{&component->GetObjectType()};
        // A worklist: bases found on the way are appended and visited later, up to the root types.
        // The loop uses an index because push_back can move the vector's storage and would
        // invalidate iterators.
        for (uint64_t t = 0; t < types.size(); ++t)
        {
            for (const qzmemberbase* member : types[t]->GetMembers())
            {
                void* address = member->GetAddress(component);
                // Mirrors the conditions under which a double gets a frame: right type, an
                // address, a name, and none of the flag bits 16 to 30. That mask covers the
                // reference bit 0x10000 and the input bit 0x4000000. If the frames' own selection
                // changes, this must change with it or the counts differ.
                if (member->GetTypeName() == qzstring_u8("float64") && address != nullptr &&
                    member->GetName().length > 0 && (member->GetFlags() & 0x7FFF0000u) == 0)
                {
                    before.emplace_back(static_cast<double*>(address), Bits(*static_cast<double*>(address)));
                }
            }
            for (const qztype* inherited : types[t]->GetBases())
            {
                types.push_back(inherited);
            }
        }
        auto* frame = new qzmodeleditor_partframe(component->GetName(), qzstring("type"));
        qztest_gui::Root().AddChild(frame, 12, qzguimargin(0), 1);
        frame->SetPart(component, nullptr);
        uint64_t doubles = 0;
        for (qzmodeleditor_propertyframe* property : frame->GetPropertyFrames())
        {
            doubles += property->GetTypeName() == "qzmodeleditor_propertyframe_double" ? 1 : 0;
        }
        EXPECT_EQ(doubles, before.size());
        frame->ReadValues();
        frame->WriteValues();
        for (const auto& [address, bits] : before)
        {
            EXPECT_EQ(Bits(*address), bits);
        }
        delete static_cast<qzguiobject*>(frame);
    }
}
