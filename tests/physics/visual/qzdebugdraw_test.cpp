/*
 * Exercises the process-wide debug drawing recorder: free functions add line vertices and text
 * rows to it, and the tests read them back as counts or copies. Lines are taken only while both
 * switches are on; rows are taken regardless. PresentFrame hands the recorded frame to the drawing
 * side, which reads it through CopyDrawVertices, and empties the rows. Both lists have fixed upper
 * limits, and input past them is dropped. Since the recorder outlives a test, each test opens a
 * Scope before it records.
 */
#include "core/numerics/qzvector3d.h"
#include "physics/visual/qzdebugdraw.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
// The recorder is process-wide: each test starts from an empty recorder with the switches given.
struct Scope
{
    Scope(bool on, bool recording)
    {
        Reset();
        qzdebugdraw::Get().SetOn(on);
        qzdebugdraw::Get().SetRecording(recording);
    }

    // Runs even when an ASSERT leaves the test early, so switches and recorded lines do not leak
    // into the next test.
    ~Scope() { Reset(); }

    static void Reset()
    {
        qzdebugdraw& draw = qzdebugdraw::Get();
        draw.SetOn(false);
        draw.SetRecording(false);
        draw.ClearLines();
        draw.ClearRows();
    }
};

// Copies the recorded vertices out as positions, in recording order, dropping colour and w.
std::vector<qzvector3d> Points()
{
    qzlist<qzdebugdraw_vertex> vertices;
    EXPECT_TRUE(qzdebugdraw::Get().CopyVertices(vertices));
    std::vector<qzvector3d> points;
    for (const qzdebugdraw_vertex& v : vertices)
    {
        points.push_back({v.x, v.y, v.z});
    }
    return points;
}

void ExpectPoints(const std::vector<qzvector3d>& actual, const std::vector<qzvector3d>& expected)
{
    // A fatal failure returns from this helper only, which is enough to keep the loop from
    // indexing past a shorter list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6);
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6);
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-6);
    }
}
} // namespace

TEST(qzdebugdraw, LinesNeedBothSwitches)
{
    const struct
    {
        bool on;
        bool recording;
        uint64_t vertices;
    } cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 2}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.on * 2 + c.recording);
        Scope scope(c.on, c.recording);
        qzdebugdraw_Line({0, 0, 0}, {1, 2, 3}, {0.5f, 0.25f, 0.125f, 1.0f});
        EXPECT_EQ(qzdebugdraw::Get().GetVertexCount(), c.vertices);
    }
}

TEST(qzdebugdraw, LineVertexCarriesColourPositionAndW)
{
    Scope scope(true, true);
    qzdebugdraw_Line({1, 2, 3}, {4, 5, 6}, {0.5f, 0.25f, 0.125f, 0.75f});
    qzlist<qzdebugdraw_vertex> vertices;
    ASSERT_TRUE(qzdebugdraw::Get().CopyVertices(vertices));
    ASSERT_EQ(vertices.GetCount(), 2u);
    // The eight floats fill the 32 bytes with no padding between them.
    static_assert(sizeof(qzdebugdraw_vertex) == 32);
    const qzdebugdraw_vertex& v = vertices[1];
    EXPECT_EQ(v.r, 0.5f);
    EXPECT_EQ(v.g, 0.25f);
    EXPECT_EQ(v.b, 0.125f);
    EXPECT_EQ(v.a, 0.75f);
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.y, 5.0f);
    EXPECT_EQ(v.z, 6.0f);
    EXPECT_EQ(v.w, 1.0f);
}

TEST(qzdebugdraw, LinesStopBelow4094VerticesAndShapesFillTo4095)
{
    Scope scope(true, true);
    // 3,000 lines would need 6,000 vertices. The 2,047th brings the count to 4,094, and the other
    // 953 are dropped whole.
    for (int i = 0; i < 3000; ++i)
    {
        qzdebugdraw_Line({0, 0, 0}, {1, 0, 0}, {});
    }
    EXPECT_EQ(qzdebugdraw::Get().GetVertexCount(), 4094u);
    // A shape may add one more vertex, leaving a cut-off line.
    qzdebugdraw_Rectangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {});
    EXPECT_EQ(qzdebugdraw::Get().GetVertexCount(), 4095u);
    qzdebugdraw_Circle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {});
    EXPECT_EQ(qzdebugdraw::Get().GetVertexCount(), 4095u);
    qzdebugdraw::Get().ClearLines();
    EXPECT_EQ(qzdebugdraw::Get().GetVertexCount(), 0u);
}

TEST(qzdebugdraw, RectangleEdgesInOrder)
{
    Scope scope(true, true);
    // The two vectors are full edge lengths around the centre: 2 along x gives 9 to 11, and 4
    // along y gives -2 to 2.
    qzdebugdraw_Rectangle({10, 0, 0}, {2, 0, 0}, {0, 4, 0}, {});
    ExpectPoints(Points(),
                 {{9, -2, 0}, {9, 2, 0}, {11, -2, 0}, {11, 2, 0}, {9, -2, 0}, {11, -2, 0}, {9, 2, 0}, {11, 2, 0}});
}

TEST(qzdebugdraw, CircleHas18SegmentsOf20Degrees)
{
    Scope scope(true, true);
    qzdebugdraw_Circle({0, 0, 1}, {2, 0, 0}, {0, 1, 0}, {});
    const std::vector<qzvector3d> points = Points();
    ASSERT_EQ(points.size(), 36u);
    for (int i = 0; i < 18; ++i)
    {
        SCOPED_TRACE(i);
        // π / 9 is 20 degrees. The unequal axes, 2 and 1, make an ellipse, so exchanged axes would
        // fail the comparison.
        const double a = i * std::numbers::pi / 9.0;
        const double b = (i + 1) * std::numbers::pi / 9.0;
        ExpectPoints({points[2 * i], points[2 * i + 1]},
                     {{2 * std::cos(a), std::sin(a), 1}, {2 * std::cos(b), std::sin(b), 1}});
    }
}

