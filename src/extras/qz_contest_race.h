#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstring.h"
#include "extras/qz_extras_base.h"

#include <cstdint>

class qz_scenery_race;

// What the air race and the pylon race share: the race step of each pilot (gates passed, missed and skipped, the
// clock, the finish, the best time), penalties served by taking the throttle away, and crashed models put back
// into the air where they crashed. The two windows differ in their course list, texts, set-up and start. Made
// once by the framework; render thread only.
class qz_contest_race : public qz_extras_base
{
public:
    static constexpr int32_t kTextCount = 20;

    qz_contest_race(); // the base window without its assist group: a race steers only through the throttle hold

    // Indices of the race texts, in the order both tables register them.
    enum race_text : int32_t
    {
        kTextTitle,
        kTextPurpose,
        kTextReady,
        kTextFlyStart,
        kTextTimingStarted,
        kTextTime,
        kTextPassed,
        kTextMissed,
        kTextPenalty,
        kTextFinished,
        kTextFlightTime,
        kTextTotalPenalties,
        kTextTotalTime,
        kTextBestTime,
        kTextLapsToGo,
        kTextPressSpace,
        kTextStartLine,
        kTextNewBest,
        kTextMakeTurn,
        kTextDamaged,
    };

    static const qzvector4f kCyan;

    // The Extras entry: opens only with a course of the race's kind in the scenery, pilot 1's aircraft in it and
    // the window not shown yet.
    void OnMenu() override;
    // The frame's race step for one pilot.
    void Update(int32_t pilot, double dt) override;

    // Contests show nothing when a model is broken: the race handles it.
    void ResetDisplays(int32_t) override {}

    // Space or a crash restart: before the race (or after it) the race starts again, during it broken models go
    // back into the air where they crashed, paying half a miss.
    void Reposition(int32_t& resetCounter) override;
    void Close() override;
    void OnChildEvent(qzguiobject* sender) override;

    // Sets the course at index of the race's list up for a new race (none past the list).
    virtual void SetupCourse(int32_t index) = 0;

    // Race time, laps to go and the penalty being served with the throttle taken away; nothing once finished.
    void UpdatePilotLines(int32_t pilot);
    // A pending penalty becomes penalty time; none sounds a clean passage.
    void ApplyPenalty(int32_t pilot);
    // The pilot's finish: flight time, winner, best time.
    void FinishPilot(int32_t pilot);

    qz_scenery_race* GetCourse() const { return m_Course; }

    int32_t GetFirstFinisher() const { return m_FirstFinisher; }

    bool IsFinished(int32_t pilot) const { return pilot >= 0 && pilot < kPilots && m_Finished[pilot]; }

    bool IsTiming(int32_t pilot) const { return pilot >= 0 && pilot < kPilots && m_Timing[pilot]; }

    // The race's text at index (empty outside the table).
    virtual const qzstring& GetRaceText(int32_t index) const = 0;

    // The scenery's courses of this race's kind; null without a scenery.
    virtual const qzlist<qz_scenery_race*>* GetCourses() const = 0;

    // The times of the race texts: "mm:ss.cc".
    static qzstring FormatRaceTime(double seconds);

protected:
    // Clock stopped and cleared, nobody finished or timing.
    void ResetRace();
    // The window's title: the race's name and pilot 1's model, or "(Two Players)".
    void SetRaceTitle();
    // The course the list's index names (null past the list) becomes the selected one of the scenery.
    qz_scenery_race* SelectCourse(int32_t index);
    // The first two steps of both opens: the base open, the course list filled, the first course selected.
    void OpenCourseList();
    // Pilots 0 and 1 while they fly.
    static int32_t ActivePilots();

    qz_scenery_race* m_Course = nullptr; // the scenery's, not owned; null until set up
    int32_t m_FirstFinisher = -1;

private:
    void ShowPilotMessage(int32_t pilot, const qzstring& text, const qzvector4f& colour);
    void RepositionPilot(int32_t pilot);

    bool m_Timing[kPilots] = {};
    bool m_Finished[kPilots] = {};
    bool m_DamageShown[kPilots] = {};
};
