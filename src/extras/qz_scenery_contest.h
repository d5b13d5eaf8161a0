#pragma once
#include <cstdint>

// The common base of a scenery's contest objects (landing pads, race courses, limbo courses, balloon fields): the
// object's best result and the scores of the four racer slots. Best results travel to and from the scenery's
// hiscore table through qz_scenery_extras::Register and Unregister. Owned by the container's lists; render thread.
class qz_scenery_contest
{
public:
    static constexpr int32_t kRacerCount = 4;
    // A new result beats the best only by more than this, so that a repeat of the best time or score read back
    // from its text form does not count as a new record.
    static constexpr double kBestMargin = 1e-6;

    qz_scenery_contest(); // clears the Show Helpers flag: a new contest object starts with its helpers hidden
    qz_scenery_contest(const qz_scenery_contest&) = delete;
    qz_scenery_contest& operator=(const qz_scenery_contest&) = delete;
    virtual ~qz_scenery_contest() = default;

    virtual double GetBest() const;
    virtual void SetBest(const double* value);
    // Takes value as the best when it beats it by more than kBestMargin; false leaves the best alone.
    virtual bool TrySetBest(double value);
    // Zeroes the scores, then whatever else a new round of the contest starts from.
    virtual void Reset() = 0;

    double best = 0.0;              // zero until Register restores it
    double total[kRacerCount] = {}; // score per racer slot
    double last[kRacerCount] = {};  // last result per racer slot
    double extra = 0.0;             // cleared with the scores; the derived class's own (limbo: damage flags)

protected:
    void ClearScores();
};
