/*
 * Exercises the axis scaling and the curve editors of the model editor against a running test GUI.
 * A typical editor test starts a scope, adds a component, fills its curve lists through the type's
 * member table, and then creates an editor that is bound to the component and laid out. The plot
 * or the value boxes are changed much as a user would change them, and the component is read back
 * after WriteValues. Edits stay in the editor until that call, so lists are filled before the
 * editor is created and read after the write. The scope points global editor state at its own
 * model, so two scopes must not be alive at once.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindow.h"
#include "gui/qzgui_testatlas.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguipivotplot.h"
#include "gui/widgets/qzguipivotpoint.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/model/qzuniverse.h"
#include "physics/power/enginebasic.h"
#include "physics/power/servoclassic.h"
#include "physics/power/servolinear.h"
#include "physics/signal/mixheli.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_curveeditors.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// An engine-like component whose first shown value is no float64: the engine editor must do without PowerMax.
class qztest_curveengine : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_curveengine, qzuniverse, "qztest_curveengine");

    bool running = false;
    double powerMax = 1000.0;
    qzlist<double> speeds;
    qzlist<double> powers;
};

// The order of these calls matters: Running comes first, so the first member is a bool and
// PowerMax is not where the engine editor looks for it. The curve members carry the same names the
// enginebasic tests look up, because the same editor is used on this type.
void qztest_curveengine::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Running", &qztest_curveengine::running, 7));
    type.AddMember(qzmember_Declare("PowerMax", &qztest_curveengine::powerMax, 7));
    type.AddMember(qzmember_Declare("TorqueCurveRPM", &qztest_curveengine::speeds, 7));
    type.AddMember(qzmember_Declare("TorqueCurvePower", &qztest_curveengine::powers, 7));
}

QZ_REGISTER_TYPE(qztest_curveengine);

namespace
{
std::array<uint8_t, 4> CurveTestTexel(int32_t, int32_t)
{
    return {200, 200, 200, 255};
}

// Casts character by character, which is enough for the plain ASCII labels and names compared
// here; a character that does not fit in a char would lose its value.
std::string CurveTestNarrow(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result += static_cast<char>(text.GetData()[i]);
    }
    return result;
}

// Comparing the bit patterns is stricter than comparing doubles: 0.0 and -0.0 compare equal as
// doubles but differ here, and a NaN that was left alone matches itself.
uint64_t CurveTestBits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Gives a reference into the component itself, so filling the list changes the component directly,
// without an editor. The name must be that of a declared list of doubles, since neither the lookup
// nor the cast is checked.
qzlist<double>& CurveTestList(qzuniverse& component, const char* name)
{
    const qzmemberbase* member = component.GetObjectType().FindProperty(name, std::strlen(name));
    return *static_cast<qzlist<double>*>(member->GetAddress(&component));
}

double& CurveTestDouble(qzuniverse& component, const char* name)
{
    const qzmemberbase* member = component.GetObjectType().FindProperty(name, std::strlen(name));
    return *static_cast<double*>(member->GetAddress(&component));
}

void CurveTestSet(qzlist<double>& list, const std::vector<double>& values)
{
    list.Clear();
    for (double value : values)
    {
        list.PushBack(value);
    }
}

// Copies the entries, so the result stays as it was when the editor later writes the list. An
// empty list gives an empty vector.
std::vector<double> CurveTestValues(const qzlist<double>& list)
{
    return std::vector<double>(list.data, list.data + list.count);
}

// Reads the pivots in plot coordinates, not pixels. The buffers hold kMaxPoints entries and the
// same limit is passed to GetPivots; just the first n entries are filled.
std::vector<std::pair<float, float>> CurveTestPivots(const qzguipivotplot& plot)
{
    float x[qzguipivotplot::kMaxPoints];
    float y[qzguipivotplot::kMaxPoints];
    const int n = plot.GetPivots(qzguipivotplot::kMaxPoints, x, y);
    std::vector<std::pair<float, float>> pivots;
    for (int i = 0; i < n; ++i)
    {
        pivots.emplace_back(x[i], y[i]);
    }
    return pivots;
}

// A started GUI with 9 × 9 pivot points, the curve editors registered, and an editor per component shown in a
// window and laid out.
class curveeditortest_scope
{
public:
    // The two 9 × 9 images start at x = 0 and x = 16, so they fit the 32 × 16 atlas without
    // overlapping. The pivot points need a size before a test can drag them.
    curveeditortest_scope()
        : atlas(32, 16, CurveTestTexel)
    {
        atlas.Load({atlas.Row("pivotpoint", 0, 0, 0, 0, 9, 9), atlas.Row("pivotpoint_selected", 0, 0, 16, 0, 9, 9)});
        qzmodeleditor_RegisterCurveEditors();
        m_ModelSlot = &model;
        // The global holds the address of a model pointer rather than the model's own address.
        // That is why m_ModelSlot is a member: a local variable would be gone once the constructor
        // returned.
        qzmodeleditor_Model = &m_ModelSlot;
        qzmodeleditor_EditLevel = 0;
    }

    ~curveeditortest_scope()
    {
        // Cleared here so that the global does not keep pointing at a member of a destroyed scope.
        // The edit level, which the constructor set to 0, goes back to Simple for whatever test
        // runs next.
        qzmodeleditor_Model = nullptr;
        qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Simple);
    }

    // A copy would leave the global pointing at the slot of the first scope, and the destructor of
    // either one would clear it for both.
    curveeditortest_scope(const curveeditortest_scope&) = delete;
    curveeditortest_scope& operator=(const curveeditortest_scope&) = delete;

    // The component is handed to the model's list as a raw pointer, and the tests use it without
    // deleting it.
    template <typename T> T* Add(const char* name)
    {
        T* component = new T;
        component->SetName(qzstring::ConstructFromChars(~0ull, name));
        model.GetComponents().PushBack(component);
        return component;
    }

    // The frame is chosen by the component's type name, so the result is null when the frame
    // registered for that type is not an F; callers assert on this. The part goes into its window
    // before it is bound, and the relayout and update come last, because the pixel-based checks
    // need a plot that already has its final size.
    template <typename F> F* Editor(qzuniverse& component)
    {
        const qzstring_view& type = component.GetObjectType().GetName();
        qzmodeleditor_partframe* part = qzmodeleditor_CreatePartFrame(type, component.GetName(), qzstring("type"));
        auto* window = new qzguiwindow;
        qztest_gui::Root().AddChild(window, 1, qzguimargin(0), 1);
        window->GetContentFrame()->AddChild(part, 12, qzguimargin(0), 1);
        part->SetPart(&component, nullptr);
        window->SetSize(900, 900);
        window->Open();
        qztest_gui::Root().Relayout();
        qztest_gui::Root().Update();
        return dynamic_cast<F*>(part);
    }

    // The folder name is also the base name of both files, so "trainerheli" reads
    // trainerheli/trainerheli.qzb and .qzd below data/aircraft. The result must be checked, as the
    // tests do, before the model's components are used.
    bool Load(const char* folder)
    {
        const std::string base = std::string(QZ_SOURCE_DIR) + "/data/aircraft/" + folder + "/" + folder;
        return qzmodelmanager::LoadModel(model, 0, qzstring::ConstructFromChars(~0ull, (base + ".qzb").c_str()),
                                         qzstring::ConstructFromChars(~0ull, (base + ".qzd").c_str()), nullptr, 1.0,
                                         1.0, 1.0, false, false, qzstring(), false);
    }

    // Members are built in this order and destroyed in reverse, so the GUI is started before the
    // atlas is made and outlives both the atlas and the model.
    qztest_gui gui;
    qzgui_testatlas atlas;
    qzmodel model;

private:
    qzmodel* m_ModelSlot = nullptr;
};

// Goes through the value boxes instead of setting the shape directly, so the editor's own change
// handling runs after each of the four values. The frame indices are 0 for Min, 1 for Max, 2 for
// Expo and 3 for Offset.
void CurveTestSetShape(qzmodeleditor_partframe_servoclassic& editor, double min, double max, double expo, double offset)
{
    const double values[4] = {min, max, expo, offset};
    for (int i = 0; i < 4; ++i)
    {
        editor.GetShapeFrame(i)->GetBox()->GetEditor()->SetValue(values[i]);
    }
}
} // namespace

TEST(qzmodeleditor_NiceScale, EachBoundaryGivesItsTopAndTicks)
{
    struct Case
    {
        float value;
        std::vector<float> expected;
    };

    // Here c is the power of ten at or below the value, and the top is the first of 1, 1.5, 2, 4,
    // 5 and 10 times c that is not below the value. For 1501, c is 1000 and 1.5c is too small, so
    // the top is 2000 with ticks at its quarters. The top is the first entry, followed by the
    // ticks. At 1.5c the ticks lie at 0.333 and 0.667 of the top, which gives 499.5 and 1000.5.
    const Case cases[] = {
        {1000.0f, {1000.0f, 250.0f, 500.0f, 750.0f}},             // c
        {1001.0f, {1500.0f, 499.5f, 1000.5f}},                    // just above c
        {1500.0f, {1500.0f, 499.5f, 1000.5f}},                    // 1.5c
        {1501.0f, {2000.0f, 500.0f, 1000.0f, 1500.0f}},           // just above 1.5c
        {2000.0f, {2000.0f, 500.0f, 1000.0f, 1500.0f}},           // 2c
        {4000.0f, {4000.0f, 1000.0f, 2000.0f, 3000.0f}},          // 4c
        {5000.0f, {5000.0f, 1000.0f, 2000.0f, 3000.0f, 4000.0f}}, // 5c
        {6000.0f, {10000.0f, 2500.0f, 5000.0f, 7500.0f}},         // above 5c
        {10000.0f, {10000.0f, 2500.0f, 5000.0f, 7500.0f}},        // 10c is the next decade's c
        {0.3f, {0.4f, 0.1f, 0.2f, 0.3f}},                         // below 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::vector<float> scale = qzmodeleditor_NiceScale(c.value);
        ASSERT_EQ(scale.size(), c.expected.size());
        for (size_t i = 0; i < scale.size(); ++i)
        {
            // The tolerance follows the top, so 0.4 and 10000 are held to the same relative
            // accuracy. For a top of 1500 it is 0.015, tight enough to tell 499.5 from an exact
            // third of 500.
            EXPECT_NEAR(scale[i], c.expected[i], c.expected[0] * 1e-5f);
        }
    }
    // None of these values has a power of ten to start from, and the expected answer is an empty
    // scale, which callers have to handle.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        EXPECT_TRUE(qzmodeleditor_NiceScale(bad).empty());
    }
}

TEST(qzmodeleditor_partframe_servoclassic, ShapeValuesGiveTheCoefficientsAndPivots)
{
    curveeditortest_scope scope;
    auto* servo = scope.Add<servoclassic>("ServoA");
    auto* editor = scope.Editor<qzmodeleditor_partframe_servoclassic>(*servo);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetTypeName(), "qzmodeleditor_partframe");

    // Half the range, (1 - 0) / 2 = 0.5, is the odd part, and Expo 0.5 splits it evenly: P1 = 0.25
    // and P3 = 0.25. P0 is the offset, 0.25, and P2 is the middle of the range less the offset,
    // 0.5 - 0.25 = 0.25. At x = -1 the cubic gives 0.25 - 0.25 + 0.25 - 0.25 = 0, and at x = 1 it
    // gives 1, which are the outer pivots expected below.
    CurveTestSetShape(*editor, 0.0, 1.0, 0.5, 0.25);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(editor->GetCoefficient(i), 0.25f) << i;
    }
    const auto pivots = CurveTestPivots(*editor->GetPlot());
    const std::vector<std::pair<float, float>> expected = {{-1.0f, 0.0f}, {0.0f, 0.25f}, {1.0f, 1.0f}};
    ASSERT_EQ(pivots.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(pivots[i].first, expected[i].first, 0.01f);
        EXPECT_NEAR(pivots[i].second, expected[i].second, 0.01f); // a pixel is 0.01 in y
    }

    // The P frames are hidden at every level; the shape frames show at every level.
    for (qzmodeleditor_propertyframe* frame : editor->GetPropertyFrames())
    {
        const std::string name = CurveTestNarrow(frame->GetDisplayName());
        if (!name.empty() && name[0] == 'P')
        {
            EXPECT_EQ(frame->GetEditLevel(), -1) << name;
        }
    }
    EXPECT_EQ(editor->GetShapeFrame(0)->GetEditLevel(), 7);

    // Reset: the identity line.
    editor->GetResetButton()->SendEvent(5, nullptr); // its click
    EXPECT_FLOAT_EQ(editor->GetMin(), -1.0f);
    EXPECT_FLOAT_EQ(editor->GetMax(), 1.0f);
    EXPECT_FLOAT_EQ(editor->GetOffset(), 0.0f);
    EXPECT_FLOAT_EQ(editor->GetExpo(), 0.0f);

    // Min equal to Max: no odd part, Expo 0.
    CurveTestSetShape(*editor, 0.5, 0.5, 0.7, 0.1);
    // With both ends at 0.5 the odd part is zero, so Expo would be zero divided by zero. The 0.7
    // typed in cannot be recovered from the coefficients, and 0 is the defined result.
    editor->DeriveShape();
    EXPECT_FLOAT_EQ(editor->GetExpo(), 0.0f);
}

TEST(qzmodeleditor_partframe_servoclassic, CoefficientsComeBackThroughTheShapeValues)
{
    // The last case falls from left to right: the ends are 0.8 at x = -1 and -0.8 at x = 1, so Min
    // is larger than Max and Expo is 0.2 / -0.8 = -0.25. The conversion has to keep such signs and
    // not sort the ends.
    const std::array<float, 4> cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0f}, {0.1f, 0.6f, -0.2f, 0.3f}, {-0.3f, 0.25f, 0.25f, 0.5f}, {0.0f, -1.0f, 0.0f, 0.2f}};
    for (const auto& p : cases)
    {
        curveeditortest_scope scope;
        auto* servo = scope.Add<servoclassic>("ServoA");
        const char* names[4] = {"P0", "P1", "P2", "P3"};
        for (int i = 0; i < 4; ++i)
        {
            CurveTestDouble(*servo, names[i]) = p[i];
        }
        auto* editor = scope.Editor<qzmodeleditor_partframe_servoclassic>(*servo);
        ASSERT_NE(editor, nullptr);
        // Recomputes the coefficients from the shape values derived at loading, so the comparison
        // covers both directions of the conversion and not just the values that were read.
        editor->DeriveCoefficients();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(editor->GetCoefficient(i), p[i], 1e-6f) << i;
        }
    }
}

TEST(qzmodeleditor_partframe_servoclassic, TheMiddlePivotDraggedSidewaysSnapsBackToZero)
{
    curveeditortest_scope scope;
    auto* servo = scope.Add<servoclassic>("ServoA");
    auto* editor = scope.Editor<qzmodeleditor_partframe_servoclassic>(*servo);
    ASSERT_NE(editor, nullptr);
    qzguipivotpoint* middle = editor->GetPlot()->GetPoint(1);
    ASSERT_NE(middle, nullptr);
    ASSERT_GT(middle->GetWidth(), 0);
    // 30 pixels right and 20 up (the screen's y grows upwards).
    qztest_gui::Drag(*middle, 30, 20);
    qztest_gui::Root().Update();
    const auto pivots = CurveTestPivots(*editor->GetPlot());
    ASSERT_EQ(pivots.size(), 3u);
    EXPECT_NEAR(pivots[1].first, 0.0f, 0.01f);
    // The sideways 30 pixels must leave no trace in x, while the 20 upward pixels become the
    // offset. The tolerance is slightly more than one pixel, to allow for rounding to whole
    // pixels.
    EXPECT_NEAR(editor->GetOffset(), 0.2f, 0.011f); // 20 pixels of 0.01
    // The change reaches the component at the write, and only then.
    EXPECT_EQ(CurveTestDouble(*servo, "P0"), 0.0);
    editor->WriteValues();
    EXPECT_NEAR(CurveTestDouble(*servo, "P0"), editor->GetOffset(), 1e-7);
}

TEST(qzmodeleditor_partframe_servolinear, ResetGivesTheDiagonalAndInsertedPointsAreWritten)
{
    curveeditortest_scope scope;
    auto* servo = scope.Add<servolinear>("ServoL");
    CurveTestSet(CurveTestList(*servo, "InputPosition"), {-1.0, 0.0, 1.0});
    CurveTestSet(CurveTestList(*servo, "OutputPosition"), {-0.8, 0.1, 0.9});
    servo->SetPointCount(3);
    auto* editor = scope.Editor<qzmodeleditor_partframe_servolinear>(*servo);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetPlot()->GetPointCount(), 3);

    // Two points inserted on the curve: at a quarter and three quarters of the width.
    qzguipivotplot* plot = editor->GetPlot();
    for (float x : {-0.5f, 0.5f})
    {
        const int px = static_cast<int>(std::lround(plot->ValueToPixelX(x)));
        // The height is taken from the curve at the same x, so the new point falls on the existing
        // line, give or take the rounding to a pixel.
        const int py = static_cast<int>(std::lround(plot->ValueToPixelY(plot->Evaluate(x))));
        plot->InsertPivotAt(px, py);
        // Clears the pressed widget after each insertion, so the next one does not start in the
        // middle of a press.
        qzgui_Pressed = nullptr;
    }
    ASSERT_EQ(plot->GetPointCount(), 5);
    editor->WriteValues();
    EXPECT_EQ(CurveTestList(*servo, "InputPosition").count, 5u);
    EXPECT_EQ(CurveTestList(*servo, "OutputPosition").count, 5u);
    // The servo keeps its point count apart from the two lists, so a write has to update all three
    // together.
    EXPECT_EQ(servo->GetPointCount(), 5u);

    editor->GetResetButton()->SendEvent(5, nullptr); // its click
    // This write shrinks the lists from five entries to three, so leftover entries from the
    // earlier write would show up in the comparisons below.
    editor->WriteValues();
    EXPECT_EQ(CurveTestValues(CurveTestList(*servo, "InputPosition")), (std::vector<double>{-1.0, 0.0, 1.0}));
    EXPECT_EQ(CurveTestValues(CurveTestList(*servo, "OutputPosition")), (std::vector<double>{-1.0, 0.0, 1.0}));
    EXPECT_EQ(servo->GetPointCount(), 3u);
}

TEST(qzmodeleditor_partframe_servolinear, MorePointsThanThePlotHoldsAreShownAndNeverWritten)
{
    struct Case
    {
        int points;
        int shown;
        bool readOnly;
    };

    // The two cases lie on either side of the plot's limit. With 20 points the curve is shown
    // whole and stays editable; with 70 just 64 are shown, and the editor must turn read-only,
    // since writing the plot back would cut the curve to 64 points.
    for (const Case& c : {Case{20, 20, false}, Case{70, 64, true}})
    {
        SCOPED_TRACE(c.points);
        curveeditortest_scope scope;
        auto* servo = scope.Add<servolinear>("ServoL");
        std::vector<double> xs;
        for (int i = 0; i < c.points; ++i)
        {
            // Spreads the points evenly from -1 to 1. With 20 points the step is 2/19, and the
            // last index, 19, lands on 1.
            xs.push_back(-1.0 + 2.0 * i / (c.points - 1));
        }
        CurveTestSet(CurveTestList(*servo, "InputPosition"), xs);
        CurveTestSet(CurveTestList(*servo, "OutputPosition"), xs);
        servo->SetPointCount(static_cast<uint32_t>(c.points));
        auto* editor = scope.Editor<qzmodeleditor_partframe_servolinear>(*servo);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetPlot()->GetPointCount(), c.shown);
        EXPECT_EQ(editor->IsReadOnly(), c.readOnly);
        // Reports a change by hand, so that WriteValues has a reason to write. Without it the
        // count could stay at 70 simply because nothing was edited.
        editor->OnChange(editor->GetPlot());
        editor->WriteValues();
        EXPECT_EQ(CurveTestList(*servo, "InputPosition").count, static_cast<uint64_t>(c.points));
    }
}

TEST(qzmodeleditor_partframe_mixheli, AResetCurveIsWrittenWithItsPivotCountAndTheOthersStay)
{
    curveeditortest_scope scope;
    auto* mixer = scope.Add<mixheli>("Mixer");
    const char* lists[] = {"InputThrottleNormal", "OutputThrottleNormal", "InputPitchNormal", "OutputPitchNormal"};
    CurveTestSet(CurveTestList(*mixer, lists[0]), {-1.0, -0.5, 0.0, 0.5, 1.0});
    CurveTestSet(CurveTestList(*mixer, lists[1]), {-1.0, -0.3, 0.1, 0.6, 1.0});
    // The plot pairs entries by index, so four inputs and three outputs give three points. The
    // unpaired 2.0 is a marker: it would be lost if this curve were written back from its plot.
    CurveTestSet(CurveTestList(*mixer, lists[2]), {-1.0, 0.0, 1.0, 2.0}); // unequal lengths
    CurveTestSet(CurveTestList(*mixer, lists[3]), {-0.7, 0.1, 0.7});
    auto* editor = scope.Editor<qzmodeleditor_partframe_mixheli>(*mixer);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetPlot(0)->GetPointCount(), 5);
    EXPECT_EQ(editor->GetPlot(1)->GetPointCount(), 3);

    editor->GetResetButton(0)->SendEvent(5, nullptr); // its click
    const auto pivots = CurveTestPivots(*editor->GetPlot(0));
    ASSERT_EQ(pivots.size(), 3u);
    editor->WriteValues();
    EXPECT_EQ(CurveTestValues(CurveTestList(*mixer, lists[0])), (std::vector<double>{-1.0, 0.0, 1.0}));
    EXPECT_EQ(CurveTestValues(CurveTestList(*mixer, lists[1])), (std::vector<double>{-1.0, 0.0, 1.0}));
    // The second curve was not edited, so both lists keep their unequal lengths even though the
    // first curve was written by the same call.
    EXPECT_EQ(CurveTestValues(CurveTestList(*mixer, lists[2])), (std::vector<double>{-1.0, 0.0, 1.0, 2.0}));
    EXPECT_EQ(CurveTestValues(CurveTestList(*mixer, lists[3])), (std::vector<double>{-0.7, 0.1, 0.7}));
}

TEST(qzmodeleditor_partframe_enginebasic, TheAxesRoundUpAndLabelTheirTops)
{
    curveeditortest_scope scope;
    auto* engine = scope.Add<enginebasic>("Engine");
    CurveTestSet(CurveTestList(*engine, "TorqueCurveRPM"), {0.0, 500.0, 1000.0, 60000.0});
    CurveTestSet(CurveTestList(*engine, "TorqueCurvePower"), {0.0, 3000.0, 4000.0, 9000.0});
    auto* editor = scope.Editor<qzmodeleditor_partframe_enginebasic>(*engine);
    ASSERT_NE(editor, nullptr);
    // The point at speed 60000 lies beyond the speed axis, so its power of 9000 does not count and
    // the highest power is 4000.
    EXPECT_FLOAT_EQ(editor->GetPowerTop(), 10000.0f);
    // The top is held in radians per second while the label shows revolutions per minute: 15000 ×
    // 2π / 60 = 1570.8. The power label is likewise scaled, showing 10 for a top of 10000.
    EXPECT_NEAR(editor->GetSpeedTop(), 1570.8f, 0.01f);
    EXPECT_EQ(CurveTestNarrow(editor->GetPowerLabel()->GetText()), "10");
    EXPECT_EQ(CurveTestNarrow(editor->GetSpeedLabel()->GetText()), "15000");
    qzguipivotplot* plot = editor->GetPlot();
    const std::vector<float> lines(plot->GetHorizontalMarkers().data,
                                   plot->GetHorizontalMarkers().data + plot->GetHorizontalMarkers().count);
    // The markers are fractions of the axis, not powers: bottom and top first, then the ticks
    // 2500, 5000 and 7500 divided by 10000.
    EXPECT_EQ(lines, (std::vector<float>{0.0f, 1.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(plot->GetPointCount(), 3); // the far point is kept aside
    EXPECT_FLOAT_EQ(editor->GetLastPowerMax(), 4000.0f);
}

TEST(qzmodeleditor_partframe_enginebasic, ChangingPowerMaxScalesEveryPivotsPower)
{
    curveeditortest_scope scope;
    auto* engine = scope.Add<enginebasic>("Engine");
    CurveTestSet(CurveTestList(*engine, "TorqueCurveRPM"), {0.0, 500.0, 1000.0, 70000.0});
    CurveTestSet(CurveTestList(*engine, "TorqueCurvePower"), {0.0, 1000.0, 2000.0, 5.0});
    auto* editor = scope.Editor<qzmodeleditor_partframe_enginebasic>(*engine);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetPowerMaxFrame(), nullptr);
    const auto before = CurveTestPivots(*editor->GetPlot());
    // The reference is the highest power on the plot, 2000, so entering 3000 scales the curve by
    // 3000 / 2000 = 1.5.
    editor->GetPowerMaxFrame()->GetBox()->GetEditor()->SetValue(3000.0);
    const auto after = CurveTestPivots(*editor->GetPlot());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_FLOAT_EQ(after[i].first, before[i].first);
        // The pivots are fractions of the power axis, so they grow by exactly 1.5 just because the
        // axis top stays put during the change. Half a pixel of a 240 pixel plot is allowed, as
        // pivots sit on whole pixels.
        EXPECT_NEAR(after[i].second, before[i].second * 1.5f, 0.5f / 240.0f);
    }
    EXPECT_FLOAT_EQ(editor->GetLastPowerMax(), 3000.0f);
    editor->WriteValues();
    const auto speeds = CurveTestValues(CurveTestList(*engine, "TorqueCurveRPM"));
    const auto powers = CurveTestValues(CurveTestList(*engine, "TorqueCurvePower"));
    ASSERT_EQ(powers.size(), 4u);
    // The written power comes back from a pixel position, so it is compared within 4000 / 240,
    // about 16.7, rather than exactly.
    EXPECT_NEAR(powers[2], 3000.0, 4000.0 / 240.0);
    // The point beyond the axis comes back as it was.
    EXPECT_EQ(speeds[3], 70000.0);
    // The far point is not scaled with the others: 5.0 stays 5.0 and does not become 7.5.
    EXPECT_EQ(powers[3], 5.0);
    EXPECT_DOUBLE_EQ(CurveTestDouble(*engine, "PowerMax"), 3000.0);
}

TEST(qzmodeleditor_partframe_enginebasic, CurvesWithoutScaleLoadWithoutDividingByZero)
{
    struct Case
    {
        const char* what;
        std::vector<double> speeds;
        std::vector<double> powers;
        const char* powerLabel;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case leaves the editor without a positive power to scale by. In the second the powers
    // are positive, but both speeds lie beyond the axis. In the third, the second point has a NaN
    // speed and the third a NaN power, so just the point at 0, 0 is usable.
    const Case cases[] = {
        {"all powers 0", {0.0, 500.0, 1000.0}, {0.0, 0.0, 0.0}, "0"},
        {"all speeds far", {50000.0, 60000.0}, {100.0, 200.0}, "0"},
        {"a NaN entry", {0.0, nan, 1000.0}, {0.0, 100.0, nan}, "0"},
        {"no points", {}, {}, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        curveeditortest_scope scope;
        auto* engine = scope.Add<enginebasic>("Engine");
        CurveTestSet(CurveTestList(*engine, "TorqueCurveRPM"), c.speeds);
        CurveTestSet(CurveTestList(*engine, "TorqueCurvePower"), c.powers);
        auto* editor = scope.Editor<qzmodeleditor_partframe_enginebasic>(*engine);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(CurveTestNarrow(editor->GetPowerLabel()->GetText()), c.powerLabel);
        for (const auto& [x, y] : CurveTestPivots(*editor->GetPlot()))
        {
            // A division by a zero top would show up here as a NaN or infinite pivot.
            EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
        }
        // A new PowerMax over a curve of no power is only remembered.
        editor->GetPowerMaxFrame()->GetBox()->GetEditor()->SetValue(500.0);
        // Scaling would need 500 / 0 here, so the pivots are left alone. The new value is still
        // stored, as the reference for the next change.
        EXPECT_FLOAT_EQ(editor->GetLastPowerMax(), 500.0f);
    }
}

TEST(qzmodeleditor_partframe_enginebasic, WithoutAFloat64FirstValueTheCurveIsStillEdited)
{
    // Must exist before the editor is created, because the message looked for below is logged
    // while the editor is set up.
    qztest_logcapture log;
    curveeditortest_scope scope;
    auto* engine = scope.Add<qztest_curveengine>("Engine");
    CurveTestSet(engine->speeds, {0.0, 1000.0});
    CurveTestSet(engine->powers, {0.0, 4000.0});
    // The test type has no editor of its own, so it borrows the engine's. This has to happen
    // before the Editor call, which finds the frame by type name.
    qzmodeleditor_RegisterPartFrame(qzstring_view("qztest_curveengine"),
                                    [](const qzstring& name, const qzstring& typeText) -> qzmodeleditor_partframe*
                                    { return new qzmodeleditor_partframe_enginebasic(name, typeText); });
    auto* editor = scope.Editor<qzmodeleditor_partframe_enginebasic>(*engine);
    // The editor already exists, so the factory can be replaced by null here; it is not needed
    // beyond this test.
    qzmodeleditor_RegisterPartFrame(qzstring_view("qztest_curveengine"), nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(log.Contains("PowerMax is not the first value. cannot find it!"));
    // A missing PowerMax frame is reported as null, so code that uses it must check first. The
    // plot and its axes work without it, as the next checks show.
    EXPECT_EQ(editor->GetPowerMaxFrame(), nullptr);
    EXPECT_EQ(editor->GetPlot()->GetPointCount(), 2);
    EXPECT_FLOAT_EQ(editor->GetPowerTop(), 10000.0f);
}

TEST(qzmodeleditor_partframe, UntouchedCurvesOfTheSampleModelsKeepEveryBit)
{
    for (const char* folder : {"trainer40", "trainer40glow", "trainerheli"})
    {
        SCOPED_TRACE(folder);
        curveeditortest_scope scope;
        ASSERT_TRUE(scope.Load(folder));
        int editors = 0;
        for (qzuniverse* component : scope.model.GetComponents())
        {
            // Every float64 and float64 list of the component, as bytes.
            std::vector<std::pair<const double*, uint64_t>> before;
            // Starts with the component's own type and grows while the loop below runs, so
            // inherited members are covered at each depth.
            std::vector<const qztype*> types{&component->GetObjectType()};
            // Goes by index because the body appends the bases to the same vector, which would
            // invalidate iterators.
            for (uint64_t t = 0; t < types.size(); ++t)
            {
                for (const qzmemberbase* member : types[t]->GetMembers())
                {
                    void* address = member->GetAddress(component);
                    if (address == nullptr)
                    {
                        continue;
                    }
                    if (member->GetTypeName() == qzstring_u8("float64"))
                    {
                        before.emplace_back(static_cast<double*>(address),
                                            CurveTestBits(*static_cast<double*>(address)));
                    }
                    else if (member->GetTypeName() == qzstring_u8("list_float64"))
                    {
                        const auto* list = static_cast<qzlist<double>*>(address);
                        for (uint64_t i = 0; i < list->count; ++i)
                        {
                            before.emplace_back(&list->data[i], CurveTestBits(list->data[i]));
                        }
                    }
                }
                for (const qztype* base : types[t]->GetBases())
                {
                    types.push_back(base);
                }
            }
            auto* editor = scope.Editor<qzmodeleditor_partframe>(*component);
            ASSERT_NE(editor, nullptr);
            // Counts the components that got one of these three curve editors. Without the check
            // after the loop, a model in which none was created would pass without testing a
            // curve.
            editors += dynamic_cast<qzmodeleditor_partframe_servoclassic*>(editor) != nullptr ||
                               dynamic_cast<qzmodeleditor_partframe_mixheli*>(editor) != nullptr ||
                               dynamic_cast<qzmodeleditor_partframe_enginebasic*>(editor) != nullptr
                           ? 1
                           : 0;
            // Reads again although binding the part has already loaded the values, so the write
            // follows a repeated read with no edit in between. Plots hold rounded pixel positions,
            // so writing an untouched curve back from its plot would alter the bits.
            editor->ReadValues();
            editor->WriteValues();
            for (const auto& [address, bits] : before)
            {
                EXPECT_EQ(CurveTestBits(*address), bits) << CurveTestNarrow(component->GetName());
            }
        }
        EXPECT_GT(editors, 0);
    }
}

TEST(qzmodeleditor_window, TheMixersCurvesShowAtTheSimpleLevelThoughItsOneValueIsForDevelopers)
{
    curveeditortest_scope scope;
    ASSERT_TRUE(scope.Load("trainerheli"));
    // Replaces the level 0 set by the scope, and must come before the tree is built and the level
    // applied.
    qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Simple);
    auto* window = new qzmodeleditor_window;
    qztest_gui::Root().AddChild(window, 1, qzguimargin(0), 1);
    qzmodeleditor::BuildPartTree(*window);
    window->ApplyEditLevel();
    const qzmodeleditor_partframe* mixer = nullptr;
    for (const qzmodeleditor_partframe* part : window->GetPartFrames())
    {
        if (dynamic_cast<const qzmodeleditor_partframe_mixheli*>(part) != nullptr)
        {
            mixer = part;
        }
    }
    ASSERT_NE(mixer, nullptr);
    // The tree entry must stay visible on account of the curves alone, since the mixer's single
    // value is hidden at this level.
    EXPECT_TRUE(mixer->GetTreeEntry()->IsShown());
}
