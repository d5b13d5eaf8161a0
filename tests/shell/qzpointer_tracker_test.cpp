#include "shell/qzpointer_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

// A tracker whose callbacks write their names (and pair ids) into a journal; pairs are accepted.
struct trackerfixture
{
    trackerfixture()
    {
        const std::pair<qzpointer_tracker::event, const char*> pointerEvents[] = {
            {qzpointer_tracker::kTap, "tap"},           {qzpointer_tracker::kDoubleTap, "doubletap"},
            {qzpointer_tracker::kFlick, "flick"},       {qzpointer_tracker::kDragStart, "dragstart"},
            {qzpointer_tracker::kDragMove, "dragmove"}, {qzpointer_tracker::kDragEnd, "dragend"}};
        for (const auto& [number, name] : pointerEvents)
        {
            const std::string text = name;
            tracker.SetCallback(number, qzpointer_tracker::pointer_callback(
                                            [this, text](int64_t&, qzpointer_tracker_pointer& pointer, int64_t)
                                            {
                                                log.push_back(text);
                                                last = pointer;
                                            }));
        }
        tracker.SetCallback(qzpointer_tracker::kPairOffer,
                            qzpointer_tracker::pair_callback(
                                [this](int64_t& result, qzpointer_tracker_pair& pair, int64_t)
                                {
                                    log.push_back("offer " + std::to_string(pair.first) + std::to_string(pair.second));
                                    offered[pair.first * 10 + pair.second] = pair.id;
                                    result = 1;
                                }));
        tracker.SetCallback(qzpointer_tracker::kPairChange,
                            qzpointer_tracker::pair_callback([this](int64_t&, qzpointer_tracker_pair& pair, int64_t)
                                                             { changed = pair; }));
        tracker.SetCallback(qzpointer_tracker::kPairEnd,
                            qzpointer_tracker::pair_callback(
                                [this](int64_t&, qzpointer_tracker_pair& pair, int64_t)
                                { log.push_back("end " + std::to_string(pair.first) + std::to_string(pair.second)); }));
    }

    std::vector<std::string> Take() { return std::move(log); }

    qzpointer_tracker tracker;
    std::vector<std::string> log;
    std::map<int, int32_t> offered; // first * 10 + second -> pair id
    qzpointer_tracker_pointer last;
    qzpointer_tracker_pair changed;
};

using trackerjournal = std::vector<std::string>;

} // namespace

TEST(qzpointer_tracker, TapThenDoubleTap)
{
    trackerfixture f;
    f.tracker.Press(10.0, 0, 0, 0.5f, 0.5f, 0.004, 1);
    f.tracker.Release(10.5, 0, 0, 0.5f, 0.5f, 0.0f, 0.0f, 0.004);
    EXPECT_EQ(f.Take(), trackerjournal{"tap"});
    f.tracker.Press(10.7, 0, 0, 0.502f, 0.5f, 0.004, 1);
    f.tracker.Release(10.8, 0, 0, 0.502f, 0.5f, 0.0f, 0.0f, 0.004);
    EXPECT_EQ(f.Take(), (trackerjournal{"doubletap", "tap"}));
    // Held too long: no tap; too far from the last tap: a tap but no double tap.
    f.tracker.Press(20.0, 0, 0, 0.5f, 0.5f, 0.004, 1);
    f.tracker.Release(21.0, 0, 0, 0.5f, 0.5f, 0.0f, 0.0f, 0.004);
    f.tracker.Press(21.1, 0, 0, 0.6f, 0.5f, 0.004, 1);
    f.tracker.Release(21.2, 0, 0, 0.6f, 0.5f, 0.0f, 0.0f, 0.004);
    EXPECT_EQ(f.Take(), trackerjournal{"tap"});
}

TEST(qzpointer_tracker, DragStartsBeyondTheSmallerOfDragDistanceAndSize)
{
    const std::pair<float, bool> cases[] = {{0.005f, true}, {0.003f, false}};
    for (const auto& [distance, drags] : cases)
    {
        trackerfixture f;
        f.tracker.Press(1.0, 2, 0, 0.3f, 0.3f, 0.004, 1);
        f.tracker.Move(1.1, 2, 0, 0.3f + distance, 0.3f, distance, 0.0f, 0.004);
        f.tracker.Move(1.2, 2, 0, 0.3f + distance, 0.3f, 0.0f, 0.0f, 0.004);
        EXPECT_EQ(f.Take(), drags ? (trackerjournal{"dragstart", "dragmove"}) : trackerjournal{}) << distance;
        EXPECT_EQ(f.tracker.GetPointer(2).dx, 0.0f); // motion cleared after each move
        f.tracker.Release(1.3, 2, 0, 0.3f + distance, 0.3f, 0.0f, 0.0f, 0.004);
        const trackerjournal ends = f.Take();
        EXPECT_EQ(std::count(ends.begin(), ends.end(), "dragend"), drags ? 1 : 0);
        EXPECT_EQ(f.tracker.GetPointer(2).id, 0);
    }
}

