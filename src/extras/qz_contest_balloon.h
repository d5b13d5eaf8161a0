#pragma once
#include "core/strings/qzstring.h"
#include "extras/qz_extras_base.h"

#include <cstdint>

class qz_scenery_balloonfield;
class qzguiobject;
class qzguitext;

// The balloon pop contest: one or two pilots burst as many balloons of a balloon field of the scenery as they can
// within the field's time. Calms the wind, starts the countdown at the first take-off, shows score, balloons left
// and time, books the damage penalty and announces the result; a slider sets how strongly the balloons float.
// Made once by the framework; the GUI root owns it. Render thread only.
class qz_contest_balloon : public qz_extras_base
{
public:
    // The texts in the order they are registered.
    enum balloon_text : int32_t
    {
        kTextTitle,
        kTextPurpose,
        kTextReady,
        kTextGetAirborne,
        kTextStarted,
        kTextRemaining,
        kTextBalloonsLeft,
        kTextScore,
        kTextPenalty,
        kTextTenSeconds,
        kTextFinished,
        kTextDamaged,
        kTextPressSpace,
        kTextAirborneToStart,
        kTextSecondsAdded,
        kTextBuoyNone,
        kTextBuoyMax,
        kTextBuoySet,
        kTextCount
    };

    static constexpr double kBuoyancyDefault = 1.0; // the balloons carry their weight

    // The base window without its assist group and Show Helpers row; the buoyancy slider in its place.
    qz_contest_balloon();

    // Registers the window with the framework.
    static void Install();
    static const qzstring& GetBalloonText(int32_t index); // empty outside the table

    // The Extras entry: opens only with a balloon field in the scenery, pilot 1's aircraft in it and the window not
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

    qzstring GetHelpTopic() const override { return qzstring("balloonpop"); }

    // The selected field reset with the slider's buoyancy, the countdown stopped at the field's time, panel, title
    // and console ready for the first take-off.
    void SetupRound();
    void UpdateLines(int32_t pilot);
    void CheckDamage(int32_t pilot);

    qz_scenery_balloonfield* GetField() const { return m_Field; }

    slider* GetBuoyancySlider() const { return m_Buoyancy; }

    qzguitext* GetBuoyancyLabel() const { return m_BuoyancyLabel; }

private:
    static qz_scenery_balloonfield* GetSelected();
    void PlaceAtStart(const qz_scenery_balloonfield& field);

    qz_scenery_balloonfield* m_Field = nullptr; // the scenery's, not owned; null until set up
    slider* m_Buoyancy = nullptr;               // child of the options row
    qzguitext* m_BuoyancyLabel = nullptr;
    bool m_Damaged[kPilots] = {};
    bool m_Filling = false; // the field list is being filled: its events are not choices
};
