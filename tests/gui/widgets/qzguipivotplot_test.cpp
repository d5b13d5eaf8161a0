/*
 * Exercises a plot whose pivot points are set by value and then dragged, inserted and deleted by
 * mouse and keys. PivotPlot starts a GUI, places a plot whose scale turns values into pixels by
 * hand, and records the change reports. Tests usually give points to Set, press in plot pixels
 * through PressAt and read the result through Get. Set and PressAt end by settling the layout, so
 * that screen positions are current when they are read. Points sit on whole pixels, so values read
 * back may differ by up to half a pixel.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguipivotplot.h"
#include "gui/widgets/qzguipivotpoint.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using Pivots = std::vector<std::pair<float, float>>;

std::array<uint8_t, 4> OpaquePivot(int32_t, int32_t)
{
    return {200, 200, 200, 255};
}

// A started GUI with 9 × 9 pivot points and a shown 200 × 100 pivot plot at (100, 100) over x and y from −1 to 1:
// a value step of 0.01 in x and 0.02 in y is one pixel. Every 36 the plot raises is kept with its parameter.
class PivotPlot
{
public:
    PivotPlot()
        : atlas(32, 16, OpaquePivot)
    {
        loaded = atlas.Load(
            {atlas.Row("pivotpoint", 0, 0, 0, 0, 9, 9), atlas.Row("pivotpoint_selected", 0, 0, 16, 0, 9, 9)});
        plot = new qzguipivotplot(-1.0f, -1.0f, 1.0f);
        // The x range comes first, then the y range, each as minimum and maximum.
        plot->SetValueRect(-1.0f, 1.0f, -1.0f, 1.0f);
        qztest_gui::Root().AddFreeChild(plot, 0, {});
        plot->SetHitMode(2);
        plot->SetSizing(0, 0);
        plot->SetSize(200, 100);
        plot->Open();
        plot->SetPosition(100, 100);
        plot->SetClipRect(qztest_gui::Root().GetClipRect());
        auto* listener = new qzguiaction(36, nullptr, 0, nullptr);
        // The callback holds this fixture's address, so a PivotPlot must stay where it was built.
        // The parameter may be null, which the cast keeps: an insertion is reported that way.
        listener->SetCallbackC([this](qzguiaction*, void* parameter)
                               { changes.push_back(static_cast<qzguiobject*>(parameter)); });
        plot->AddAction(listener);
        Settle();
    }

    // Lays out what moved, as drawing the next frame would.
    void Settle() { qztest_gui::Root().Update(); }

    // The plot takes the coordinates as two separate arrays. An empty list passes a count of 0,
    // which clears the plot.
    void Set(const Pivots& pivots, int editMode)
    {
        std::vector<float> x;
        std::vector<float> y;
        for (const auto& [px, py] : pivots)
        {
            x.push_back(px);
            y.push_back(py);
        }
        plot->SetPivots(static_cast<int>(pivots.size()), x.data(), y.data(), editMode);
        Settle();
    }

    Pivots Get() const
    {
        float x[qzguipivotplot::kMaxPoints];
        float y[qzguipivotplot::kMaxPoints];
        // The arrays have room for the most points a plot can hold; only the first n entries are
        // filled, so no others are read.
        const int n = plot->GetPivots(qzguipivotplot::kMaxPoints, x, y);
        Pivots pivots;
        for (int i = 0; i < n; ++i)
        {
            pivots.emplace_back(x[i], y[i]);
        }
        return pivots;
    }

    // A point's centre on the screen.
    int ScreenX(int index) const { return qztest_gui::CentreX(*plot->GetPoint(index)); }

    int ScreenY(int index) const { return qztest_gui::CentreY(*plot->GetPoint(index)); }

    // A press at the pixel (x, y) of the plot, moves by (dx, dy), and the release there.
    void PressAt(int x, int y, int dx = 0, int dy = 0)
    {
        const int sx = plot->GetAbsoluteRect().x + x;
        const int sy = plot->GetAbsoluteRect().y + y;
        // Moving first brings the pointer over the spot before the button goes down.
        qztest_gui::Move(sx, sy);
        qzgui_MouseInput(kGuiMouseLeftDown, sx, sy, 0, 0);
        // Noted between press and release, to tell whether the plot or one of its points took the
        // press.
        pressedAfterPress = qzgui_Pressed;
        // A press without distance sends no move, so it adds no drag report.
        if (dx != 0 || dy != 0)
        {
            qztest_gui::Move(sx + dx, sy + dy);
        }
        qzgui_MouseInput(kGuiMouseLeftUp, sx + dx, sy + dy, 0, 0);
        Settle();
    }

    std::vector<bool> Selected() const
    {
        std::vector<bool> selected;
        for (int i = 0; i < plot->GetPointCount(); ++i)
        {
            selected.push_back(plot->GetPoint(i)->IsSelected());
        }
        return selected;
    }

    // The order of the members matters: the GUI is started before the atlas is built and ends
    // after it.
    qztest_gui gui;
    qzgui_testatlas atlas;
    bool loaded = false;
    qzguipivotplot* plot = nullptr; // the root's child
    std::vector<qzguiobject*> changes;
    qzguiobject* pressedAfterPress = nullptr;
};

void ExpectNear(const Pivots& actual, const Pivots& expected)
{
    // The sizes have to match before the loop, which indexes both lists by the length of the
    // first. A fatal failure here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].first, expected[i].first, 0.005f); // half a pixel
        EXPECT_NEAR(actual[i].second, expected[i].second, 0.01f);
    }
}
} // namespace

TEST(qzguipivotplot, PointsComeBackWithinHalfAPixelCentredOnTheirValues)
{
    PivotPlot p;
    ASSERT_TRUE(p.loaded);
    // The last point lies on the last pixels of the plot: 1.99 / 0.01 = 199 and 1.98 / 0.02 = 99.
    const Pivots pivots = {{-1.0f, -1.0f}, {-0.333f, 0.1234f}, {0.0f, 0.0f}, {0.6666f, -0.777f}, {0.99f, 0.98f}};
    p.Set(pivots, 1);
    ASSERT_EQ(p.plot->GetPointCount(), 5);
    EXPECT_EQ(p.plot->GetEditMode(), 1);
    ExpectNear(p.Get(), pivots);
    const qzguipivotpoint* second = p.plot->GetPoint(1);
    EXPECT_EQ(second->GetWidth(), 9);
    // Pixel 66.7 rounds to 67, and the 9 pixel wide skin starts 4 pixels left of its centre. Read
    // back, 67 gives −1 + 0.67 = −0.33, which is 0.003 from the value set.
    EXPECT_EQ(second->GetRect().x, 67 - 4); // −0.333 lies on pixel 66.7
    EXPECT_EQ(second->GetRect().y, 56 - 4); // 0.1234 on 56.17
    EXPECT_EQ(second->GetHitMode(), 2);
    EXPECT_EQ(second->GetParent(), p.plot);
    EXPECT_FLOAT_EQ(p.plot->GetPivotY(3), p.Get()[3].second);
    // An index outside the points, including the one just past the end, reads as 0.
    for (int index : {-1, 5, std::numeric_limits<int>::max()})
    {
        EXPECT_EQ(p.plot->GetPivotY(index), 0.0f) << index;
    }
}

TEST(qzguipivotplot, TheCountKeepsToTheMaximumAndASmallerOneLeavesNoExtraPoint)
{
    struct Case
    {
        const char* what;
        int maximum;
        int first, second; // counts given one after the other
        int expected;
    };

    const Case cases[] = {
        {"beyond the array", 64, 70, 70, 64}, {"beyond the owner's maximum", 5, 9, 9, 5},
        {"fewer afterwards", 64, 10, 3, 3},   {"none afterwards", 64, 10, 0, 0},
        {"a negative count", 64, 4, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PivotPlot p;
        p.plot->SetMaxPoints(c.maximum);
        // Eighty entries, more than any count asked for below, so the plot's limit and not the
        // data cuts the list short.
        std::vector<float> x(80);
        std::vector<float> y(80, 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Steps of 0.02 keep the values rising and inside the range; the last is −1 + 0.02 ·
            // 79 = 0.58.
            x[i] = -1.0f + 0.02f * static_cast<float>(i);
        }
        p.plot->SetPivots(c.first, x.data(), y.data(), 1);
        p.plot->SetPivots(c.second, x.data(), y.data(), 1);
        p.Settle();
        EXPECT_EQ(p.plot->GetPointCount(), c.expected);
        // The child list is checked as well as the count: a point dropped from the plot must not
        // stay behind as its child.
        EXPECT_EQ(p.plot->GetAllChildren().count, static_cast<uint64_t>(c.expected));
        EXPECT_EQ(p.plot->GetPoint(c.expected), nullptr);
        EXPECT_EQ(static_cast<int>(p.Get().size()), c.expected);
    }
}

TEST(qzguipivotplot, SetMaxPointsStaysWithinTheArray)
{
    PivotPlot p;
    p.plot->SetMaxPoints(100);
    EXPECT_EQ(p.plot->GetMaxPoints(), 64);
    p.plot->SetMaxPoints(-3);
    EXPECT_EQ(p.plot->GetMaxPoints(), 0);
    // With the maximum at 0 there is no room, and a refused point is reported as null.
    EXPECT_EQ(p.plot->AddPivotPoint(0), nullptr);
}

TEST(qzguipivotplot, EvaluateInterpolatesBetweenThePointsAndHoldsTheEndsBeyond)
{
    struct Case
    {
        float x, y;
    };

    PivotPlot p;
    EXPECT_EQ(p.plot->Evaluate(0.3f), 0.0f); // no points yet
    p.Set({{-1.0f, -1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}}, 0);
    // −3 and 2 lie outside the points and take the end values −1 and 1. −0.25 lies a quarter of
    // the way back from the middle point towards the first, which gives −0.25.
    const Case cases[] = {{0.5f, 0.5f}, {-3.0f, -1.0f}, {2.0f, 1.0f},    {-1.0f, -1.0f},
                          {0.0f, 0.0f}, {1.0f, 1.0f},   {-0.25f, -0.25f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(p.plot->Evaluate(c.x), c.y) << c.x;
    }
    // The plot draws its own line.
    EXPECT_FLOAT_EQ(p.plot->CurveValue(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(p.plot->EvaluateCurve(0.5f), 0.5f);
    // NaN is neither below nor above any point; the expected answer is the last point's value.
    EXPECT_FLOAT_EQ(p.plot->Evaluate(std::numeric_limits<float>::quiet_NaN()), 1.0f);

    // Different ranges in x and y would show up a mixing of the axes: a quarter of the way from 0
    // to 10 is 2.5.
    p.plot->SetValueRect(0.0f, 1.0f, 0.0f, 10.0f);
    p.Set({{0.0f, 0.0f}, {1.0f, 10.0f}}, 0);
    EXPECT_FLOAT_EQ(p.plot->Evaluate(0.25f), 2.5f);
}

TEST(qzguipivotplot, ADraggedPointStaysInsideAndInOrderIsSelectedAndReportsItself)
{
    struct Case
    {
        const char* what;
        int dragKind;
        int dx, dy;
        int centreX, centreY; // of the middle point afterwards, pixels in the plot
    };

    const Case cases[] = {
        {"within reach", 0, 20, 10, 120, 60},           {"past the right neighbour", 0, 80, 0, 150, 50},
        {"past the left neighbour", 0, -70, 0, 50, 50}, {"below the plot", 0, 0, -200, 100, 0},
        {"above the plot", 0, 0, 90, 100, 99},          {"vertical only", 1, 20, 10, 100, 60},
        {"horizontal only", 2, 20, 10, 120, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PivotPlot p;
        p.plot->SetDragKind(c.dragKind);
        // The points lie at pixels 50, 100 and 150, all at height 50. A drag by 80 would reach 180
        // but stops at the neighbour's 150, one by −70 stops at 50, and one by 90 upwards stops at
        // 99, the last row. Drag kind 1 ignores dx and kind 2 ignores dy.
        p.Set({{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}}, 1);
        qzguipivotpoint* middle = p.plot->GetPoint(1);
        p.PressAt(100, 50, c.dx, c.dy);
        EXPECT_EQ(p.plot->GetPointCount(), 3);
        // The plot stands at (100, 100) on the screen, so taking 100 off gives pixels within the
        // plot.
        EXPECT_EQ(p.ScreenX(1) - 100, c.centreX);
        EXPECT_EQ(p.ScreenY(1) - 100, c.centreY);
        EXPECT_EQ(p.Selected(), (std::vector<bool>{false, true, false}));
        EXPECT_EQ(middle->GetSkinElement(), 1);
        // The press, then the one drag move.
        EXPECT_EQ(p.changes, (std::vector<qzguiobject*>{middle, middle}));
    }
}

TEST(qzguipivotplot, APressNearTheCurveInsertsAPointThatTheSamePressDrags)
{
    struct Case
    {
        const char* what;
        // Two points are there already, so a maximum of 2 leaves no room and 3 leaves room for
        // one.
        int editMode, maximum;
        int x, y;
        int count;
        int place; // of the new point; −1 none
    };

    // Points at pixels (50, 50) and (150, 50): the curve runs level at y 50 between them and beyond.
    const Case cases[] = {
        {"10 pixels above, between", 1, 64, 100, 60, 3, 1},
        {"16 pixels below, left of both", 1, 64, 20, 34, 3, 0},
        {"right of both", 1, 64, 180, 45, 3, 2},
        {"20 pixels above", 1, 64, 100, 70, 2, -1},
        {"17 pixels below", 1, 64, 100, 33, 2, -1},
        {"at the maximum", 1, 2, 100, 55, 2, -1},
        {"the last free place", 1, 3, 100, 55, 3, 1},
        {"edit mode 0", 0, 64, 100, 55, 2, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PivotPlot p;
        p.plot->SetMaxPoints(c.maximum);
        p.Set({{-0.5f, 0.0f}, {0.5f, 0.0f}}, c.editMode);
        // The pointers are kept to show that a refused press leaves the same two point objects in
        // their places.
        qzguipivotpoint* first = p.plot->GetPoint(0);
        qzguipivotpoint* last = p.plot->GetPoint(1);
        p.PressAt(c.x, c.y, 0, 5);
        ASSERT_EQ(p.plot->GetPointCount(), c.count);
        EXPECT_EQ(p.plot->GetAllChildren().count, static_cast<uint64_t>(c.count));
        if (c.place < 0)
        {
            EXPECT_EQ(p.plot->GetPoint(0), first);
            EXPECT_EQ(p.plot->GetPoint(1), last);
            // When nothing is inserted, the press stays with the plot itself.
            EXPECT_EQ(p.pressedAfterPress, p.plot);
            continue;
        }
        qzguipivotpoint* added = p.plot->GetPoint(c.place);
        EXPECT_NE(added, first);
        EXPECT_NE(added, last);
        EXPECT_EQ(p.pressedAfterPress, added);
        // Centred on the press, then dragged on by the same press.
        EXPECT_EQ(p.ScreenX(c.place) - 100, c.x);
        EXPECT_EQ(p.ScreenY(c.place) - 100, c.y + 5);
        // Three entries are enough, since the cases that insert all end with three points.
        std::vector<bool> selected(3, false);
        selected[c.place] = true;
        EXPECT_EQ(p.Selected(), selected);
        // The insertion, then the drag move.
        EXPECT_EQ(p.changes, (std::vector<qzguiobject*>{nullptr, added}));
        const Pivots got = p.Get();
        for (size_t i = 1; i < got.size(); ++i)
        {
            EXPECT_LE(got[i - 1].first, got[i].first) << i;
        }
    }
}

TEST(qzguipivotplot, BackspaceOrDeleteTakesOutTheSelectedPointInEditMode1)
{
    struct Case
    {
        const char* what;
        int editMode, key, modifiers;
        bool removed, used;
    };

    const Case cases[] = {
        {"Delete", 1, qzguipivotplot::kKeyDelete, 0, true, true},
        {"Backspace", 1, qzguipivotplot::kKeyBackspace, 0, true, true},
        {"with Shift", 1, qzguipivotplot::kKeyDelete, 0x200, false, false},
        {"another key", 1, 65, 0, false, false},
        {"edit mode 0", 0, qzguipivotplot::kKeyDelete, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PivotPlot p;
        p.Set({{-0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.0f}}, c.editMode);
        qzguipivotpoint* middle = p.plot->GetPoint(1);
        qzguipivotpoint* last = p.plot->GetPoint(2);
        // The middle point (0, 0.5) lies on pixel 1 / 0.01 = 100 across and 1.5 / 0.02 = 75 up.
        p.PressAt(100, 75); // selects the middle point and gives the plot the focus
        ASSERT_TRUE(middle->IsSelected());
        ASSERT_EQ(qzgui_Focus, p.plot);
        const int used = qzgui_Focus->OnKeyDown(c.key, c.modifiers, 0);
        EXPECT_EQ(used != 0, c.used);
        EXPECT_EQ(p.plot->GetPointCount(), c.removed ? 2 : 3);
        EXPECT_EQ(p.plot->GetAllChildren().count, c.removed ? 2u : 3u);
        // After a removal the last point moves down to index 1. The pointer to the removed point
        // is not followed any more, only left out of the comparison.
        EXPECT_EQ(p.plot->GetPoint(1), c.removed ? last : middle);
    }
}

TEST(qzguipivotplot, WithNothingSelectedTheDeleteKeysRemoveNothing)
{
    PivotPlot p;
    p.Set({{-0.5f, 0.0f}, {0.5f, 0.0f}}, 1);
    // In edit mode 1 the key counts as used even when there is nothing to remove.
    EXPECT_EQ(p.plot->OnKeyDown(qzguipivotplot::kKeyDelete, 0, 0), 1);
    EXPECT_EQ(p.plot->GetPointCount(), 2);
}

TEST(qzguipivotplot, AKeyOnAPointClimbsToThePlot)
{
    PivotPlot p;
    p.Set({{-0.5f, 0.0f}, {0.5f, 0.0f}}, 1);
    qzguipivotpoint* first = p.plot->GetPoint(0);
    // A delete key needs a selected point, as the test before shows; this event gives it one
    // without a mouse press.
    first->SendEvent(50, nullptr);
    // The key goes to the point and not to the plot, yet the plot acts on it and its answer of 1
    // comes back.
    EXPECT_EQ(first->OnKeyDown(qzguipivotplot::kKeyBackspace, 0, 0), 1);
    EXPECT_EQ(p.plot->GetPointCount(), 1);
}

TEST(qzguipivotplot, DrawsItsLineThroughThePointsThenThePointSkins)
{
    qzguiitem root;
    // A bare item serves as root instead of a started GUI. The inner block destroys the plot and
    // the atlas before the root pointer is cleared and the item goes.
    qzgui_Root = &root;
    {
        qzgui_testatlas atlas(32, 16, OpaquePivot);
        ASSERT_TRUE(atlas.Load(
            {atlas.Row("pivotpoint", 0, 0, 0, 0, 9, 9), atlas.Row("pivotpoint_selected", 0, 0, 16, 0, 9, 9)}));
        qzgui_testdraw draw;
        qzguipivotplot plot(-1.0f, -1.0f, 1.0f);
        plot.SetValueRect(-1.0f, 1.0f, -1.0f, 1.0f);
        plot.SetSize(200, 100);
        plot.SetPosition(10, 20);
        plot.Show();
        plot.SetActive(true);
        plot.SetClipRect({0, 0, 1280, 1024});
        const float x[] = {-0.5f, 0.5f};
        const float y[] = {0.0f, 0.5f};
        plot.SetPivots(2, x, y, 0);
        // Puts the points in their places before drawing, which PivotPlot would do through Settle.
        plot.Update();
        plot.Draw();
        const auto draws = draw.Draws();
        ASSERT_EQ(draws.size(), 5u);
        const auto& curve = draws[0].points;
        // The 200 pixel columns are joined by 199 segments with two ends each.
        ASSERT_EQ(curve.size(), 2u * 199u);
        // The plot's bottom is at 20; the first point is 50 pixels above it and the second 1.5 /
        // 0.02 = 75, so the curve starts at 70 and ends at 95.
        EXPECT_EQ(curve.front().position[1], 70.0f); // level with the first point left of it
        EXPECT_EQ(curve.back().position[1], 95.0f);  // and with the last right of it
        EXPECT_EQ(curve.back().position[0], 210.0f);
        for (int i = 3; i < 5; ++i)
        {
            EXPECT_EQ(draws[i].call, "gl_DrawStreamedIndexedLayout3");
            ASSERT_FALSE(draws[i].vertices.empty());
        }
        // The points are drawn last to first, each its 9 × 9 skin round its centre.
        EXPECT_EQ(draws[3].vertices[0].position[0], 10.0f + 150.0f - 4.0f);
        EXPECT_EQ(draws[3].vertices[0].position[1], 20.0f + 75.0f - 4.0f);
        EXPECT_EQ(draws[4].vertices[0].position[0], 10.0f + 50.0f - 4.0f);
        EXPECT_EQ(draws[4].vertices[0].position[1], 20.0f + 50.0f - 4.0f);
    }
    qzgui_Root = nullptr;
}

TEST(qzguipivotplot, DegeneratePlotsPlaceAndReadPointsWithoutDividingByZero)
{
    struct Case
    {
        // No width, a single pixel or an empty range leaves no distance to divide by when values
        // and pixels are converted. Points then read back at the x minimum, −1.
        const char* what;
        int width;
        float xMaximum;
        float expectedX;
    };

    const Case cases[] = {
        {"no width", 0, 1.0f, -1.0f},
        {"one pixel wide", 1, 1.0f, -1.0f},
        {"empty x range", 200, -1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PivotPlot p;
        p.plot->SetValueRect(-1.0f, c.xMaximum, -1.0f, 1.0f);
        p.plot->SetSize(c.width, 100);
        p.Settle();
        // The second point is not finite in either coordinate. It still counts as a point, but
        // only the first one's value is checked.
        const float x[] = {0.5f, std::numeric_limits<float>::quiet_NaN()};
        const float y[] = {0.0f, std::numeric_limits<float>::infinity()};
        p.plot->SetPivots(2, x, y, 1);
        // Reports a change of the non-finite point directly, as if it had been moved.
        p.plot->OnChildEvent(p.plot->GetPoint(1));
        const Pivots got = p.Get();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_FLOAT_EQ(got[0].first, c.expectedX);
        EXPECT_TRUE(std::isfinite(p.plot->Evaluate(0.0f)));
        // Nothing is checked after this press; it only has to get through the mouse handling on a
        // plot without usable scale.
        p.PressAt(0, 50);
    }
}

TEST(qzguipivotplot, ANanCurveTakesNoInsertion)
{
    PivotPlot p;
    // This function takes the place of the plot's own line, so the distance from a press to the
    // curve is NaN, and no comparison with a reach can hold.
    p.plot->SetFirstCurve([](void*, float) { return std::numeric_limits<float>::quiet_NaN(); }, p.plot);
    // Edit mode 1 and an empty plot allow an insertion, which leaves the curve as the only thing
    // that stops it.
    p.Set({}, 1);
    p.plot->InsertPivotAt(100, 50);
    EXPECT_EQ(p.plot->GetPointCount(), 0);
}

TEST(qzguipivotplot, MissingArraysCountAsNoPoints)
{
    PivotPlot p;
    // One point is set first, so that the null array has to clear the plot and not merely leave it
    // empty.
    p.Set({{0.0f, 0.0f}}, 1);
    float x[1] = {};
    p.plot->SetPivots(1, x, nullptr, 0);
    EXPECT_EQ(p.plot->GetPointCount(), 0);
    // Reading into a null array returns 0 and writes nothing through it.
    EXPECT_EQ(p.plot->GetPivots(1, nullptr, x), 0);
}

TEST(qzguipivotplot, DeletingAllChildrenForgetsThePoints)
{
    PivotPlot p;
    p.Set({{-0.5f, 0.0f}, {0.5f, 0.0f}}, 1);
    // The children go through the general call and not through SetPivots, so the plot has to drop
    // its own pointers to them as well.
    p.plot->DeleteAllChildren();
    EXPECT_EQ(p.plot->GetPointCount(), 0);
    // The next set starts from nothing and gives one point, not three.
    p.Set({{0.0f, 0.0f}}, 1);
    EXPECT_EQ(p.plot->GetPointCount(), 1);
}
