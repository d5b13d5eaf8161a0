#pragma once
#include "core/strings/qzstring.h"
#include "extras/qz_extras_base.h"

#include <cstdint>

class qz_scenery_limbo;
class qzguiobject;

// The limbo contest: one or two pilots fly beneath the limbo bar of a course of the scenery, back and forth,
// within the course's time; each counted pass lowers the bar and is worth more. Chooses the course that fits the
// model most tightly, turns the course's racer states into messages, sounds and score lines, puts a dropped bar
// back and announces the result. Made once by the framework; the GUI root owns it. Render thread only.
class qz_contest_limbo : public qz_extras_base
{
public:
    // The texts in the order they are registered.
    enum limbo_text : int32_t
    {
        kTextTitle,
        kTextPurpose,
        kTextReady,
        kTextGetAirborne,
        kTextStarted,
        kTextRemaining,
        kTextScore,
        kTextHiscore,
        kTextNewHiscore,
        kTextNextPass,
        kTextBarDropped,
        kTextBroken,
        kTextPassBeneath,
        kTextGoBack,
        kTextGroundContact,
        kTextAirborneAgain,
        kTextPassed,
        kTextNoTorque,
        kTextSecondsAdded,
        kTextFinished,
        kTextTenSeconds,
        kTextCount
    };

    static constexpr double kBarReturnSeconds = 5.0; // of countdown after a drop

    qz_contest_limbo(); // the base window without its assist group

    // Registers the window with the framework.
    static void Install();
    static const qzstring& GetLimboText(int32_t index); // empty outside the table

    // The Extras entry: opens only with a limbo course in the scenery, pilot 1's aircraft in it and the window not
    // shown yet.
    void OnMenu() override;
    void Open() override;
    void Close() override;
    void OnChildEvent(qzguiobject* sender) override;
    void Update(int32_t pilot, double dt) override;

    void ResetDisplays(int32_t) override {}

    void Start() override;
    void ShowScore() override;
    void Reposition(int32_t& resetCounter) override;

    void OnTrainerHook() override {}

    qzstring GetHelpTopic() const override { return qzstring("limbo"); }

    // Models at the start: 1.5 radii of pilot 1's model from the bar along the course's heading, facing it.
    void PlaceAtStart();
    // The selected course loaded and reset, the countdown stopped at the course's time, panel, title and console
    // ready for the first take-off.
    void SetupRound();
    void UpdateLines(int32_t pilot);

    qz_scenery_limbo* GetCourse() const { return m_Course; }

    double GetDropTime() const { return m_DropTime; }

private:
    static qz_scenery_limbo* GetSelected();
    void ShowCyan(int32_t pilot, const qzstring& text); // console and pilot line 2

    qz_scenery_limbo* m_Course = nullptr; // the scenery's, not owned; null until set up
    double m_DropTime = 0.0;              // s of countdown when the bar dropped; 0 when no drop is pending
    int32_t m_Events[kPilots] = {};       // the course's state changes seen per pilot
    bool m_Filling = false;               // the course list is being filled: its events are not choices
};
