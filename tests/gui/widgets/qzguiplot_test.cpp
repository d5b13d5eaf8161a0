/*
 * Checks a plot from its arithmetic up to its drawn lines. The early tests convert between values
 * and pixels, choose the curve's source and read back what the constructors set, all without
 * drawing. The later ones place a plot through a shared helper, draw it into a recorder and
 * compare the recorded points as line segments. The recorded order is part of what is checked: the
 * curve, its two shadows, the vertical markers, then the horizontal ones.
 */
#include "gui/qzgui_testdraw.h"
#include "gui/widgets/qzguiplot.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using PlotSegment = std::array<float, 4>; // x0, y0, x1, y1

// Takes the points two by two, so neighbouring segments share no entry and a joint shows up as two
// equal positions. Testing i + 1 against the size, rather than subtracting from it, keeps an empty
// list from wrapping the unsigned count.
std::vector<PlotSegment> PlotSegments(const qztest_nullrenderer::draw_record& draw)
{
    std::vector<PlotSegment> segments;
    for (size_t i = 0; i + 1 < draw.points.size(); i += 2)
    {
        segments.push_back({draw.points[i].position[0], draw.points[i].position[1], draw.points[i + 1].position[0],
                            draw.points[i + 1].position[1]});
    }
    return segments;
}

// A shown, unclipped plot with its lower-left corner at (x, y) on the screen.
void ShowPlot(qzguiplot& plot, int x, int y, int width, int height)
{
    // The wide clip set at the end replaces any earlier one, so a test that needs another clip
    // must set it after this call.
    plot.SetSize(width, height);
    plot.SetPosition(x, y);
    plot.UpdateOrigin();
    plot.Show();
    plot.SetClipRect({0, 0, 1280, 1024});
}

float Identity(float x)
{
    return x;
}

// The curve functions are told apart by their results. At x = 4 with a context of 1, this one
// gives 9, Half gives 3 and Identity gives 4.
float Twice(void* context, float x)
{
    return 2.0f * x + *static_cast<float*>(context);
}

float Half(void* context, float x)
{
    return 0.5f * x + *static_cast<float*>(context);
}

class Source : public qzguiobject
{
public:
    float EvaluateCurve(float x) override { return x * x; }
};
} // namespace

TEST(qzguiplot, ConvertsValuesToPixelsAndBack)
{
    struct Case
    {
        float value, pixel;
    };

    qzguiplot plot;
    plot.SetValueRect(-1.0f, 1.0f, 0.0f, 10.0f);
    plot.SetSize(200, 100);
    // The range of 2 over 200 pixels makes 100 pixels a unit, counted from the minimum: 0.25 lies
    // 1.25 above -1, hence 125. Values outside the range are not clamped, so -2 gives -100 and
    // converts back.
    const Case xs[] = {{-1.0f, 0.0f}, {0.0f, 100.0f}, {1.0f, 200.0f}, {0.25f, 125.0f}, {-2.0f, -100.0f}};
    for (const Case& c : xs)
    {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(plot.ValueToPixelX(c.value), c.pixel);
        EXPECT_FLOAT_EQ(plot.PixelToValueX(c.pixel), c.value);
    }
    const Case ys[] = {{0.0f, 0.0f}, {5.0f, 50.0f}, {10.0f, 100.0f}, {12.5f, 125.0f}};
    for (const Case& c : ys)
    {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(plot.ValueToPixelY(c.value), c.pixel);
        EXPECT_FLOAT_EQ(plot.PixelToValueY(c.pixel), c.value);
    }
}

TEST(qzguiplot, AnEmptyRangeOrSizeConvertsWithoutDividingByZero)
{
    qzguiplot plot;
    plot.SetValueRect(3.0f, 3.0f, 2.0f, 2.0f);
    plot.SetSize(200, 100);
    // With minimum equal to maximum there is no scale. Values then map to pixel 0, and a pixel
    // maps back to the minimum, here 3.
    EXPECT_EQ(plot.ValueToPixelX(7.0f), 0.0f);
    EXPECT_EQ(plot.ValueToPixelY(7.0f), 0.0f);
    EXPECT_EQ(plot.PixelToValueX(50.0f), 3.0f);
    plot.SetValueRect(0.0f, 1.0f, 0.0f, 1.0f);
    // Now the range is sound and the size is zero, which would make the pixel-to-value direction
    // the dividing one. It answers the minimum, 0, again.
    plot.SetSize(0, 0);
    EXPECT_EQ(plot.PixelToValueX(50.0f), 0.0f);
    EXPECT_EQ(plot.PixelToValueY(50.0f), 0.0f);
    EXPECT_EQ(plot.ValueToPixelX(1.0f), 0.0f);
}