TEST(qzpointer_tracker, QuickReleaseFarFromTheStartIsAFlickWithTheWholeDisplacement)
{
    trackerfixture f;
    f.tracker.Press(1.0, 0, 0, 0.2f, 0.2f, 0.004, 1);
    f.tracker.Release(1.5, 0, 0, 0.26f, 0.2f, 0.01f, 0.0f, 0.004);
    EXPECT_EQ(f.Take(), trackerjournal{"flick"});
    EXPECT_NEAR(f.last.dx, 0.06f, 1e-6);
    EXPECT_NEAR(f.last.dy, 0.0f, 1e-6);
    f.tracker.Press(3.0, 0, 0, 0.2f, 0.2f, 0.004, 1);
    f.tracker.Release(4.5, 0, 0, 0.26f, 0.2f, 0.01f, 0.0f, 0.004);
    EXPECT_EQ(f.Take(), trackerjournal{});
}

TEST(qzpointer_tracker, PairFollowsBothPointersUntilOneIsReleased)
{
    trackerfixture f;
    f.tracker.Press(1.0, 0, 0, 0.2f, 0.2f, 0.004, 1);
    f.tracker.Press(1.0, 1, 0, 0.4f, 0.2f, 0.004, 1);
    EXPECT_EQ(f.Take(), trackerjournal{"offer 01"});
    ASSERT_EQ(f.tracker.GetPairs().GetCount(), 1u);
    EXPECT_FLOAT_EQ(f.tracker.GetPairs()[0].start_offset_x, -0.2f);

    f.tracker.Move(1.1, 1, 0, 0.5f, 0.3f, 0.1f, 0.1f, 0.004);
    const double ex = 0.5f - 0.2f;
    const double ey = 0.3f - 0.2f;
    const double d2 = ex * ex + ey * ey;
    EXPECT_FLOAT_EQ(f.changed.centre_x, (0.5f + 0.2f) * 0.5f);
    EXPECT_FLOAT_EQ(f.changed.centre_y, (0.3f + 0.2f) * 0.5f);
    EXPECT_FLOAT_EQ(f.changed.motion_x, 0.05f);
    EXPECT_NEAR(f.changed.scale_step, (ex * 0.1f + ey * 0.1f) / d2 + 1.0, 1e-6);
    EXPECT_NEAR(f.changed.rotation_step, ((0.0 - 0.1f) * ey + (0.1f - 0.0) * ex) / d2, 1e-6);

    // Closer than four pointer sizes the distance is held at that.
    f.tracker.Move(1.2, 0, 0, 0.5f, 0.3f, 0.3f, 0.1f, 0.004);
    const double hold = 4.0 * 0.004;
    EXPECT_NEAR(f.changed.scale_step, 1.0, 1e-6);
    EXPECT_NEAR(f.changed.rotation_step, ((0.0 - 0.3f) * 0.0 + (0.1f - 0.0) * 0.0) / (hold * hold), 1e-6);

    f.tracker.Release(1.3, 0, 0, 0.5f, 0.3f, 0.0f, 0.0f, 0.004);
    const trackerjournal ended = f.Take();
    EXPECT_EQ(std::count(ended.begin(), ended.end(), "end 01"), 1);
    EXPECT_EQ(f.tracker.GetPairs().GetCount(), 0u);
}

TEST(qzpointer_tracker, RemovingPairsKeepsTheOthersWhole)
{
    trackerfixture f;
    for (int32_t pointer = 0; pointer < 4; ++pointer)
    {
        f.tracker.Press(1.0, pointer, 0, 0.1f * float(pointer + 1), 0.5f, 0.004, 1);
    }
    ASSERT_EQ(f.tracker.GetPairs().GetCount(), 6u);
    f.tracker.Release(1.1, 1, 0, 0.2f, 0.5f, 0.0f, 0.0f, 0.004);
    const auto& pairs = f.tracker.GetPairs();
    ASSERT_EQ(pairs.GetCount(), 3u);
    for (uint64_t i = 0; i < pairs.GetCount(); ++i)
    {
        EXPECT_NE(pairs[i].first, 1);
        EXPECT_NE(pairs[i].second, 1);
        EXPECT_EQ(pairs[i].id, f.offered[pairs[i].first * 10 + pairs[i].second]);
        EXPECT_NEAR(pairs[i].start_offset_x, 0.1f * float(pairs[i].first - pairs[i].second), 1e-6);
    }
}

TEST(qzpointer_tracker, PointerNumbersOutsideTheTableAreRefused)
{
    trackerfixture f;
    for (const int32_t pointer : {8, 100, -1})
    {
        EXPECT_FALSE(f.tracker.Press(1.0, pointer, 0, 0.5f, 0.5f, 0.004, 1));
        EXPECT_FALSE(f.tracker.Move(1.0, pointer, 0, 0.5f, 0.5f, 0.0f, 0.0f, 0.004));
        EXPECT_FALSE(f.tracker.Release(1.0, pointer, 0, 0.5f, 0.5f, 0.0f, 0.0f, 0.004));
    }
    EXPECT_TRUE(f.tracker.Move(1.0, 7, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.004));
    EXPECT_EQ(f.Take(), trackerjournal{});
}
