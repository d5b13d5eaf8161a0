#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class qz_scenery_gate;
class qz_scenery_race;

// One racer's progress along a course's lap list: which gate is next, which turn point is still to be reached
// (the marked gate, whose plane shows), the gates reached, laps done and penalties. Each step of the racer's model
// is tested against the gates ahead. Owned by its course, one per racer slot; render thread, inside the frame step.
class qz_scenery_racetracker
{
public:
    // A position in the course's lap list; it points at no gate once its index is not below the list's count.
    struct cursor
    {
        const qzlist<qz_scenery_gate*>* list = nullptr;
        uint64_t index = 0;

        qz_scenery_gate* Get() const { return list != nullptr && index < list->count ? (*list)[index] : nullptr; }
    };

    // Step results.
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kTurnReached = 1;
    static constexpr int32_t kPassed = 2;
    static constexpr int32_t kMissed = 3;

    explicit qz_scenery_racetracker(const qz_scenery_race* course = nullptr)
        : m_Course(course)
    {
    }

    void SetCourse(const qz_scenery_race* course) { m_Course = course; }

    // Back to the start: next and marked gate the lap list's first, nothing reached, no penalty, not started, the
    // previous position the course's start.
    void Reset();
    // Tests the step from the previous position to position (m, world) against the gates ahead: 0 nothing, 1 the
    // marked turn point reached, 2 a gate passed, 3 a gate missed. rotation is body to world (columns the
    // model's nose, left wing and up axes). next receives the lap-list index of the gate now to be flown after a
    // pass or miss, else -1. Before the first pass only the first gate counts; a course without gates or laps
    // never reports progress. Also shows the helper arrows and planes ahead while one pilot flies.
    int32_t Step(const qzvector3d& position, const qzmatrix3d& rotation, int32_t& next);

    // The race window's hands on the progress: the pending penalty served (cleared), a penalty earned outside
    // the gates (a crash: it becomes the pending penalty and counts to the total), and a gate left out because
    // the racer crashed at it (next gate and gates reached move on by one, without a miss penalty).
    void ClearLastPenalty() { m_LastPenalty = 0.0; }

    void AddPenalty(double penalty);
    void SkipGate();

    const cursor& GetLastGate() const { return m_LastGate; }

    const cursor& GetNextGate() const { return m_NextGate; }

    const cursor& GetMarkedGate() const { return m_MarkedGate; }

    int32_t GetGatesReached() const { return m_GatesReached; }

    double GetLastPenalty() const { return m_LastPenalty; }

    int32_t GetLapsDone() const { return m_LapsDone; }

    double GetTotalPenalty() const { return m_TotalPenalty; }

    bool IsStarted() const { return m_Started; }

private:
    // The gates of the next gate, the one after it and the marked gate show their helpers; all others hide them.
    void ShowHelpers() const;

    const qz_scenery_race* m_Course = nullptr; // not owned
    cursor m_LastGate;                         // the gate last passed or missed
    cursor m_NextGate;
    cursor m_MarkedGate;
    cursor m_End;               // kept past the lap list's end
    int32_t m_GatesReached = 0; // highest 1-based lap-list position reached
    double m_LastPenalty = 0.0; // s
    int32_t m_LapsDone = 0;
    qzvector3d m_PreviousPosition; // m
    double m_TotalPenalty = 0.0;   // s
    bool m_Started = false;        // set by the first gate passed
};
