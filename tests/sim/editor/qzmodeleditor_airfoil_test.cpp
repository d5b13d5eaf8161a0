/*
 * Tests the airfoil part editor through its real widgets: choosing a preset, typing a coefficient,
 * reverting, plotting and writing back. airfoiltest_scope sets up the GUI, the preset library and
 * a model, and points the editor's globals at that model; its Editor method creates an editor
 * through the part factory and shows it in a window. Changes go from a widget into the editor's
 * own copy of the airfoil, from there to boxes, chooser and curves, and reach the component with
 * WriteValues. The helpers read shown texts and send the events a user would cause.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_view.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindow.h"
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguiplot.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/airfoil_library.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzuniverse.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_airfoil.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "support/qztest_gui.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// Characters other than the degree sign are cut to one byte, so this suits ASCII text with degree
// signs and nothing wider.
std::string AirfoilTestNarrow(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        const char16_t c = text.GetData()[i];
        if (c == u'\u00B0')
        {
            result += "\xC2\xB0"; // the degree sign, as UTF-8
        }
        else
        {
            result += static_cast<char>(c);
        }
    }
    return result;
}

// The slash at the end makes the text name the folder itself, ready for a file name to be added.
qzstring_path AirfoilTestFolder(const std::filesystem::path& folder)
{
    const std::string text = folder.string() + "/";
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 are equal as doubles but differ
// here, and a NaN equals itself when its bits are the same.
uint64_t AirfoilTestBits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Collects the coefficients in the order of the enum, so that two airfoils can be compared with
// one EXPECT_EQ. A NaN among them would make even identical lists unequal.
std::vector<double> AirfoilTestCoefficients(const airfoil& section)
{
    std::vector<double> values;
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        values.push_back(section.GetCoefficient(static_cast<airfoil_coefficient>(i)));
    }
    return values;
}

// The shipped library, read for each test (the process library may be loaded by another test already).
class airfoiltest_scope
{
public:
    airfoiltest_scope()
    {
        library.Load(AirfoilTestFolder(std::filesystem::path(QZ_SOURCE_DIR) / "data" / "aircraft"));
        // Has to happen before Editor is called, because the part factory finds the airfoil editor
        // through this registration.
        qzmodeleditor_RegisterAirfoilEditor();
        // qzmodeleditor_Model points to a model pointer, not to a model, so a variable that lives
        // as long as the scope has to hold the address.
        m_ModelSlot = &model;
        qzmodeleditor_Model = &m_ModelSlot;
        qzmodeleditor_EditLevel = 0;
    }

    ~airfoiltest_scope()
    {
        // The destructor body runs before the members are destroyed, so the global is cleared
        // while the model and the slot still exist.
        qzmodeleditor_Model = nullptr;
        qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Simple);
    }

    // A copy would leave the global pointing at the slot of the first object, and the destructor
    // of either one would clear it for both.
    airfoiltest_scope(const airfoiltest_scope&) = delete;
    airfoiltest_scope& operator=(const airfoiltest_scope&) = delete;

    airfoil* Add(const char* name)
    {
        // The raw pointer is left with the model's component list and isn't deleted here; tests go
        // on using the returned pointer while the scope lives.
        auto* section = new airfoil;
        section->SetName(qzstring::ConstructFromChars(~0ull, name));
        model.GetComponents().PushBack(section);
        return section;
    }

    // The editor the part tree makes for the component, on the given presets, shown in a window and laid out.
    qzmodeleditor_partframe_airfoil* Editor(airfoil& section, const airfoil_library* presets)
    {
        // Goes through the factory by type name instead of constructing the editor, so the
        // registration is tested too.
        qzmodeleditor_partframe* part =
            qzmodeleditor_CreatePartFrame(section.GetObjectType().GetName(), section.GetName(), qzstring("Airfoil"));
        auto* editor = dynamic_cast<qzmodeleditor_partframe_airfoil*>(part);
        // The factory may return a different kind of frame. Tests therefore check the result for
        // null before using it.
        if (editor == nullptr)
        {
            return nullptr;
        }
        // The library has to be set before SetPart, whose refresh already looks for the preset
        // that matches the component.
        editor->SetLibrary(presets);
        auto* window = new qzguiwindow;
        qztest_gui::Root().AddChild(window, 1, qzguimargin(0), 1);
        window->GetContentFrame()->AddChild(editor, 12, qzguimargin(0), 1);
        editor->SetPart(&section, nullptr);
        window->SetSize(1000, 1000);
        window->Open();
        // The layout has to be done before a test reads widths or absolute rectangles, as the plot
        // tests do.
        qztest_gui::Root().Relayout();
        qztest_gui::Root().Update();
        return editor;
    }

    qztest_gui gui;
    airfoil_library library;
    qzmodel model;

private:
    qzmodel* m_ModelSlot = nullptr;
};

// Searches by the displayed name and stops at the first match. The result is null both when no
// frame has the name and when the frame found doesn't hold a double.
qzmodeleditor_propertyframe_double* AirfoilTestFrame(const qzmodeleditor_partframe& part, const char* name)
{
    for (qzmodeleditor_propertyframe* frame : part.GetPropertyFrames())
    {
        if (AirfoilTestNarrow(frame->GetDisplayName()) == name)
        {
            return dynamic_cast<qzmodeleditor_propertyframe_double*>(frame);
        }
    }
    return nullptr;
}

// Returns the text in the box, which may be in another unit than the stored value: ClAlpha is
// stored per radian and shown per degree. The frame isn't checked for null, so the name has to be
// that of a coefficient.
std::string AirfoilTestShown(const qzmodeleditor_partframe& part, const char* name)
{
    return AirfoilTestNarrow(AirfoilTestFrame(part, name)->GetBox()->GetEditor()->GetText());
}

std::vector<std::string> AirfoilTestEntries(const qzguilistbox& chooser)
{
    std::vector<std::string> entries;
    for (qzguiselectorframe* entry : chooser.GetList()->GetGroup()->GetMembers())
    {
        qzguiitem* text = entry->FindTextItem();
        // An entry without text still adds an empty string, so positions in the result agree with
        // positions in the chooser.
        entries.push_back(text != nullptr ? AirfoilTestNarrow(text->GetText()) : std::string());
    }
    return entries;
}

// The chooser's own text, which is the name of the matching preset or "custom" when none matches.
std::string AirfoilTestChosen(const qzmodeleditor_partframe_airfoil& editor)
{
    return AirfoilTestNarrow(editor.GetChooser()->GetText());
}

// The pilot picks entry i of the chooser.
void AirfoilTestPick(const qzmodeleditor_partframe_airfoil& editor, uint64_t index)
{
    // Selecting through the group raises the chooser's change event, as the change count test
    // relies on. The index must be below the number of entries, and it agrees with the index in
    // the library.
    qzguiselectablegroup* group = editor.GetChooser()->GetList()->GetGroup();
    group->Select(group->GetMembers()[index]);
}

void AirfoilTestPress(int key, int character)
{
    // A fatal assertion leaves just this helper; the calling test carries on after a failure.
    ASSERT_NE(qzgui_Focus, nullptr);
    qzgui_Focus->OnKeyDown(key, 0, character);
}

// Typed into the box with the keyboard, confirmed by Tab.
void AirfoilTestType(qzguivalue<double>& editor, const std::string& text)
{
    // This event gives the box the keyboard focus. The next line makes sure of it, since the key
    // presses go to whatever has the focus.
    editor.SendEvent(57, nullptr);
    ASSERT_EQ(qzgui_Focus, &editor);
    // Deleting in both directions empties the box wherever the cursor stands, as long as there are
    // no more than 16 characters on either side of it.
    for (int i = 0; i < 16; ++i)
    {
        AirfoilTestPress(264, 8); // Backspace
        AirfoilTestPress(266, 0); // Delete
    }
    for (char c : text)
    {
        // For the characters typed here the key code and the character are the same number; the
        // special keys above have codes of their own.
        AirfoilTestPress(c, c);
    }
    AirfoilTestPress(263, 9); // Tab
}

// Walks the tree depth first and appends to texts without clearing it. The starting object's own
// text isn't included, just that of its descendants.
void AirfoilTestTexts(const qzguiobject& object, std::vector<std::string>& texts)
{
    for (const qzguiobject* child : object.GetChildren())
    {
        if (const auto* text = dynamic_cast<const qzguitext*>(child))
        {
            texts.push_back(AirfoilTestNarrow(text->GetText()));
        }
        AirfoilTestTexts(*child, texts);
    }
}

void AirfoilTestWriteLibrary(const std::filesystem::path& folder, const std::string& body)
{
    // Binary mode keeps the line ends as written on every platform. The stream is closed on
    // return, so the file is complete when a test loads it.
    std::ofstream out(folder / "airfoils.qzd", std::ios::binary);
    out << "<[file][][]\n    <[int32][dynamics][0]\n" << body << "    >\n>\n";
}

// One airfoil entry for the library file, with just a name and ClAlpha; std::to_string writes six
// decimals, so 5.0 becomes 5.000000.
std::string AirfoilTestBlock(const char* name, double clAlpha)
{
    return std::string("        <[string8][object][airfoil]\n            <[string8][Name][") + name +
           "]>\n            <[float64][ClAlpha][" + std::to_string(clAlpha) + "]>\n        >\n";
}
} // namespace

TEST(qzmodeleditor_partframe_airfoil, APresetFillsTheFramesAndCurvesAndReachesTheComponentOnlyOnWrite)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &scope.library);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTypeName(), "qzmodeleditor_partframe");
    EXPECT_EQ(editor->GetComponent(), section);
    EXPECT_TRUE(editor->HasOwnEditor());

    // The chooser first, then the 18 coefficients.
    ASSERT_EQ(editor->GetPropertyFrames().GetCount(), 1u + airfoil::kCoefficientCount);
    EXPECT_EQ(AirfoilTestNarrow(editor->GetPropertyFrames()[0]->GetDisplayName()), "Select Airfoil Preset:");
    EXPECT_EQ(AirfoilTestEntries(*editor->GetChooser()),
              (std::vector<std::string>{"Default", "NACA 0012 Re160k", "SD7037 Re200k"}));
    EXPECT_EQ(AirfoilTestChosen(*editor), "Default"); // a new airfoil carries the defaults

    // Taken before the pick, to show below that choosing a preset leaves the component alone.
    const std::vector<double> before = AirfoilTestCoefficients(*section);
    AirfoilTestPick(*editor, 1);
    const airfoil& naca = *scope.library.Get(1);
    EXPECT_EQ(AirfoilTestCoefficients(editor->GetEditedAirfoil()), AirfoilTestCoefficients(naca));
    // The preset stores 6.0 per radian: 6.0 * pi / 180 = 0.1047, shown as 0.105.
    EXPECT_EQ(AirfoilTestShown(*editor, "ClAlpha"), "0.105"); // per degree
    EXPECT_EQ(AirfoilTestShown(*editor, "Cd0"), "0.011");
    EXPECT_EQ(AirfoilTestChosen(*editor), "NACA 0012 Re160k");
    const float angle = 0.1f;
    // The curve takes the angle in radians, while the airfoil takes its cosine and negated sine.
    // Exact equality holds the plot to the same calculation as the airfoil itself, rounded to
    // float.
    EXPECT_EQ(editor->GetPlot(qzmodeleditor_partframe_airfoil::kLift)->CurveValue(angle),
              static_cast<float>(naca.GetCoefficients(std::cos(0.1), -std::sin(0.1), 10.0, 0.0).Cl));
    EXPECT_EQ(AirfoilTestCoefficients(*section), before);

    editor->WriteValues();
    EXPECT_EQ(AirfoilTestCoefficients(*section), AirfoilTestCoefficients(naca));
    // A preset passes on its coefficients but not its name, so the component keeps its own.
    EXPECT_EQ(AirfoilTestNarrow(section->GetName()), "WingSection");
}

TEST(qzmodeleditor_partframe_airfoil, ANegativeCd0TypedBecomesZeroAtOnce)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &scope.library);
    ASSERT_NE(editor, nullptr);
    // Typed as a user would, because the limit has to take effect when the entry is confirmed,
    // without waiting for WriteValues.
    AirfoilTestType(*AirfoilTestFrame(*editor, "Cd0")->GetBox()->GetEditor(), "-0.5");
    EXPECT_EQ(editor->GetEditedAirfoil().GetCoefficient(airfoil_coefficient::Cd0), 0.0);
    EXPECT_EQ(AirfoilTestShown(*editor, "Cd0"), "0");
    // The limited value 0 is 0.01 away from the default Cd0, far more than the tolerance, so
    // "Default" no longer matches.
    EXPECT_EQ(AirfoilTestChosen(*editor), "custom");
    // The component still has its default until WriteValues is called.
    EXPECT_EQ(section->GetCoefficient(airfoil_coefficient::Cd0), 0.01);
    editor->WriteValues();
    EXPECT_EQ(section->GetCoefficient(airfoil_coefficient::Cd0), 0.0);
}

TEST(qzmodeleditor_partframe_airfoil, TheChooserNamesTheFirstPresetWithinATenThousandth)
{
    struct Case
    {
        const char* what;
        double clAlpha; // of the component; the presets differ only in ClAlpha
        const char* chosen;
    };

    // Presets "Low" 5, "TwinA" and "TwinB" 6, "High" 7; the other 17 coefficients are the defaults.
    const Case cases[] = {
        {"exact", 5.0, "Low"},
        {"just inside", 5.00009, "Low"},
        {"just outside", 5.00011, "custom"},
        {"twins: the first", 6.0, "TwinA"},
        {"between", 6.5, "custom"},
    };
    qztest_tempfolder folder("qzmodeleditor_airfoil_presets");
    // The order of the blocks is the order of the presets. TwinA comes before TwinB with the same
    // figures, so the test can tell that the first match wins.
    AirfoilTestWriteLibrary(folder.GetPath(), AirfoilTestBlock("Low", 5.0) + AirfoilTestBlock("TwinA", 6.0) +
                                                  AirfoilTestBlock("TwinB", 6.0) + AirfoilTestBlock("High", 7.0));
    airfoiltest_scope scope;
    airfoil_library presets;
    ASSERT_TRUE(presets.Load(AirfoilTestFolder(folder.GetPath())));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new section and a new editor for each case, so a selection left from the case before
        // can't influence the match.
        airfoil* section = scope.Add("WingSection");
        section->SetCoefficient(airfoil_coefficient::ClAlpha, c.clAlpha);
        qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &presets);
        ASSERT_NE(editor, nullptr);
        // 5.00009 is 0.00009 from Low and matches; 5.00011 is 0.00011 away, just beyond 0.0001,
        // and reads "custom".
        EXPECT_EQ(AirfoilTestChosen(*editor), c.chosen);
        const int32_t anchor = editor->GetChooser()->GetList()->GetGroup()->GetAnchorIndex();
        // The selection has to agree with the text: an index of 0 or more for a preset, a negative
        // one for "custom".
        EXPECT_EQ(anchor >= 0, std::string(c.chosen) != "custom");
    }

    // A preset with a NaN coefficient is never matched, not even by a section with the same NaN.
    airfoil* section = scope.Add("WingSection");
    presets.Get(0)->SetCoefficient(airfoil_coefficient::CmFlap, std::numeric_limits<double>::quiet_NaN());
    // ClAlpha is set to Low's 5.0 and the other coefficients are the defaults, so the NaN alone
    // stands in the way of a match. NaN - NaN is NaN again, which is never within a tolerance.
    section->SetCoefficient(airfoil_coefficient::ClAlpha, 5.0);
    section->SetCoefficient(airfoil_coefficient::CmFlap, std::numeric_limits<double>::quiet_NaN());
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &presets);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FindMatchingPreset(), -1);
    EXPECT_EQ(AirfoilTestChosen(*editor), "custom");
}

TEST(qzmodeleditor_partframe_airfoil, RevertPartBringsBackTheComponentAndRefreshesTheChooser)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    // 5.5 is in none of the shipped presets, so the editor starts at "custom" and has to come back
    // to it after the revert.
    section->SetCoefficient(airfoil_coefficient::ClAlpha, 5.5);
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &scope.library);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(AirfoilTestChosen(*editor), "custom");
    AirfoilTestPick(*editor, 2);
    EXPECT_EQ(AirfoilTestChosen(*editor), "SD7037 Re200k");
    EXPECT_EQ(AirfoilTestShown(*editor, "Cl0"), "0.31");

    editor->GetRevertButton()->SendEvent(5, nullptr); // clicked
    EXPECT_EQ(AirfoilTestCoefficients(editor->GetEditedAirfoil()), AirfoilTestCoefficients(*section));
    // 5.5 * pi / 180 = 0.09599, shown as 0.096.
    EXPECT_EQ(AirfoilTestShown(*editor, "ClAlpha"), "0.096"); // per degree
    EXPECT_EQ(AirfoilTestShown(*editor, "Cl0"), "0");
    EXPECT_EQ(AirfoilTestChosen(*editor), "custom");
    // The selection must be cleared along with the text; otherwise the chooser would still mark
    // the preset picked before.
    EXPECT_EQ(editor->GetChooser()->GetList()->GetGroup()->GetAnchorIndex(), -1);
    // Nothing was written: the component keeps its own.
    editor->WriteValues();
    // The pick was reverted before this write, so the preset's figures never reach the component.
    EXPECT_EQ(section->GetCoefficient(airfoil_coefficient::ClAlpha), 5.5);
}

TEST(qzmodeleditor_partframe_airfoil, TheHandlerRunsOncePerUserChangeNeverRecursively)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &scope.library);
    ASSERT_NE(editor, nullptr);
    // SetPart's full refresh: once, though it selects "Default" in the chooser.
    EXPECT_EQ(editor->GetChangeCount(), 1u);
    uint64_t count = editor->GetChangeCount();
    // Picking a preset fills the coefficient boxes as well, and the changes this causes in them
    // must not run the handler again.
    AirfoilTestPick(*editor, 1);
    EXPECT_EQ(editor->GetChangeCount(), count + 1);
    count = editor->GetChangeCount();
    // A change that makes the handler clear the chooser's selection.
    AirfoilTestFrame(*editor, "ClAlpha")->GetBox()->GetEditor()->SetValue(4.0);
    EXPECT_EQ(editor->GetChangeCount(), count + 1);
    EXPECT_EQ(AirfoilTestChosen(*editor), "custom");
    count = editor->GetChangeCount();
    // And one that makes it select a preset again.
    AirfoilTestFrame(*editor, "ClAlpha")->GetBox()->GetEditor()->SetValue(6.0);
    EXPECT_EQ(editor->GetChangeCount(), count + 1);
    EXPECT_EQ(AirfoilTestChosen(*editor), "NACA 0012 Re160k");
    count = editor->GetChangeCount();
    editor->GetRevertButton()->SendEvent(5, nullptr); // clicked
    EXPECT_EQ(editor->GetChangeCount(), count + 1);
    // Nothing has been written to the component, so reverting leads back to its defaults and not
    // to the preset picked earlier.
    EXPECT_EQ(AirfoilTestChosen(*editor), "Default");
}

TEST(qzmodeleditor_partframe_airfoil, TheLiftPlotSamplesEveryColumnAndMatchesMeasuredLift)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &scope.library);
    ASSERT_NE(editor, nullptr);
    AirfoilTestPick(*editor, 1);
    ASSERT_EQ(AirfoilTestChosen(*editor), "NACA 0012 Re160k");

    qzguiplot& plot = *editor->GetPlot(qzmodeleditor_partframe_airfoil::kLift);
    // The sample counts and indices below are worked out for this width, so another width has to
    // stop the test here.
    ASSERT_EQ(plot.GetWidth(), 300);
    // Has to exist before Draw is called, because it collects what the plot draws.
    qzgui_testdraw draw;
    plot.Draw();
    const auto draws = draw.Draws();
    ASSERT_FALSE(draws.empty());
    // The curve: a polyline of separate segments, one sample per column.
    const auto& points = draws[0].points;
    // 300 samples make 299 segments with two end points each, 598 points.
    ASSERT_EQ(points.size(), 2u * (300u - 1u));
    // PixelToValueY expects a height above the plot's lower edge, so the plot's position is
    // subtracted from the drawn one.
    const float bottom = static_cast<float>(plot.GetAbsoluteRect().y);
    // 300 columns have 299 gaps between them. With a range of 50 degrees, one step is about 0.167
    // degrees.
    const float step = (plot.GetXMaximum() - plot.GetXMinimum()) / 299.0f;
    std::vector<double> angles;
    std::vector<double> lift;
    for (size_t column = 0; column < 300; ++column)
    {
        // Column 0 is at index 0, column 1 at 1, column 2 at 3 and column 299 at 597, the last
        // point.
        const size_t at = column == 0 ? 0 : 2 * column - 1; // segment ends repeat the next segment's start
        // The last column takes the maximum itself, since 299 rounded steps might miss it
        // slightly.
        const float angle = column == 299 ? plot.GetXMaximum() : plot.GetXMinimum() + static_cast<float>(column) * step;
        angles.push_back(angle);
        lift.push_back(plot.PixelToValueY(points[at].position[1] - bottom));
        const double a = static_cast<double>(angle);
        const double expected = scope.library.Get(1)->GetCoefficients(std::cos(a), -std::sin(a), 10.0, 0.0).Cl;
        // Not compared for equality: the value went to a pixel position in float and back.
        EXPECT_NEAR(lift.back(), expected, 1e-4) << column;
    }

    // Thin-airfoil theory's 2π per radian near 0°, and the measured 0.62 at 6° (Sheldahl and Klimas, 1981) within
    // the fit's largest deviation of 0.1 that the library file states.
    size_t zero = 0;
    size_t six = 0;
    const double sixDegrees = 6.0 * std::numbers::pi / 180.0;
    for (size_t i = 0; i < angles.size(); ++i)
    {
        // Keeps the column closest to the wanted angle. Both searches start from column 0, at -25
        // degrees, and on a tie the earlier column stays.
        zero = std::fabs(angles[i]) < std::fabs(angles[zero]) ? i : zero;
        six = std::fabs(angles[i] - sixDegrees) < std::fabs(angles[six] - sixDegrees) ? i : six;
    }
    // The slope is taken across six steps, about half a degree to either side of zero, which evens
    // out the rounding of single points.
    const double slope = (lift[zero + 3] - lift[zero - 3]) / (angles[zero + 3] - angles[zero - 3]);
    // Ten percent of 2 pi is about 0.63, so slopes from about 5.65 to 6.91 pass; the preset's 6.0
    // lies within.
    EXPECT_NEAR(slope, 2.0 * std::numbers::pi, 0.1 * 2.0 * std::numbers::pi);
    EXPECT_GT(slope, 0.0);
    EXPECT_NEAR(lift[six], 0.62, 0.1);
}

TEST(qzmodeleditor_partframe_airfoil, AxisLabelsLegendAndReferenceLines)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &scope.library);
    ASSERT_NE(editor, nullptr);
    std::vector<std::string> texts;
    AirfoilTestTexts(*editor, texts);
    // The comparison is exact, so the spaces in the legend names count: they put the three names
    // at different places in texts of equal width.
    for (const char* expected :
         {"-25.0\xC2\xB0", "+25.0\xC2\xB0", "-2.0", "+2.0", "-0.5", "0.5", "angle", "Cl           ", "     Cd      ",
          "           Cm", "lift coeff.", "drag coeff.", "moment coeff."})
    {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    qzguiplot& lift = *editor->GetPlot(qzmodeleditor_partframe_airfoil::kLift);
    EXPECT_EQ(lift.GetHorizontalMarkers().GetCount(), 7u);
    ASSERT_EQ(lift.GetVerticalMarkers().GetCount(), 5u);
    // The first marker is at -20 degrees, in radians like the axis: -20 * 0.017453292 = -0.349.
    EXPECT_FLOAT_EQ(lift.GetVerticalMarkers()[0], -20.0f * 0.017453292f);
    EXPECT_EQ(editor->GetPlot(qzmodeleditor_partframe_airfoil::kDrag)->GetYMinimum(), -0.5f);
    EXPECT_EQ(editor->GetPlot(qzmodeleditor_partframe_airfoil::kMoment)->GetYMaximum(), 0.5f);
    EXPECT_EQ(lift.GetYMaximum(), 2.0f);
    // 25 degrees in radians, the angle that the "+25.0" label names.
    EXPECT_FLOAT_EQ(lift.GetXMaximum(), 0.43633232f);
    EXPECT_FLOAT_EQ(lift.GetColour().y, 0.8f);
    EXPECT_FLOAT_EQ(editor->GetPlot(qzmodeleditor_partframe_airfoil::kDrag)->GetColour().x, 0.8f);
    // The three plots lie over one another.
    const qzguiarea& a = lift.GetAbsoluteRect();
    const qzguiarea& b = editor->GetPlot(qzmodeleditor_partframe_airfoil::kMoment)->GetAbsoluteRect();
    // The same corner for lift and moment; their scales differ, up to 2.0 for lift and 0.5 for
    // moment.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
}

TEST(qzmodeleditor_partframe_airfoil, WithoutPresetsTheChooserIsEmptyAndReadsCustom)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    // Never loaded, so it has no presets, but it is still a valid library to hand to the editor.
    const airfoil_library empty;
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &empty);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(AirfoilTestEntries(*editor->GetChooser()).empty());
    // Even a section with the default figures reads "custom" here, because "Default" is itself an
    // entry of the library.
    EXPECT_EQ(AirfoilTestChosen(*editor), "custom");
    // A chooser event without a selection changes nothing.
    const std::vector<double> edited = AirfoilTestCoefficients(editor->GetEditedAirfoil());
    // Calls the handler directly with the chooser as sender, since an empty list has no entry
    // whose selection could raise the event.
    editor->OnChange(editor->GetChooser());
    EXPECT_EQ(AirfoilTestCoefficients(editor->GetEditedAirfoil()), edited);
    EXPECT_EQ(AirfoilTestChosen(*editor), "custom");
}

TEST(qzmodeleditor_partframe_airfoil, AnUntouchedSectionKeepsEveryBitAlsoOutOfRange)
{
    airfoiltest_scope scope;
    airfoil* section = scope.Add("WingSection");
    // One value outside the editing range and one with more digits than the box shows: limiting or
    // rounding on the way through the editor would change them.
    section->SetCoefficient(airfoil_coefficient::Cd0, -1.0);
    section->SetCoefficient(airfoil_coefficient::ClAlpha, 6.123456789);
    const std::vector<double> before = AirfoilTestCoefficients(*section);
    qzmodeleditor_partframe_airfoil* editor = scope.Editor(*section, &scope.library);
    ASSERT_NE(editor, nullptr);
    // Shown limited, as the simulation's editing range has it.
    EXPECT_EQ(editor->GetEditedAirfoil().GetCoefficient(airfoil_coefficient::Cd0), 0.0);
    // Reading again before the write makes sure that a second refresh doesn't count as a change by
    // the user either.
    editor->ReadValues();
    editor->WriteValues();
    for (uint32_t i = 0; i < airfoil::kCoefficientCount; ++i)
    {
        // The editor holds Cd0 as 0.0, yet the component must still have -1.0: coefficients the
        // user hasn't touched aren't written back.
        EXPECT_EQ(AirfoilTestBits(section->GetCoefficient(static_cast<airfoil_coefficient>(i))),
                  AirfoilTestBits(before[i]))
            << i;
    }
}

TEST(qzmodeleditor_window, TheTrainersAirfoilsGetTheAirfoilEditorUnderOtherObjects)
{
    airfoiltest_scope scope;
    const std::string base = std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40/trainer40";
    // Loads into the scope's model, which the editor's global already points to, so the part tree
    // below is built from this aircraft.
    ASSERT_TRUE(qzmodelmanager::LoadModel(scope.model, 0, qzstring::ConstructFromChars(~0ull, (base + ".qzb").c_str()),
                                          qzstring::ConstructFromChars(~0ull, (base + ".qzd").c_str()), nullptr, 1.0,
                                          1.0, 1.0, false, false, qzstring(), false));
    auto* window = new qzmodeleditor_window;
    qztest_gui::Root().AddChild(window, 1, qzguimargin(0), 1);
    qzmodeleditor::BuildPartTree(*window);
    // Applies the level 0 set by the scope, and has to come before the check that the tree entries
    // are shown.
    window->ApplyEditLevel();
    int airfoils = 0;
    for (const qzmodeleditor_partframe* part : window->GetPartFrames())
    {
        if (dynamic_cast<const qzmodeleditor_partframe_airfoil*>(part) == nullptr)
        {
            continue;
        }
        ++airfoils;
        EXPECT_EQ(part->GetComponent()->GetObjectType().GetName(), qzstring_view("airfoil"));
        const qzguiobject* holder = part->GetTreeEntry();
        // Climbs from the entry through its parents until it meets the category node. Running out
        // of parents gives null, which means the entry lies elsewhere in the tree.
        while (holder != nullptr && holder != window->GetCategoryNode(4))
        {
            holder = holder->GetParent();
        }
        EXPECT_NE(holder, nullptr) << "under Other Objects";
        EXPECT_TRUE(part->GetTreeEntry()->IsShown());
    }
    // Without this count the test would also pass if the loop found no airfoil editor at all.
    EXPECT_EQ(airfoils, 2);
}
