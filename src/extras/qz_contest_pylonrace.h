#pragma once
#include "extras/qz_contest_race.h"

#include <cstdint>

// The F5D pylon race window: the scenery's pylon courses, flown round the pylons against the clock with the
// course's best time shown from the start. Made once by the framework; render thread only.
class qz_contest_pylonrace : public qz_contest_race
{
public:
    // Registers the window's maker with the framework.
    static void Install();

    void Open() override;
    void Start() override;
    void SetupCourse(int32_t index) override;

    qzstring GetHelpTopic() const override { return qzstring("pylonrace"); }

    const qzstring& GetRaceText(int32_t index) const override { return GetPylonText(index); }

    const qzlist<qz_scenery_race*>* GetCourses() const override;

    // The pylon race's texts, which both races show when a model is damaged or repositioned.
    static const qzstring& GetPylonText(int32_t index);
    static const qzstring& GetSkippingText();
    static const qzstring& GetRepositionText();

private:
    int32_t m_Selected = 0; // index of the course list
};
