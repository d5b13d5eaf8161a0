/*
 * Checks the rules for best and running scores that contests inherit: when a new result replaces
 * the best, and what a reset clears. Both run on a bare derived class whose Reset does nothing but
 * clear the scores.
 */
#include "extras/qz_scenery_contest.h"
#include "extras/qz_scenery_extras.h"

#include <gtest/gtest.h>

namespace qz_scenery_contest_testing
{
// The base's own behaviour, in the smallest derived object.
class plain_contest : public qz_scenery_contest
{
public:
    void Reset() override { ClearScores(); }
};
} // namespace qz_scenery_contest_testing

TEST(qz_scenery_contest, TrySetBestTakesOnlyAResultThatBeatsTheBestByMoreThanOneMillionth)
{
    struct step
    {
        double offered;
        bool taken;
    };

    // clang-format off
    const step steps[] = {
        {42.0 + 1e-7, false},
        {42.0,        false},
        {41.0,        false},
        {42.0 + 1e-5, true},
    };
    // clang-format on
    for (const step& s : steps)
    {
        SCOPED_TRACE(s.offered);
        // A new contest for each row keeps a result that was taken from raising the bar for the
        // next.
        qz_scenery_contest_testing::plain_contest contest;
        const double stored = 42.0;
        contest.SetBest(&stored);
        EXPECT_EQ(contest.TrySetBest(s.offered), s.taken);
        EXPECT_EQ(contest.GetBest(), s.taken ? s.offered : 42.0);
    }
}

TEST(qz_scenery_contest, ANewObjectHidesTheHelpersAndResetKeepsTheBest)
{
    // Set to true by hand, so that the false below can come only from constructing the contest.
    qz_scenery_extras::show_helpers = true;
    qz_scenery_contest_testing::plain_contest contest;
    EXPECT_FALSE(qz_scenery_extras::show_helpers);

    contest.best = 7.0;
    contest.total[3] = 1.0;
    contest.last[0] = 2.0;
    contest.extra = 3.0;
    contest.Reset();
    EXPECT_EQ(contest.best, 7.0);
    EXPECT_EQ(contest.total[3], 0.0);
    EXPECT_EQ(contest.last[0], 0.0);
    EXPECT_EQ(contest.extra, 0.0);
}