TEST(qzdebugdraw, BoxEdgesAlongCThenBThenA)
{
    Scope scope(true, true);
    qzdebugdraw_Box({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {});
    const std::vector<qzvector3d> points = Points();
    ASSERT_EQ(points.size(), 24u);
    // Twelve edges give 24 vertices: 0 to 7 run along c, 8 to 15 along b and 16 to 23 along a. One
    // edge of each group is checked, the last one being the final edge of the box.
    ExpectPoints({points[0], points[1], points[8], points[9], points[22], points[23]},
                 {{-1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}});
}

TEST(qzdebugdraw, RowsStopAt128WithoutSwitches)
{
    Scope scope(false, false);
    // Two rows more than fit: values 0 to 127 stay, 128 and 129 are dropped, so the oldest rows
    // win.
    for (int i = 0; i < 130; ++i)
    {
        qzdebugdraw_Text("row", i, "m");
    }
    qzdebugdraw& draw = qzdebugdraw::Get();
    ASSERT_EQ(draw.GetRowCount(), 128u);
    EXPECT_EQ(draw.GetRow(127).value, 127.0);
    draw.ClearRows();
    EXPECT_EQ(draw.GetRowCount(), 0u);
}

TEST(qzdebugdraw, HandOverEmptiesTheRowsWhetherShownOrNot)
{
    Scope scope(true, true);
    qzdebugdraw& draw = qzdebugdraw::Get();
    for (bool shown : {true, false})
    {
        SCOPED_TRACE(shown);
        for (int i = 0; i < 129; ++i)
        {
            qzdebugdraw_Text("row", i, "m");
        }
        ASSERT_EQ(draw.GetRowCount(), 128u);
        draw.PresentFrame(shown);
        EXPECT_EQ(draw.GetRowCount(), 0u);
        qzdebugdraw_Text("next", 1.0, "s");
        ASSERT_EQ(draw.GetRowCount(), 1u);
        EXPECT_EQ(draw.GetRow(0).label, qzstring("next"));
        draw.ClearRows();
    }
    draw.PresentFrame(false);
}

TEST(qzdebugdraw, AppendVertexGrowsTheCallersListByHalfPlusFour)
{
    Scope scope(false, false); // the scene's own lists ignore the switches
    qzlist<qzdebugdraw_vertex, 4> list;
    const float p[3] = {1.5f, -2.0f, 3.25f};
    std::vector<uint64_t> capacities;
    // 82 appends fill the last capacity exactly. Integer division counts here: 19 · 3 / 2 is 28,
    // and 4 more make 32.
    for (int i = 0; i < 82; ++i)
    {
        qzdebugdraw_vertex* v = qzdebugdraw_AppendVertex(list, {0.1f, 0.2f, 0.3f, 0.4f}, p);
        ASSERT_NE(v, nullptr);
        // The returned pointer is the new last element inside the caller's list, even on the
        // passes that reallocate.
        EXPECT_EQ(v, &list[list.GetCount() - 1]);
        if (capacities.empty() || capacities.back() != list.GetCapacity())
        {
            capacities.push_back(list.GetCapacity());
        }
    }
    // 4, then 4·3/2+4 = 10, 19, 32, 52, 82.
    EXPECT_EQ(capacities, (std::vector<uint64_t>{4, 10, 19, 32, 52, 82}));
    const qzdebugdraw_vertex& v = list[0];
    EXPECT_EQ(v.r, 0.1f);
    EXPECT_EQ(v.a, 0.4f);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);
    EXPECT_EQ(v.w, 1.0f);
    EXPECT_EQ(qzdebugdraw::Get().GetVertexCount(), 0u); // the global lists are untouched
}

// One thread records lines and rows as the physics step would while another hands over and copies the drawing
// list as the frame step would; run under ThreadSanitizer this proves every shared access is guarded or atomic.
TEST(qzdebugdraw, RecordingAndHandOverShareTheListsSafely)
{
    Scope scope(true, true);
    qzdebugdraw& draw = qzdebugdraw::Get();
    std::atomic<bool> done{false};
    std::thread recorder(
        [&]
        {
            while (!done.load())
            {
                qzdebugdraw_Line({0, 0, 0}, {1, 1, 1}, {});
                qzdebugdraw_Rectangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {});
                qzdebugdraw_Text("speed", 1.0, "m/s");
            }
        });
    qzlist<qzdebugdraw_vertex> copy;
    for (int frame = 0; frame < 10000; ++frame)
    {
        draw.PresentFrame(true);
        ASSERT_TRUE(draw.CopyDrawVertices(copy));
        // The recording thread may be anywhere in its loop, so only upper bounds hold here, not
        // exact counts.
        ASSERT_LE(copy.GetCount(), qzdebugdraw::kMaxShapeVertices);
        ASSERT_LE(draw.GetRowCount(), qzdebugdraw::kMaxRows);
    }
    done.store(true);
    // Joined before the last hand-over, so nothing can be recorded between it and the check for an
    // empty drawing list.
    recorder.join();
    draw.PresentFrame(false);
    ASSERT_TRUE(draw.CopyDrawVertices(copy));
    EXPECT_EQ(copy.GetCount(), 0u);
}
