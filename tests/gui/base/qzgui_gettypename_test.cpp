/*
 * Checks a table of widget classes against live objects: each row builds one object and compares
 * its dynamic type, reported type name, base class and skin. Row derives the type, the base check
 * and a default maker from its template arguments, while the names are written by hand. The test
 * gives each row a fresh keeper frame, which takes in an object that has no parent yet and is
 * deleted once the checks are done. The fixture empties the global root, focus and popup list
 * before and after the test.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguimainframe.h"
#include "gui/base/qzguiscreen.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguititlebar.h"
#include "gui/base/qzguiwindow.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguicancelframe.h"
#include "gui/dialogs/qzguiloaddialog.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguimenuselector.h"
#include "gui/dialogs/qzguimessagebox.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguiokframe.h"
#include "gui/dialogs/qzguipopup.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquestionbox.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/dialogs/qzguiquicklaunchicon.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/dialogs/qzguitips.h"
#include "gui/dialogs/qzguitipspage.h"
#include "gui/dialogs/qzguitoolbar.h"
#include "gui/dialogs/qzguiyesnoframe.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguibox.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguibuttonicon.h"
#include "gui/widgets/qzguicheck.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguienteripbox.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguikeyicon.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "gui/widgets/qzguilist.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguilistboxpulldown.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguinodebox.h"
#include "gui/widgets/qzguinodeline.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguipivotplot.h"
#include "gui/widgets/qzguipivotpoint.h"
#include "gui/widgets/qzguiplot.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguirecordicon.h"
#include "gui/widgets/qzguiscrollbarx.h"
#include "gui/widgets/qzguiscrollbary.h"
#include "gui/widgets/qzguiscrollbutton.h"
#include "gui/widgets/qzguiscrollsliderx.h"
#include "gui/widgets/qzguiscrollslidery.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguiseparatorh.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislidebary.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "gui/widgets/qzguisliderbuttony.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguitree.h"
#include "gui/widgets/qzguiupframe.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivaluebar.h"
#include "gui/widgets/qzguivaluebox.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "gui/widgets/qzguiwhitebox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

// The widget class catalogue: per class its type name, its base and the skin its GetSkin returns. Each widget
// adds its row to kCatalogue below: Row<Class, Base>(type name, base name, skin), the skin given by its type name,
// kDefaultSkin or kNoSkin, and a maker as the fourth argument when the class has no default constructor.
namespace
{
// Skin column values besides a skin's type name.
constexpr const char* kDefaultSkin = "(default)"; // the base GetSkin's default skin
// Being null, this marker is compared as a pointer. It has to be ruled out before the skin column
// is turned into a string_view, which cannot be built from a null pointer.
constexpr const char* kNoSkin = nullptr;          // object-level classes have no skin

// Pairs what is expected of a class with a way to make one. A class may fill several rows, one per
// constructor or template instance: qzguiwindow is made with no argument and again with 1, and
// qzguivalue is made for int32_t, float and double.
struct catalogue_row
{
    // Compared with the type of the object actually made, so a maker that returns some other class
    // fails even if the names agree. A type_info lives as long as the program, so its address can
    // be kept.
    const std::type_info* type;
    std::string_view typeName; // what GetTypeName answers
    // Appears only in the trace text of a failure. The comparison itself is done by
    // derivesFromBase, so this name has to be kept in step with Row's Base argument by hand.
    std::string_view baseName;
    // A dynamic_cast needs its target type at compile time, but the base differs from row to row,
    // so each row carries the address of its own DerivesFrom instance.
    bool (*derivesFromBase)(const qzgui* object);
    // Has three meanings: kNoSkin demands that the object is no qzguiitem, kDefaultSkin demands
    // the very object that qzguiskin::Default() returns, and other text demands a different skin
    // whose type_name equals it. The skin need not be named after the class: qzguipopup is
    // expected to use "qzguipulldown" and qzguidetailedlist "qzguiwhitebox".
    const char* skin;
    // Makes one object; it may attach it to the keeper frame, which the test deletes afterwards.
    std::function<qzgui*(qzguiframe& keeper)> make;
};

// Looks at the run-time type, so it checks the object the maker returned and not just the Class
// argument of the row. A null object gives false.
template <class Base> bool DerivesFrom(const qzgui* object)
{
    return dynamic_cast<const Base*>(object) != nullptr;
}

// The default maker calls new Class(). A default argument is instantiated only where it is used,
// so a class without a default constructor still compiles as long as its row passes a maker of its
// own.
template <class Class, class Base>
catalogue_row Row(
    std::string_view typeName, std::string_view baseName, const char* skin,
    std::function<qzgui*(qzguiframe&)> make = [](qzguiframe&) { return new Class(); })
{
    // is_base_of also holds for a class and itself, so the second half is needed to reject a row
    // that names a class as its own base. Either mistake stops the build before the test can run.
    static_assert(std::is_base_of_v<Base, Class> && !std::is_same_v<Base, Class>);
    // These values fill catalogue_row in member order, so a member added or moved there needs the
    // same change here. The typeid comes from the template argument, not from the maker, which is
    // what makes the later comparison with the made object worthwhile.
    return {&typeid(Class), typeName, baseName, &DerivesFrom<Base>, skin, std::move(make)};
}

// Lets a skin's name be compared with the plain char text of the table. Each character is narrowed
// to char, which keeps the text intact for ASCII names only.
std::string TypeNameAscii(const qzstring& text)
{
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}

// The text is empty because its row checks type, name, base and skin, not what is displayed.
// Nothing is attached here; the test does that for an object without a parent.
qzguitext* MakeText()
{
    return new qzguitext(qzstring(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

// A group of two buttons, which the keeper holds: a group does not own its buttons.
qzguiradiogroup* MakeRadioGroup(qzguiframe& keeper)
{
    auto* group = new qzguiradiogroup(2, 0);
    // The group is attached here and not left to the test, because the qzguiradiobutton row
    // returns only button 1 and the test then never sees the group itself.
    keeper.AttachChild(group);
    keeper.AddChild(group->GetButton(0), 12, {}, 1);
    keeper.AddChild(group->GetButton(1), 12, {}, 1);
    return group;
}

// clang-format off
const catalogue_row kCatalogue[] = {
    Row<qzguiobject, qzgui>("qzguiobject", "qzgui", kNoSkin),
    Row<qzguiitem, qzguiobject>("qzguiitem", "qzguiobject", kDefaultSkin),
    Row<qzguiframe, qzguiitem>("qzguiframe", "qzguiitem", kDefaultSkin),
    Row<qzguitext, qzguiitem>("qzguitext", "qzguiitem", kDefaultSkin, [](qzguiframe&) { return MakeText(); }),
    Row<qzguitext, qzguiitem>("qzguitext", "qzguiitem", kDefaultSkin, [](qzguiframe&) { return qzguitext::ConstructLabel(qzstring(), 0, {0.0f, 0.0f, 0.0f, 1.0f}, 0); }),
    Row<qzguiscreen, qzguiframe>("qzguiscreen", "qzguiframe", kDefaultSkin),
    Row<qzguilist, qzguiframe>("qzguilist", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguilist(0); }),
    Row<qzguitable, qzguiframe>("qzguitable", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguitable(2, 2, 0, 0, 0); }),
    Row<qzguitable, qzguiframe>("qzguitable", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguitable(2, 2, 4, 1, 0); }),
    Row<qzguinodebox, qzguiitem>("qzguinodebox", "qzguiitem", "qzguinodebox"),
    Row<qzguinodeline, qzguiitem>("qzguinodeline", "qzguiitem", "qzguinodeline"),
    Row<qzguinode, qzguitable>("qzguinode", "qzguitable", kDefaultSkin, [](qzguiframe&) { return new qzguinode(new qzguiitem, nullptr); }),
    Row<qzguitree, qzguiframe>("qzguitree", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguitree(true); }),
    Row<qzguipivotpoint, qzguiitem>("qzguipivotpoint", "qzguiitem", "qzguipivotpoint"),
    Row<qzguikeyicon, qzguiframe>("qzguikeyicon", "qzguiframe", "qzguikeyicon"),
    Row<qzguiplot, qzguiframe>("qzguiplot", "qzguiframe", kDefaultSkin),
    Row<qzguipicture, qzguiframe>("qzguipicture", "qzguiframe", kDefaultSkin),
    Row<qzguiquicklaunch, qzguiframe>("qzguiquicklaunch", "qzguiframe", kDefaultSkin),
    Row<qzguiquicklaunchicon, qzguipicture>("qzguiquicklaunchicon", "qzguipicture", "qzguiquicklaunchicon"),
    Row<qzguiwhitebox, qzguiframe>("qzguiwhitebox", "qzguiframe", "qzguiwhitebox"),
    Row<qzguidetailedlist, qzguiwhitebox>("qzguidetailedlist", "qzguiwhitebox", "qzguiwhitebox", [](qzguiframe&) { return new qzguidetailedlist(std::span<const qzstring>{}, {}, false); }),
    Row<qzguivalue<int32_t>, qzguitext>("qzguivalue", "qzguitext", kDefaultSkin, [](qzguiframe&) { return new qzguivalue<int32_t>(0, 14); }),
    Row<qzguivalue<float>, qzguitext>("qzguivalue", "qzguitext", kDefaultSkin, [](qzguiframe&) { return new qzguivalue<float>(0, 14); }),
    Row<qzguivalue<double>, qzguitext>("qzguivalue", "qzguitext", kDefaultSkin, [](qzguiframe&) { return new qzguivalue<double>(0, 14); }),
    Row<qzguivaluebox<int32_t>, qzguiwhitebox>("qzguivaluebox", "qzguiwhitebox", "qzguiwhitebox"),
    Row<qzguivalueupdownbox<int32_t>, qzguivaluebox<int32_t>>("qzguivalueupdownbox", "qzguivaluebox", "qzguiwhitebox"),
    Row<qzguivaluebox<double>, qzguiwhitebox>("qzguivaluebox", "qzguiwhitebox", "qzguiwhitebox"),
    Row<qzguivalueupdownbox<double>, qzguivaluebox<double>>("qzguivalueupdownbox", "qzguivaluebox", "qzguiwhitebox"),
    Row<qzguitab, qzguiframe>("qzguitab", "qzguiframe", "qzguitab", [](qzguiframe&) { return new qzguitab(qzstring("Engine")); }),
    Row<qzguitab, qzguiframe>("qzguitab", "qzguiframe", "qzguitab", [](qzguiframe&) { return new qzguitab(new qzguiitem); }),
    Row<qzguitabframe, qzguiframe>("qzguiframe", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguitabframe(1); }),
    Row<qzguitabframe, qzguiframe>("qzguiframe", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguitabframe(0); }),
    Row<qzguipivotplot, qzguiplot>("qzguipivotplot", "qzguiplot", kDefaultSkin, [](qzguiframe&) { return new qzguipivotplot(-1.0f, -1.0f, 1.0f); }),
    Row<qzguiscrollbutton, qzguiframe>("qzguiscrollbutton", "qzguiframe", "qzguiscrollbutton"),
    Row<qzguiscrollsliderx, qzguiframe>("qzguiscrollsliderx", "qzguiframe", "qzguiscrollsliderx", [](qzguiframe&) { return new qzguiscrollsliderx(nullptr); }),
    Row<qzguiscrollslidery, qzguiitem>("qzguiscrollslidery", "qzguiitem", "qzguiscrollslidery", [](qzguiframe&) { return new qzguiscrollslidery(nullptr); }),
    Row<qzguiscrollbarx, qzguiframe>("qzguiscrollbarx", "qzguiframe", "qzguiscrollbarx", [](qzguiframe& keeper) { return new qzguiscrollbarx(&keeper); }),
    Row<qzguiscrollbary, qzguiframe>("qzguiscrollbary", "qzguiframe", "qzguiscrollbary", [](qzguiframe& keeper) { return new qzguiscrollbary(&keeper); }),
    Row<qzguislidebar, qzguiframe>("qzguislidebar", "qzguiframe", kDefaultSkin),
    Row<qzguislidebarx, qzguislidebar>("qzguislidebarx", "qzguislidebar", "qzguislidebarx"),
    Row<qzguislidebary, qzguislidebar>("qzguislidebary", "qzguislidebar", "qzguislidebary"),
    Row<qzguisliderbuttonx, qzguiitem>("qzguisliderbuttonx", "qzguiitem", "qzguisliderbuttonx"),
    Row<qzguisliderbuttony, qzguiitem>("qzguisliderbuttony", "qzguiitem", "qzguisliderbuttony"),
    Row<qzguislider<float>, qzguiframe>("qzguislider", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguislider<float>(1); }),
    Row<qzguislider<double>, qzguiframe>("qzguislider", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguislider<double>(2); }),
    Row<qzguivaluebar, qzguiframe>("qzguivaluebar", "qzguiframe", "qzguivaluebar", [](qzguiframe&) { return new qzguivaluebar(0, 0, true); }),
    Row<qzguivaluebar, qzguiframe>("qzguivaluebar", "qzguiframe", "qzguivaluebar", [](qzguiframe&) { return new qzguivaluebar(1, 0, false); }),
    Row<qzguiarrow, qzguiitem>("qzguiarrow", "qzguiitem", "qzguiarrow"),
    Row<qzguibox, qzguiframe>("qzguibox", "qzguiframe", "qzguibox"),
    Row<qzguibutton, qzguiframe>("qzguibutton", "qzguiframe", "qzguibutton", [](qzguiframe&) { return new qzguibutton(qzstring("OK")); }),
    Row<qzguicheckbox, qzguiframe>("qzguicheckbox", "qzguiframe", "qzguicheckbox", [](qzguiframe&) { return new qzguicheckbox(qzstring("Flaps")); }),
    Row<qzguicheck, qzguicheckbox>("qzguicheckbox", "qzguicheckbox", "qzguicheck"),
    Row<qzguidownframe, qzguiframe>("qzguidownframe", "qzguiframe", "qzguidownframe"),
    Row<qzguiflat, qzguiframe>("qzguiflat", "qzguiframe", "qzguiflat", [](qzguiframe&) { return new qzguiflat(1); }),
    Row<qzguiframebox, qzguiframe>("qzguiframebox", "qzguiframe", "qzguiframebox", [](qzguiframe&) { return new qzguiframebox(qzstring("Engine")); }),
    Row<qzguiiconframe, qzguiframe>("qzguiiconframe", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguiiconframe(new qzguiitem, qzstring("Wind"), 4); }),
    Row<qzguibuttonicon, qzguiframe>("qzguibuttonicon", "qzguiframe", "qzguibuttonicon"),
    Row<qzguiupframe, qzguiframe>("qzguiupframe", "qzguiframe", "qzguiupframe"),
    Row<qzguiradiogroup, qzguiobject>("qzguiradiogroup", "qzguiobject", kNoSkin, [](qzguiframe& keeper) { return MakeRadioGroup(keeper); }),
    Row<qzguiradiobutton, qzguicheckbox>("qzguiradiobutton", "qzguicheckbox", "qzguiradiobutton", [](qzguiframe& keeper) { return MakeRadioGroup(keeper)->GetButton(1); }),
    Row<qzguiselectablegroup, qzguiobject>("qzguiselectablegroup", "qzguiobject", kNoSkin, [](qzguiframe&) { return new qzguiselectablegroup(2, 0); }),
    Row<qzguiselectorframe, qzguiframe>("qzguiselectorframe", "qzguiframe", "qzguiselectorframe", [](qzguiframe&) { return new qzguiselectorframe(0); }),
    Row<qzguiselectorlist, qzguilist>("qzguiselectorlist", "qzguilist", kDefaultSkin, [](qzguiframe&) { return new qzguiselectorlist(0, 2, 0); }),
    Row<qzguipulldown, qzguiframe>("qzguipulldown", "qzguiframe", "qzguipulldown", [](qzguiframe&) { return new qzguipulldown(1); }),
    Row<qzguipopup, qzguipulldown>("qzguipopup", "qzguipulldown", "qzguipulldown"),
    Row<qzguitoolbar, qzguiframe>("qzguitoolbar", "qzguiframe", "qzguitoolbar"),
    Row<qzguimenubar, qzguitoolbar>("qzguimenubar", "qzguitoolbar", "qzguimenubar"),
    Row<qzguimenuselector, qzguiselectorframe>("qzguimenuselector", "qzguiselectorframe", "qzguimenuselector", [](qzguiframe&) { return new qzguimenuselector(0); }),
    Row<qzguipulldownselector, qzguiselectorframe>("qzguipulldownselector", "qzguiselectorframe", "qzguipulldownselector", [](qzguiframe&) { return new qzguipulldownselector(2); }),
    Row<qzguiseparatorh, qzguiitem>("qzguiseparatorh", "qzguiitem", "qzguiseparatorh"),
    Row<qzguiwindow, qzguiframe>("qzguiwindow", "qzguiframe", "qzguiwindow"),
    Row<qzguiwindow, qzguiframe>("qzguiwindow", "qzguiframe", "qzguiwindow", [](qzguiframe&) { return new qzguiwindow(1); }),
    Row<qzguiloaddialog, qzguiwindow>("qzguiloaddialog", "qzguiwindow", "qzguiwindow", [](qzguiframe&) { return new qzguiloaddialog(true); }),
    Row<qzguisavedialog, qzguiloaddialog>("qzguisavedialog", "qzguiloaddialog", "qzguiwindow", [](qzguiframe&) { return new qzguisavedialog(0, false); }),
    Row<qzguimainframe, qzguiframe>("qzguimainframe", "qzguiframe", "qzguimainframe"),
    Row<qzguititlebar, qzguiframe>("qzguititlebar", "qzguiframe", "qzguititlebar", [](qzguiframe&) { return new qzguititlebar(nullptr); }),
    Row<qzguitips, qzguiwindow>("qzguiwindow", "qzguiwindow", "qzguiwindow"),
    Row<qzguitipspage, qzguiframe>("qzguiframe", "qzguiframe", kDefaultSkin, [](qzguiframe&) { return new qzguitipspage(qzstring("Limbo"), qzstring(), qzstring("Fly under#the bar"), qzstring("limbo"), qzstring("help/")); }),
    Row<qzguiwindowbutton, qzguiitem>("qzguiwindowbutton", "qzguiitem", "qzguiwindowbutton", [](qzguiframe&) { return new qzguiwindowbutton(qzguiwindowbutton::kRestore); }),
    Row<qzguieditbox, qzguiframe>("qzguieditbox", "qzguiframe", "qzguieditbox", [](qzguiframe&) { return new qzguieditbox(0, true, 1000, 100); }),
    Row<qzguilistbox, qzguieditbox>("qzguilistbox", "qzguieditbox", "qzguieditbox"),
    Row<qzguilistboxpulldown, qzguiframe>("qzguilistboxpulldown", "qzguiframe", "qzguilistboxpulldown", [](qzguiframe&) { return new qzguilistboxpulldown(nullptr); }),
    Row<qzguiokframe, qzguiframe>("qzguiokframe", "qzguiframe", kDefaultSkin),
    Row<qzguicancelframe, qzguiframe>("qzguicancelframe", "qzguiframe", kDefaultSkin),
    Row<qzguiokcancelframe, qzguiframe>("qzguiokcancelframe", "qzguiframe", kDefaultSkin),
    Row<qzguiyesnoframe, qzguiframe>("qzguiyesnoframe", "qzguiframe", kDefaultSkin),
    Row<qzguiprevnextcancelframe, qzguiframe>("qzguiprevnextcancelframe", "qzguiframe", kDefaultSkin),
    Row<qzguimessagebox, qzguiwindow>("qzguimessagebox", "qzguiwindow", "qzguiwindow", [](qzguiframe&) { return new qzguimessagebox(qzstring("Replay"), qzstring("Saved.")); }),
    Row<qzguiquestionbox, qzguiwindow>("qzguiquestionbox", "qzguiwindow", "qzguiwindow", [](qzguiframe&) { return new qzguiquestionbox(qzstring("Quit"), qzstring("Leave?")); }),
    Row<qzguikeyselecticon, qzguikeyicon>("qzguikeyselecticon", "qzguikeyicon", "qzguikeyicon"),
    Row<qzguirecordicon, qzguiitem>("qzguirecordicon", "qzguiitem", "qzguirecordicon"),
    Row<qzguienteripbox, qzguiwhitebox>("qzguienteripbox", "qzguiwhitebox", "qzguiwhitebox"),
};

// clang-format on

class qzgui_GetTypeName : public ::testing::Test
{
protected:
    // The test framework makes a new fixture for each test, so this clears whatever earlier tests
    // in the same process left in the globals.
    qzgui_GetTypeName() { Reset(); }

    // Keeps the globals from referring to widgets the test has deleted. As a destructor it also
    // runs when an ASSERT leaves the test body early.
    ~qzgui_GetTypeName() override { Reset(); }

    // Touches globals only and no fixture member, so the constructor and the destructor can share
    // it.
    static void Reset()
    {
        qzgui_Root = nullptr;
        qzgui_Focus = nullptr;
        qzgui_Popups.Clear();
    }
};
} // namespace

// A failed EXPECT lets the remaining checks and rows go on, while a null object ends the test, as
// everything after it needs the object. For the qzguiradiobutton row, the maker puts a group and
// its two buttons into the keeper and returns button 1. That object must then have the type and
// name qzguiradiobutton, derive from qzguicheckbox and return a skin, other than the default one,
// named "qzguiradiobutton".
TEST_F(qzgui_GetTypeName, EveryCatalogueClassReportsItsNameBaseAndSkin)
{
    for (const catalogue_row& row : kCatalogue)
    {
        // Rows for the same class share this text: both qzguitab rows give "qzguitab on
        // qzguiframe".
        SCOPED_TRACE(std::string(row.typeName) + " on " + std::string(row.baseName));
        // A new frame for each row keeps the widgets of one row out of the next. It must exist
        // before the maker runs, since some makers attach to it and the scroll bar makers pass it
        // to the constructor.
        auto* keeper = new qzguiframe;
        qzgui* object = row.make(*keeper);
        ASSERT_NE(object, nullptr);
        // Parents and attaching belong to qzguiobject, while the maker returns the more general
        // qzgui. A null result marks an object the keeper cannot take, which therefore needs its
        // own delete at the end.
        auto* asObject = dynamic_cast<qzguiobject*>(object);
        // A maker may have attached its object already, as MakeRadioGroup does with the group, so
        // only an object still without a parent is handed to the keeper.
        if (asObject != nullptr && asObject->GetParent() == nullptr)
        {
            keeper->AttachChild(asObject);
        }
        // Dereferencing matters: typeid of a polymorphic object gives its dynamic type, whereas
        // typeid of the pointer would give the same pointer type for every row.
        EXPECT_EQ(typeid(*object), *row.type);
        // The reported name is not always the class's own. qzguitabframe and qzguitipspage are
        // expected to answer "qzguiframe", qzguitips "qzguiwindow" and qzguicheck "qzguicheckbox",
        // so this name alone cannot tell them from those classes.
        EXPECT_EQ(object->GetTypeName(), row.typeName);
        EXPECT_TRUE(row.derivesFromBase(object));

        const auto* item = dynamic_cast<const qzguiitem*>(object);
        if (row.skin == kNoSkin)
        {
            // GetSkin is reached through qzguiitem, so a class listed without a skin must not be
            // one. If such a class is ever rebased onto qzguiitem, its row needs a skin value.
            EXPECT_EQ(item, nullptr);
        }
        else if (item != nullptr)
        {
            const qzguiskin& skin = item->GetSkin();
            // The string_view makes this a comparison of text. Two plain char pointers would
            // compare addresses, and equal literals need not share one.
            if (std::string_view(row.skin) == kDefaultSkin)
            {
                // Compares addresses, so a separate skin object with the same contents as the
                // default one would fail.
                EXPECT_EQ(&skin, &qzguiskin::Default());
            }
            else
            {
                // Checked besides the name, so a class that falls back to the default skin fails
                // here whatever that skin is called.
                EXPECT_NE(&skin, &qzguiskin::Default());
                EXPECT_EQ(TypeNameAscii(skin.type_name), row.skin);
            }
        }
        else
        {
            // Reached when a row names a skin but the object has no GetSkin to ask. Without this
            // branch such a row would pass with its skin unchecked. The failure does not return,
            // so the deletes below still run.
            ADD_FAILURE() << "a class with a skin column must be an item";
        }
        if (asObject == nullptr)
        {
            delete object;
        }
        // Comes last because object, item and skin are read up to this point and may depend on
        // widgets the keeper holds. None of them may be used afterwards.
        delete keeper;
    }
}
