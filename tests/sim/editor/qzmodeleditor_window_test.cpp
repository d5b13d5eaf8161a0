/*
 * Drives a qzmodeleditor_window in a headless GUI and checks how a model's components turn into
 * part frames, categories and groups, and what Test, Cancel and Revert All do to the model. Every
 * test but the last builds an editorwindow_scope, adds components to its model, calls Open to
 * build the tree and show the window, then clicks entries or sends button events and reads the
 * window back. The window finds its model through the global qzmodeleditor_Model and its level in
 * qzmodeleditor_EditLevel, so the scope resets both when it ends. Tests of closing the editor also
 * call BeginEdit before Open.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitree.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "physics/aero/airfoil.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/overview.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_save.h"
#include "sim/editor/qzmodeleditor_texts.h"
#include "sim/editor/qzmodeleditor_translations.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A component mounted on another: its Body (shown from Expert on) and one value shown at Simple or not.
class qztest_editormount : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_editormount, qzuniverse, "qztest_editormount");

    // Null while the component hangs on nothing. It is a plain reference to another component of
    // the same model; nothing here deletes it.
    qzuniverse* body = nullptr;
    double span = 1.0;
};

// Neither member shows at Simple, which is why a mount's tree entry is hidden there and comes back
// at Expert. A further member that Simple shows would keep the entry visible and break the edit
// level test.
void qztest_editormount::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &qztest_editormount::body, 0x810005));
    type.AddMember(qzmember_Declare("Span", &qztest_editormount::span, 5));
}

QZ_REGISTER_TYPE(qztest_editormount);

// A component in the AirFrame category with a value shown at every level.
class qztest_editorframe : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_editorframe, qzuniverse, "qztest_editorframe");

    // The revert tests expect this default back as 0.25, so the two must change together.
    double chord = 0.25;
};

void qztest_editorframe::DeclareMembers(qztype& type)
{
    // Flag 0x1 maps to category index 1 in CategoryOf. The mount above sets no flag and lands in
    // index 4.
    type.SetCategory(0x1);
    // Level 7 keeps the chord visible at Simple, where the mount's level 5 members are hidden.
    type.AddMember(qzmember_Declare("Chord", &qztest_editorframe::chord, 7));
}

QZ_REGISTER_TYPE(qztest_editorframe);

namespace
{
// Copies each code unit below 128 and puts a '?' for each other one, so the result is as long as
// the text. That is enough for the ASCII names compared here; names that differ only in other
// characters would compare equal.
std::string WindowNarrow(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result += text.GetData()[i] < 128 ? static_cast<char>(text.GetData()[i]) : '?';
    }
    return result;
}

// Gives an empty string both for a null entry and for one without a text item, so a comparison
// with an expected name fails cleanly instead of crashing the test. That lets callers pass the
// result of a dynamic_cast unchecked.
std::string EntryText(const qzguiitem* entry)
{
    const qzguiitem* text = entry != nullptr ? const_cast<qzguiitem*>(entry)->FindTextItem() : nullptr;
    return text != nullptr ? WindowNarrow(text->GetText()) : std::string();
}

// The editor window on the screen over a model of its own, the module state restored at the end.
class editorwindow_scope
{
public:
    // Puts the model into the global slot, then hands a new window to the GUI root; the scope
    // keeps only a plain pointer to that window and never deletes it.
    editorwindow_scope()
    {
        // The global is a pointer to a pointer: it holds the address of m_Slot, which in turn
        // holds the address of model. Both addresses lie inside this object.
        m_Slot = &model;
        qzmodeleditor_Model = &m_Slot;
        window = new qzmodeleditor_window;
        qztest_gui::Root().AddFreeChild(window, 1, qzguimargin(0));
        // Closed before the two counters below are attached, so whatever this first Close raises
        // is not counted, and the later IsShown checks see a window that Open itself has shown.
        window->Close();
        qzmodeleditor_Window = window;
        // Event 46 is counted as accept and 47 as cancel; the tests expect exactly one of them for
        // each way of closing the window.
        auto* accepted = new qzguiaction(46, nullptr, 0, nullptr);
        accepted->SetCallbackD([this](void*) { ++accepts; });
        window->AddAction(accepted);
        auto* cancelled = new qzguiaction(47, nullptr, 0, nullptr);
        cancelled->SetCallbackD([this](void*) { ++cancels; });
        window->AddAction(cancelled);
    }

    // The global must not go on pointing at m_Slot, which dies with this object, and the next test
    // expects to start at Simple whatever level this one chose.
    ~editorwindow_scope()
    {
        qzmodeleditor_Model = nullptr;
        qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Simple);
    }

    // A copy would be wrong twice over: its m_Slot would still point at the first object's model,
    // and the callbacks hold the first object's this.
    editorwindow_scope(const editorwindow_scope&) = delete;
    editorwindow_scope& operator=(const editorwindow_scope&) = delete;

    // Appends the component to the model's list, so the order of the Add calls is the component
    // order that numbering and grouping start from. The returned pointer is for setting values;
    // the scope does not delete the component. An empty name is passed on as it is, for the window
    // to number.
    template <typename T> T* Add(const char* name)
    {
        T* component = new T;
        component->SetName(qzstring::ConstructFromChars(~0ull, name));
        model.GetComponents().PushBack(component);
        return component;
    }

    // Builds the tree from the components as they are now, so parts must be added and body
    // references set before the call. It may be called again after the window has closed, and then
    // builds the tree anew.
    void Open()
    {
        // This name ends up in the window title, which the Test button's test expects to read
        // "Edit Trainer".
        window->SetDisplayName(qzstring("Trainer"));
        qzmodeleditor::BuildPartTree(*window);
        window->Open();
        // The entries were only just built: they need a layout and some GUI time before a test
        // reads or clicks them.
        qztest_gui::Root().Relayout();
        gui.Advance(0.1);
    }

    // Searches by the name on display, so a nameless component is found as "unnamed object #0" and
    // not by its empty name. With equal names the first in list order is returned, and null when
    // there is none. Since Open builds the tree again, look the part up anew afterwards instead of
    // keeping the pointer.
    qzmodeleditor_partframe* Part(const char* name) const
    {
        for (qzmodeleditor_partframe* part : window->GetPartFrames())
        {
            if (WindowNarrow(part->GetDisplayName()) == name)
            {
                return part;
            }
        }
        return nullptr;
    }

    // The display names of the part frames shown in the right column, in list order.
    std::vector<std::string> ShownParts() const
    {
        std::vector<std::string> shown;
        for (qzmodeleditor_partframe* part : window->GetPartFrames())
        {
            if (part->IsShown())
            {
                shown.push_back(WindowNarrow(part->GetDisplayName()));
            }
        }
        return shown;
    }

    // Declared first, so it is ready before the constructor body uses the GUI root and is torn
    // down only after the model is gone.
    qztest_gui gui;
    qzmodel model;
    qzmodeleditor_window* window = nullptr;
    int accepts = 0;
    int cancels = 0;

private:
    qzmodel* m_Slot = nullptr;
};

// The group node holding the part's entry, or null when the entry sits directly in a category.
qzguinode* GroupOf(const qzmodeleditor_window& window, const qzmodeleditor_partframe& part)
{
    // The nearest node above the entry decides: a category node means the part is ungrouped, any
    // other node is its group. The climb must stop there, because a group itself lies inside a
    // category and going on would always end at one.
    for (const qzguiobject* at = part.GetTreeEntry()->GetParent(); at != nullptr; at = at->GetParent())
    {
        if (auto* node = dynamic_cast<const qzguinode*>(at))
        {
            for (int32_t c = 0; c < qzmodeleditor_window::kCategoryCount; ++c)
            {
                if (node == window.GetCategoryNode(c))
                {
                    return nullptr;
                }
            }
            return const_cast<qzguinode*>(node);
        }
    }
    return nullptr;
}

// Tries the category nodes in index order and returns the first that contains the entry, or -1
// when none does, so an entry missing from the tree shows up as a wrong number.
int32_t CategoryHolding(const qzmodeleditor_window& window, const qzguiitem* entry)
{
    for (int32_t c = 0; c < qzmodeleditor_window::kCategoryCount; ++c)
    {
        if (window.GetCategoryNode(c)->Contains(entry) != 0)
        {
            return c;
        }
    }
    return -1;
}

// Lays the tree out first, because an earlier click or level change may have shown or hidden
// entries and moved this one. The GUI time afterwards lets the click take effect before the test
// looks at the window.
void ClickEntry(qztest_gui& gui, const qzguiitem& entry)
{
    qztest_gui::Root().Relayout();
    gui.Advance(0.1);
    qztest_gui::Click(entry);
    gui.Advance(0.1);
}

// Null when the category's item is not a selector frame. ClickEntry needs a real entry, while
// EntryText copes with null.
qzguiselectorframe* CategoryEntry(const qzmodeleditor_window& window, int32_t category)
{
    return dynamic_cast<qzguiselectorframe*>(window.GetCategoryNode(category)->GetItem());
}

// Adds nothing but a C++ type of its own, by which a dynamic_cast can tell that the registered
// function made the frame. It declares no type name, so it still reports that of its base.
class airfoilframe_fortest : public qzmodeleditor_partframe
{
public:
    using qzmodeleditor_partframe::qzmodeleditor_partframe;
};

qzmodeleditor_partframe* MakeAirfoilTestFrame(const qzstring& name, const qzstring& typeText)
{
    return new airfoilframe_fortest(name, typeText);
}
} // namespace

TEST(qzmodeleditor_window, CategoriesFollowTheTypeFlagsInTableOrder)
{
    struct Case
    {
        uint32_t flags;
        int32_t category;
    };

    // The single flags give the plain mapping, the rest the precedence. 0x21 holds 0x20 and 0x1
    // and goes to 0, 0x6 holds 0x2 and 0x4 and goes to 2: the lower category wins. 0x8 has no
    // category and falls to 4 like 0x0, and in 10, which is 0x8 with 0x2, it is ignored.
    const Case cases[] = {{0x20, 0}, {0x1, 1}, {0x2, 2}, {0x4, 3}, {0x0, 4}, {0x21, 0}, {0x6, 2}, {0x8, 4}, {10, 2}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(qzmodeleditor_window::CategoryOf(c.flags), c.category) << c.flags;
    }
    editorwindow_scope scope;
    scope.Open();
    // Listed by the same index that CategoryOf returns, so flag 0x1 above means AirFrame and no
    // flag means Other Objects.
    const char* texts[] = {"General Parameters", "AirFrame", "Electronics", "Joints", "Other Objects"};
    for (int32_t c = 0; c < qzmodeleditor_window::kCategoryCount; ++c)
    {
        EXPECT_EQ(EntryText(CategoryEntry(*scope.window, c)), texts[c]);
    }
    EXPECT_EQ(EntryText(scope.window->GetTestButton()), "Test");
    EXPECT_EQ(scope.window->GetTypeName(), "qzmodeleditor_window");
}

TEST(qzmodeleditor_window, NamelessPartsAreNumberedInPartOrderAndPartsLandInTheirCategory)
{
    editorwindow_scope scope;
    scope.Add<qztest_editorframe>("");
    scope.Add<rigidbody>("Fuselage");
    scope.Add<qztest_editorframe>("");
    scope.Open();
    std::vector<std::string> names;
    for (qzmodeleditor_partframe* part : scope.window->GetPartFrames())
    {
        names.push_back(WindowNarrow(part->GetDisplayName()));
    }
    // The counter runs over nameless parts only. Fuselage stands between the two, yet the second
    // is #1 and not #2.
    EXPECT_EQ(names, (std::vector<std::string>{"unnamed object #0", "Fuselage", "unnamed object #1"}));
    EXPECT_EQ(CategoryHolding(*scope.window, scope.Part("unnamed object #0")->GetTreeEntry()), 1);
    EXPECT_EQ(CategoryHolding(*scope.window, scope.Part("Fuselage")->GetTreeEntry()), 4);
}

TEST(qzmodeleditor_window, AMountedPartIsGroupedAfterItsBodyWhicheverComesFirst)
{
    // With the mount first, the wing is met before the body it belongs to, and the tree must still
    // come out with the body in front.
    for (const bool mountFirst : {false, true})
    {
        SCOPED_TRACE(mountFirst ? "mount first" : "body first");
        editorwindow_scope scope;
        qztest_editormount* wing = mountFirst ? scope.Add<qztest_editormount>("Wing") : nullptr;
        auto* body = scope.Add<qztest_editormount>("Body");
        if (!mountFirst)
        {
            wing = scope.Add<qztest_editormount>("Wing");
        }
        // Set only here, since in either order both components must exist before one can refer to
        // the other.
        wing->body = body;
        scope.Open();
        qzmodeleditor_partframe* bodyPart = scope.Part("Body");
        qzmodeleditor_partframe* wingPart = scope.Part("Wing");
        ASSERT_EQ(bodyPart->GetChildren().GetCount(), 1u);
        EXPECT_EQ(bodyPart->GetChildren()[0], wingPart);
        qzguinode* group = GroupOf(*scope.window, *wingPart);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(GroupOf(*scope.window, *bodyPart), group);
        // The group is headed by the name of the part that others are mounted on.
        EXPECT_EQ(EntryText(group->GetItem()), "Body");
        EXPECT_NE(scope.window->GetCategoryNode(4)->Contains(group), 0);
        // The body's entry first, then the wing's; the part list in the same order, each part once.
        ASSERT_EQ(scope.window->GetPartFrames().GetCount(), 2u);
        EXPECT_EQ(scope.window->GetPartFrames()[0], bodyPart);
        EXPECT_EQ(scope.window->GetPartFrames()[1], wingPart);
        // The group's member list also holds the category entries, so the wing's entry is counted
        // by pointer. A count of 2 would mean that moving the wing under its body had left an
        // earlier entry behind.
        const auto& members = scope.window->GetTreeGroup()->GetMembers();
        uint64_t wingEntries = 0;
        for (qzguiselectorframe* member : members)
        {
            wingEntries += member == wingPart->GetTreeEntry() ? 1 : 0;
        }
        EXPECT_EQ(wingEntries, 1u);
    }
}

TEST(qzmodeleditor_window, AttachmentChainsNestNoDeeperThanAGroupAndCyclesEnd)
{
    {
        editorwindow_scope scope;
        auto* a = scope.Add<qztest_editormount>("Alpha");
        auto* b = scope.Add<qztest_editormount>("Beta");
        auto* c = scope.Add<qztest_editormount>("Gamma");
        // A chain of three: Beta hangs on Alpha and Gamma on Beta. Alpha and Beta form the group.
        b->body = a;
        c->body = b;
        scope.Open();
        qzguinode* group = GroupOf(*scope.window, *scope.Part("Alpha"));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(GroupOf(*scope.window, *scope.Part("Beta")), group);
        // Gamma hangs on Beta, which already sits in a group: Gamma stands on its own in its category.
        EXPECT_EQ(GroupOf(*scope.window, *scope.Part("Gamma")), nullptr);
        EXPECT_EQ(CategoryHolding(*scope.window, scope.Part("Gamma")->GetTreeEntry()), 4);
        EXPECT_EQ(scope.window->GetPartFrames().GetCount(), 3u);
    }
    {
        editorwindow_scope scope;
        auto* a = scope.Add<qztest_editormount>("Alpha");
        auto* b = scope.Add<qztest_editormount>("Beta");
        // Each is mounted on the other, so following the references never reaches a part without a
        // body. The test asks only that the build ends, with both parts listed once and both
        // entries placed in the tree; which of them comes first is left open.
        a->body = b;
        b->body = a;
        scope.Open();
        EXPECT_EQ(scope.window->GetPartFrames().GetCount(), 2u);
        EXPECT_NE(scope.Part("Alpha")->GetTreeEntry()->GetParent(), nullptr);
        EXPECT_NE(scope.Part("Beta")->GetTreeEntry()->GetParent(), nullptr);
    }
}

TEST(qzmodeleditor_window, ClicksOnTheTreeShowACategoryAGroupOrOnePart)
{
    editorwindow_scope scope;
    // Set before Open, because at Simple the mounts are hidden and neither their group nor their
    // entries could be clicked.
    qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Expert);
    // The two kinds alternate in the model, so a category click has to pick LeftWing and RightWing
    // out from between the mounts.
    scope.Add<qztest_editorframe>("LeftWing");
    auto* body = scope.Add<qztest_editormount>("Body");
    scope.Add<qztest_editorframe>("RightWing");
    scope.Add<qztest_editormount>("Aileron")->body = body;
    scope.Open();
    // Opening shows General Parameters, which is empty here.
    EXPECT_EQ(scope.window->GetSelectedTreeObject(), scope.window->GetCategoryNode(0));
    EXPECT_TRUE(scope.ShownParts().empty());

    ClickEntry(scope.gui, *CategoryEntry(*scope.window, 1));
    EXPECT_EQ(scope.window->GetSelectedTreeObject(), scope.window->GetCategoryNode(1));
    EXPECT_EQ(scope.ShownParts(), (std::vector<std::string>{"LeftWing", "RightWing"}));

    qzguinode* group = GroupOf(*scope.window, *scope.Part("Aileron"));
    ASSERT_NE(group, nullptr);
    ClickEntry(scope.gui, *group->GetItem());
    EXPECT_EQ(scope.window->GetSelectedTreeObject(), group);
    // The body leads although RightWing was added between it and the aileron.
    EXPECT_EQ(scope.ShownParts(), (std::vector<std::string>{"Body", "Aileron"}));

    ClickEntry(scope.gui, *scope.Part("Aileron")->GetTreeEntry());
    EXPECT_EQ(scope.ShownParts(), (std::vector<std::string>{"Aileron"}));
    EXPECT_EQ(scope.window->GetCurrentPart(), scope.Part("Aileron"));
    // For a single part the selected object is the part's entry; for a category or a group it is
    // the node.
    EXPECT_EQ(scope.window->GetSelectedTreeObject(), scope.Part("Aileron")->GetTreeEntry());
}

TEST(qzmodeleditor_window, TheEditLevelListOffersExpertAndSimpleAndHidesWhatALevelDoesNotShow)
{
    editorwindow_scope scope;
    scope.Add<qztest_editorframe>("Wing");
    scope.Add<qztest_editormount>("Mount");
    // Made has the same type as Wing and would show at every level, so only the auto-created mark
    // can be what hides it.
    scope.Add<qztest_editorframe>("Made")->SetAutoCreated(true);
    scope.Open();
    qzguilistbox* list = scope.window->GetEditLevelList();
    const auto& levels = list->GetList()->GetGroup()->GetMembers();
    // There are three entries, but one of them is hidden. Positions in this list equal the level
    // numbers: the anchor at 2 is Simple and levels[1] is Expert.
    ASSERT_EQ(levels.GetCount(), 3u);
    std::vector<std::string> offered;
    for (qzguiselectorframe* entry : levels)
    {
        if (entry->IsShown())
        {
            offered.push_back(EntryText(entry));
        }
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"Expert", "Simple"}));
    EXPECT_EQ(list->GetList()->GetGroup()->GetAnchorIndex(), 2);

    // Simple: the mount's members are all of level 5, the made part is the loader's.
    ClickEntry(scope.gui, *CategoryEntry(*scope.window, 1));
    EXPECT_EQ(scope.ShownParts(), (std::vector<std::string>{"Wing"}));
    EXPECT_FALSE(scope.Part("Mount")->GetTreeEntry()->IsShown());
    EXPECT_FALSE(scope.Part("Made")->GetTreeEntry()->IsShown());

    // Selecting is enough to raise the change: the window stores level 1 and shows or hides the
    // entries again without a new Open.
    list->GetList()->GetGroup()->Select(levels[1]);
    EXPECT_EQ(qzmodeleditor_EditLevel, 1);
    EXPECT_TRUE(scope.Part("Mount")->GetTreeEntry()->IsShown());
    EXPECT_FALSE(scope.Part("Made")->GetTreeEntry()->IsShown());
    // The chosen category shows again, now with the mount's category still unchosen.
    EXPECT_EQ(scope.ShownParts(), (std::vector<std::string>{"Wing"}));
    ClickEntry(scope.gui, *CategoryEntry(*scope.window, 4));
    EXPECT_EQ(scope.ShownParts(), (std::vector<std::string>{"Mount"}));

    // A change that leaves no level chosen keeps the level.
    list->GetList()->GetGroup()->ClearSelection();
    // Called directly, with nothing selected in the list. The stored level must stay at 1 and not
    // take on an index that stands for no choice.
    scope.window->OnChange(list);
    EXPECT_EQ(qzmodeleditor_EditLevel, 1);
}

TEST(qzmodeleditor_window, TestWritesEveryFrameEndsTheEditAndRaisesAccept)
{
    editorwindow_scope scope;
    auto* fuselage = scope.Add<rigidbody>("Fuselage");
    fuselage->SetMass(2.0);
    auto* wing = scope.Add<qztest_editorframe>("Wing");
    // Records the values that Revert All returns to, so it comes before any edit.
    scope.model.CaptureInitialStates();
    // While an edit runs the model has an edit overview; a null overview later on shows that the
    // edit has ended.
    scope.model.BeginEdit();
    ASSERT_NE(scope.model.GetEditOverview(), nullptr);
    scope.Open();
    EXPECT_TRUE(scope.window->IsShown());
    EXPECT_EQ(WindowNarrow(scope.window->GetTitleItem()->GetText()), "Edit Trainer");
    auto* chord = dynamic_cast<qzmodeleditor_propertyframe_double*>(scope.Part("Wing")->GetPropertyFrames()[0]);
    ASSERT_NE(chord, nullptr);
    chord->GetBox()->GetEditor()->SetValue(0.4);
    // The first 0.4 is thrown away and the box goes back to the captured 0.25. The same value is
    // then entered again, which shows that a revert does not stop later edits from being written.
    scope.window->GetRevertAllButton()->SendEvent(5, nullptr);
    EXPECT_EQ(chord->GetBox()->GetEditor()->GetValue(), 0.25);
    chord->GetBox()->GetEditor()->SetValue(0.4);
    // Without the fonts the headless GUI lays buttons out a pixel high: the click event itself.
    scope.window->GetTestButton()->SendEvent(5, nullptr);
    EXPECT_EQ(wing->chord, 0.4);
    EXPECT_EQ(scope.model.GetEditOverview(), nullptr);
    EXPECT_FALSE(scope.window->IsShown());
    EXPECT_EQ(scope.accepts, 1);
    EXPECT_EQ(scope.cancels, 0);
}

TEST(qzmodeleditor_window, CancelDropsTheEditAndRestoresEveryState)
{
    editorwindow_scope scope;
    auto* fuselage = scope.Add<rigidbody>("Fuselage");
    fuselage->SetMass(2.0);
    fuselage->Initialise();
    scope.Add<qztest_editorframe>("Wing");
    scope.model.CaptureInitialStates();
    // Set the model moving after the initial states were captured. The state at BeginEdit now
    // differs from the captured one, so Cancel cannot pass by merely returning to the initial
    // states.
    scope.model.SetVelocity({3.0, 0.0, 0.0}, {0.0, 0.0, 0.5});
    // Taken before BeginEdit, as is the count below, because the edit adds a component of its own.
    qzuniverse_state before(scope.model.GetComponents());
    before.Capture(0.0, scope.model.GetComponents());
    const uint64_t count = scope.model.GetComponents().GetCount();
    scope.model.BeginEdit();
    scope.Open();
    // The edit's own overview is listed as the first part, so it must be gone from the components
    // again once Cancel is through.
    EXPECT_EQ(WindowNarrow(scope.window->GetPartFrames()[0]->GetDisplayName()), "Summary");
    scope.window->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(scope.window->IsShown());
    EXPECT_EQ(scope.model.GetEditOverview(), nullptr);
    // Stops the test here on a mismatch, since the two value lists could not be compared entry by
    // entry with a component too many.
    ASSERT_EQ(scope.model.GetComponents().GetCount(), count);
    qzuniverse_state after(scope.model.GetComponents());
    after.Capture(0.0, scope.model.GetComponents());
    // Compared without a tolerance: cancelling must bring back the very same numbers.
    EXPECT_EQ(std::vector<double>(after.values.begin(), after.values.end()),
              std::vector<double>(before.values.begin(), before.values.end()));
    EXPECT_EQ(scope.accepts, 0);
    EXPECT_EQ(scope.cancels, 1);
}

// A pilot makes the trainer heavy and tests it, then opens the editor again: Revert All Parts shows the values the
// aircraft was loaded with (the summary's mass too), Test keeps them, and Cancel after a revert keeps the tested
// ones.
TEST(qzmodeleditor_window, RevertAllPartsReturnsToTheLoadedValuesAfterATest)
{
    editorwindow_scope scope;
    auto* fuselage = scope.Add<rigidbody>("Fuselage");
    fuselage->SetMass(2.0);
    auto* wing = scope.Add<qztest_editorframe>("Wing");
    scope.model.CaptureInitialStates();
    // Finds the box anew on each use, because every opening builds new frames. The check inside is
    // an EXPECT, as an ASSERT may only stand in a function that returns nothing. "Summary" can be
    // found only between edit() and the closing of the window.
    const auto value = [&scope](const char* part, uint64_t index)
    {
        auto* frame = dynamic_cast<qzmodeleditor_propertyframe_double*>(scope.Part(part)->GetPropertyFrames()[index]);
        EXPECT_NE(frame, nullptr);
        return frame != nullptr ? frame->GetBox()->GetEditor() : nullptr;
    };
    // BeginEdit has to come first, so that the summary is already among the components when Open
    // builds the tree.
    const auto edit = [&scope]
    {
        scope.model.BeginEdit();
        scope.Open();
    };
    edit();
    ASSERT_NE(value("Summary", 0), nullptr);
    // The fuselage is the only rigid body here, so the summary's mass is the fuselage's 2.0, and
    // the 5.0 entered next ends up on the fuselage.
    EXPECT_EQ(value("Summary", 0)->GetValue(), 2.0);
    value("Summary", 0)->SetValue(5.0);
    value("Wing", 0)->SetValue(0.4);
    scope.window->GetTestButton()->SendEvent(5, nullptr);
    ASSERT_EQ(fuselage->GetMass(), 5.0);
    ASSERT_EQ(wing->chord, 0.4);

    struct row
    {
        const char* close;
        double mass, chord; // after closing
    };

    // The order of the rows matters. Cancel leaves 5.0 and 0.4 in place, so the second round again
    // opens on 5.0; with "test" first the mass would already be 2.0 and the check on opening would
    // fail.
    for (const row& r : {row{"cancel", 5.0, 0.4}, row{"test", 2.0, 0.25}})
    {
        SCOPED_TRACE(r.close);
        edit();
        EXPECT_EQ(value("Summary", 0)->GetValue(), 5.0) << "the editor opens on the tested aircraft";
        scope.window->GetRevertAllButton()->SendEvent(5, nullptr);
        EXPECT_EQ(value("Summary", 0)->GetValue(), 2.0);
        EXPECT_EQ(value("Wing", 0)->GetValue(), 0.25);
        // The revert reaches the component at once and not only the box, so Cancel has a real
        // change to undo: from 2.0 back to 5.0.
        EXPECT_EQ(fuselage->GetMass(), 2.0);
        // Twice is once: Cancel still returns to the values this opening began with.
        scope.window->GetRevertAllButton()->SendEvent(5, nullptr);
        if (std::string(r.close) == "cancel")
        {
            scope.window->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
        }
        else
        {
            scope.window->GetTestButton()->SendEvent(5, nullptr);
        }
        EXPECT_FALSE(scope.window->IsShown());
        EXPECT_EQ(fuselage->GetMass(), r.mass);
        EXPECT_EQ(wing->chord, r.chord);
    }
}

TEST(qzmodeleditor_window, TheRegisteredFrameFollowsTheUntranslatedTypeName)
{
    editorwindow_scope scope;
    // The frame is registered under "airfoil" while the type is displayed as "Profil". A lookup by
    // the translated name would miss it and give Clark an ordinary frame.
    qzmodeleditor_RegisterPartFrame(qzstring_view("airfoil"), &MakeAirfoilTestFrame);
    qzmodeleditortranslation translation;
    translation.original = qzstring("airfoil");
    translation.translated = qzstring("Profil");
    qzmodeleditor_Translations.types.PushBack(translation);
    scope.Add<airfoil>("Clark");
    scope.Add<qztest_editorframe>("Wing");
    scope.Open();
    EXPECT_NE(dynamic_cast<airfoilframe_fortest*>(scope.Part("Clark")), nullptr);
    EXPECT_EQ(dynamic_cast<airfoilframe_fortest*>(scope.Part("Wing")), nullptr);
    EXPECT_EQ(scope.Part("Clark")->GetTypeName(), "qzmodeleditor_partframe");
    // The scope's destructor does not touch the translations or the registration, so the test
    // takes back both itself.
    qzmodeleditor_Translations.types.Clear();
    qzmodeleditor_RegisterPartFrame(qzstring_view("airfoil"), nullptr);
}

TEST(qzmodeleditor_window, ReopeningRebuildsTheTreeKeepsTheLevelAndChoosesGeneralParameters)
{
    editorwindow_scope scope;
    scope.Add<qztest_editorframe>("Wing");
    scope.Open();
    // Moves the category and the level away from where a fresh window starts, so that reopening
    // shows which of the two is kept: the level stays, the category goes back to 0.
    ClickEntry(scope.gui, *CategoryEntry(*scope.window, 1));
    scope.window->GetEditLevelList()->GetList()->GetGroup()->Select(
        scope.window->GetEditLevelList()->GetList()->GetGroup()->GetMembers()[1]);
    scope.window->Close();
    scope.Add<qztest_editorframe>("Tail");
    scope.Open();
    // Wing and Tail once each. Adding to the old tree instead of rebuilding it would give 3.
    EXPECT_EQ(scope.window->GetPartFrames().GetCount(), 2u);
    EXPECT_EQ(qzmodeleditor_EditLevel, 1);
    EXPECT_EQ(scope.window->GetEditLevelList()->GetList()->GetGroup()->GetAnchorIndex(), 1);
    EXPECT_EQ(scope.window->GetSelectedTreeObject(), scope.window->GetCategoryNode(0));
    EXPECT_EQ(scope.window->GetTreeGroup()->GetAnchorIndex(), 0);
}

TEST(qzmodeleditor_window, AModelWithoutComponentsShowsFiveEmptyCategories)
{
    editorwindow_scope scope;
    scope.Open();
    EXPECT_EQ(scope.window->GetPartFrames().GetCount(), 0u);
    // The five members are the entries of the categories themselves, which exist without any part.
    EXPECT_EQ(scope.window->GetTreeGroup()->GetMembers().GetCount(), 5u);
    for (int32_t c = 0; c < qzmodeleditor_window::kCategoryCount; ++c)
    {
        ClickEntry(scope.gui, *CategoryEntry(*scope.window, c));
        EXPECT_TRUE(scope.ShownParts().empty());
    }
    // No model at all must give the same bare tree as a model without components.
    qzmodeleditor_Model = nullptr;
    qzmodeleditor::BuildPartTree(*scope.window);
    EXPECT_EQ(scope.window->GetTreeGroup()->GetMembers().GetCount(), 5u);
}

TEST(qzmodeleditor_window, TheProgramsEditorTakesItsSaveDialogAndQuestionSlotsAlong)
{
    // Uses no scope, because the window is deleted halfway through and no model is needed.
    qztest_gui gui;
    auto* window = new qzmodeleditor_window;
    qztest_gui::Root().AddChild(window, 1, qzguimargin(0), 1);
    qzmodeleditor_Window = window;
    qzmodeleditor_CreateSaveWindows(window);
    EXPECT_NE(qzmodeleditor_SaveDialog, nullptr);
    EXPECT_NE(qzmodeleditor_ReplaceQuestion, nullptr);
    // As the window tree goes: a window made afterwards must not reach the dialog through the slot.
    delete static_cast<qzguiobject*>(window);
    // Deleting the window must clear all three globals: its own slot and those of the two windows
    // that went with it.
    EXPECT_EQ(qzmodeleditor_Window, nullptr);
    EXPECT_EQ(qzmodeleditor_SaveDialog, nullptr);
    EXPECT_EQ(qzmodeleditor_ReplaceQuestion, nullptr);
}