TEST(qzguiplot, TheCurveComesFromTheFirstCompleteSource)
{
    float offset = 1.0f;

    struct Case
    {
        const char* what;
        bool first, firstContext, second, secondContext, plain;
        float expected; // at x = 4
    };

    // A function with a context counts only when both are set. In "first without context" Twice is
    // passed over and Half answers 0.5 * 4 + 1 = 3; in "second without context" only Identity
    // remains and gives 4.
    const Case cases[] = {
        {"all", true, true, true, true, true, 9.0f},
        {"first without context", true, false, true, true, true, 3.0f},
        {"second without context", false, false, true, false, true, 4.0f},
        {"plain", false, false, false, false, true, 4.0f},
        {"none", false, false, false, false, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzguiplot plot;
        plot.SetFirstCurve(c.first ? Twice : nullptr, c.firstContext ? &offset : nullptr);
        plot.SetSecondCurve(c.second ? Half : nullptr, c.secondContext ? &offset : nullptr);
        plot.SetPlainCurve(c.plain ? Identity : nullptr);
        EXPECT_EQ(plot.CurveValue(4.0f), c.expected);
    }
}

TEST(qzguiplot, ConstructorsSetTheRangeAndTheSource)
{
    Source source;
    const qzguiplot ofSource(&source, -1.0f, -2.0f, 3.0f);
    // The single x argument, -1, gives both bounds, -1 and 1, while the two y bounds are passed
    // separately. The curve comes from the source's override, so 3 gives 9.
    EXPECT_EQ(ofSource.GetXMinimum(), -1.0f);
    EXPECT_EQ(ofSource.GetXMaximum(), 1.0f);
    EXPECT_EQ(ofSource.GetYMinimum(), -2.0f);
    EXPECT_EQ(ofSource.GetYMaximum(), 3.0f);
    EXPECT_EQ(const_cast<qzguiplot&>(ofSource).CurveValue(3.0f), 9.0f);

    qzguiplot ofItself(nullptr, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(ofItself.CurveValue(3.0f), 0.0f); // a plain plot's own curve is 0

    float offset = 0.5f;
    qzguiplot ofFunction(Half, &offset, -1.0f, 1.0f);
    // The x bounds lie symmetrically about zero and are not the -1 and 1 passed in. The context
    // reaches the function as well: 0.5 * 1 + 0.5 = 1.
    EXPECT_FLOAT_EQ(ofFunction.GetXMinimum(), -0.43633232f);
    EXPECT_FLOAT_EQ(ofFunction.GetXMaximum(), 0.43633232f);
    EXPECT_EQ(ofFunction.CurveValue(1.0f), 1.0f);
}

TEST(qzguiplot, DrawsAConnectedCurveOneSampleAColumnWithItsShadowsThenTheMarkers)
{
    qzgui_testdraw draw;
    qzguiplot plot;
    // Height and y range are both 20, so one unit is one pixel upwards, while 10 units over 11
    // columns make 1.1 pixels across. The unequal scales would expose swapped axes.
    plot.SetValueRect(0.0f, 10.0f, 0.0f, 20.0f);
    plot.SetPlainCurve(Identity);
    plot.SetColour({1.0f, 0.5f, 0.25f, 1.0f});
    plot.GetVerticalMarkers().PushBack(5.0f);
    plot.GetHorizontalMarkers().PushBack(10.0f);
    ShowPlot(plot, 100, 50, 11, 20);
    plot.Draw();

    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 5u);
    for (const auto& d : draws)
    {
        EXPECT_EQ(d.call, "gl_DrawStreamedLayout1");
        EXPECT_EQ(d.primitive, 0); // separate segments
    }
    // Eleven columns: eleven samples, the step 1.1 pixels, joined by ten segments each ending where the next
    // begins. Shadows one pixel lower and one to the right.
    const float dx[] = {0.0f, 0.0f, 1.0f};
    const float dy[] = {0.0f, -1.0f, 0.0f};
    const float alphas[] = {1.0f, 0.2f, 0.1f};
    for (int list = 0; list < 3; ++list)
    {
        SCOPED_TRACE(list);
        const auto segments = PlotSegments(draws[list]);
        ASSERT_EQ(segments.size(), 10u);
        for (size_t i = 0; i < segments.size(); ++i)
        {
            // Sample i falls on the value i, because eleven samples span 0 to 10 with both ends
            // included. Sample 3 is therefore expected at 103.3, 53 before the shadow offset.
            const float x = static_cast<float>(i);
            EXPECT_FLOAT_EQ(segments[i][0], 100.0f + 1.1f * x + dx[list]);
            EXPECT_FLOAT_EQ(segments[i][1], 50.0f + x + dy[list]);
            if (i + 1 < segments.size())
            {
                EXPECT_EQ(segments[i][2], segments[i + 1][0]);
                EXPECT_EQ(segments[i][3], segments[i + 1][1]);
            }
        }
        // The last sample sits on the right edge rather than one step short of it: 100 + 10 * 1.1
        // = 111.
        EXPECT_FLOAT_EQ(segments.back()[2], 111.0f + dx[list]);
        EXPECT_FLOAT_EQ(segments.back()[3], 60.0f + dy[list]);
        EXPECT_FLOAT_EQ(draws[list].points[0].attribute2[3], alphas[list]);
    }
    EXPECT_EQ(draws[0].points[0].attribute2[1], 0.5f);
    EXPECT_EQ(draws[1].points[0].attribute2[0], 0.0f);
    // Markers run the full height or width of the plot. The value 5 of 10 lands at 100 + 5.5 =
    // 105.5, and 10 of 20 lands at 50 + 10 = 60.
    EXPECT_EQ(PlotSegments(draws[3]), (std::vector<PlotSegment>{{105.5f, 50.0f, 105.5f, 70.0f}}));
    EXPECT_EQ(PlotSegments(draws[4]), (std::vector<PlotSegment>{{100.0f, 60.0f, 111.0f, 60.0f}}));
    EXPECT_FLOAT_EQ(draws[3].points[0].attribute2[3], 0.2f);
    EXPECT_FLOAT_EQ(draws[4].points[1].attribute2[3], 0.2f);
}

TEST(qzguiplot, AWidePlotSamplesEveryColumnAndFadesWithItsOpacity)
{
    qzgui_testdraw draw;
    qzguiplot plot;
    plot.SetValueRect(-1.0f, 1.0f, -1.0f, 1.0f);
    ShowPlot(plot, 0, 0, 300, 100);
    plot.SetAlpha(0.5f);
    plot.Draw();
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 3u);
    // One sample a column gives 300 samples and so 299 segments, each with two points of its own.
    EXPECT_EQ(draws[0].points.size(), 2u * 299u);
    // The opacity multiplies the alphas of the curve and its shadows, so 1, 0.2 and 0.1 become
    // 0.5, 0.1 and 0.05.
    EXPECT_FLOAT_EQ(draws[0].points[0].attribute2[3], 0.5f);
    EXPECT_FLOAT_EQ(draws[1].points[0].attribute2[3], 0.1f);
    EXPECT_FLOAT_EQ(draws[2].points[0].attribute2[3], 0.05f);
    EXPECT_EQ(draws[0].points[0].position[1], 50.0f); // no source: the line y = 0
}

