#pragma once
#include "extras/qz_contest_race.h"

#include <cstdint>

// The air race window: the scenery's air race courses, flown through the gates with the helpers shown and the
// follow view. Made once by the framework; render thread only.
class qz_contest_airrace : public qz_contest_race
{
public:
    // Registers the window's maker with the framework.
    static void Install();

    void Open() override;
    void Start() override;
    void SetupCourse(int32_t index) override;

    qzstring GetHelpTopic() const override { return qzstring("airrace"); }

    const qzstring& GetRaceText(int32_t index) const override;

    const qzlist<qz_scenery_race*>* GetCourses() const override;

private:
    void KeepFollowView();

    int32_t m_Selected = 0;      // index of the course list
    bool m_Follow[kPilots] = {}; // the set-up gave the pilot the follow view
};