TEST(qzguiplot, NothingIsDrawnHiddenTransparentOrClippedAway)
{
    struct Case
    {
        const char* what;
        bool shown;
        float alpha;
        qzguiarea clip;
    };

    // The alpha of 0.0005 is above zero yet must draw nothing, so the check for transparency has
    // to be a threshold and not a comparison with 0.
    const Case cases[] = {
        {"hidden", false, 1.0f, {0, 0, 100, 100}},
        {"transparent", true, 0.0005f, {0, 0, 100, 100}},
        {"clip without width", true, 1.0f, {0, 0, 0, 100}},
        {"clip without height", true, 1.0f, {0, 0, 100, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzgui_testdraw draw;
        qzguiplot plot;
        ShowPlot(plot, 0, 0, 50, 50);
        // The marker makes sure that the early exit covers the markers too, not only the curve.
        plot.GetVerticalMarkers().PushBack(0.5f);
        if (!c.shown)
        {
            plot.Hide();
        }
        plot.SetAlpha(c.alpha);
        plot.SetClipRect(c.clip);
        plot.Draw();
        EXPECT_TRUE(draw.Draws().empty());
    }
}

TEST(qzguiplot, DegeneratePlotsAndValuesDrawNoBrokenLines)
{
    struct Case
    {
        const char* what;
        int width;
        float xMaximum;
        qzguiplot::PlainCurve curve;
        size_t curveSegments;
        size_t markerSegments; // the marker has no value, which an empty range maps onto its edge all the same
    };

    // Over eleven columns the samples are 0.1 apart. Those from 0 to 0.5 have a value, six samples
    // joined by five segments. The limit of 0.55 lies between two samples, so rounding cannot move
    // one across it.
    const auto nanRight = [](float x) { return x > 0.55f ? std::numeric_limits<float>::quiet_NaN() : x; };
    const Case cases[] = {
        {"no width", 0, 1.0f, Identity, 0, 0},
        {"one column", 1, 1.0f, Identity, 0, 0},
        {"empty x range", 10, 0.0f, Identity, 9, 1},
        {"no value right of the middle", 11, 1.0f, nanRight, 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzgui_testdraw draw;
        qzguiplot plot;
        plot.SetValueRect(0.0f, c.xMaximum, 0.0f, 1.0f);
        plot.SetPlainCurve(c.curve);
        plot.GetVerticalMarkers().PushBack(std::numeric_limits<float>::quiet_NaN());
        ShowPlot(plot, 10, 10, c.width, 30);
        plot.Draw();
        size_t segments = 0;
        for (const auto& d : draw.Draws())
        {
            for (const auto& point : d.points)
            {
                EXPECT_TRUE(std::isfinite(point.position[0]) && std::isfinite(point.position[1]));
            }
            segments += d.points.size() / 2;
        }
        // The curve's segments count three times, for itself and its two shadows, and the marker
        // once: the empty range gives 3 * 9 + 1 = 28.
        EXPECT_EQ(segments, 3 * c.curveSegments + c.markerSegments);
    }
}
