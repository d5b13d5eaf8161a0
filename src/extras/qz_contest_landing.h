#pragma once
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstring.h"
#include "extras/qz_extras_base.h"

#include <cstdint>

class qz_scenery_landingpad;
class qzlocalizedtext;

// What the spot landing and the autorotation windows share: the per-pilot landing states 0 to 7 and their entry
// actions, the attempts and the time per attempt, the damage penalty, the score lines and the end of the round with
// its winner and hiscore. Each pilot flies five scored attempts on the window's pad. GUI root owns the windows;
// render thread only.
class qz_contest_landing : public qz_extras_base
{
public:
    // Landing states of a pilot.
    static constexpr int32_t kOnGround = 0; // before the round's first take-off
    static constexpr int32_t kAirborne = 1;
    static constexpr int32_t kArmed = 2; // autorotation pad: high enough, waiting for the switch
    static constexpr int32_t kApproach = 3;
    static constexpr int32_t kSwitchReleased = 4;
    static constexpr int32_t kLeftArmedZone = 5;
    static constexpr int32_t kLanded = 6;
    static constexpr int32_t kDamaged = 7;

    // Positions in a window's text table; the autorotation table ends at kTextStateFailed.
    enum text_index : int32_t
    {
        kTextTitle,
        kTextGoal,
        kTextStarted,
        kTextClimb,
        kTextYouHave,
        kTextLand,
        kTextActualScore,
        kTextLandAgain,
        kTextLastScore,
        kTextNewHiscore,
        kTextHiscore,
        kTextTotalScore,
        kTextFinished,
        kTextClimbAgain,
        kTextStateArmed,  // spot landing: the damage text; autorotation: "Switch to Autorotation!"
        kTextStateFailed, // spot landing: the ten-second text; autorotation: "Fail! Not on Autorotation!"
    };

    static const qzvector4f kCyan, kWarningYellow, kHiscoreYellow;

    void Update(int32_t pilot, double dt) override;

    void ResetDisplays(int32_t) override {}

    void ShowScore() override; // the end of the round
    void Reposition(int32_t& resetCounter) override;
    // "spot_landing", "spot_landing_onesided", "spot_landing_circular" or "spot_landing_autorot" by the pad's
    // landing mode; empty for any other mode and without a pad.
    qzstring GetHelpTopic() const override;

    virtual void ShowTimeRemaining(int32_t pilot);
    virtual void CheckDamage(int32_t pilot);
    // Total and last score on pilot lines 1 and 2; with message, the last score on the console as well.
    void ShowPilotScores(double last, double total, int32_t pilot, bool message);

    // The window's pad while it is still one of the loaded scenery's; null otherwise.
    qz_scenery_landingpad* GetPad() const;
    // The text at that position of the window's table; empty past its end.
    const qzstring& GetText(int32_t index) const;

protected:
    qz_contest_landing(const qzlocalizedtext* const* table, int32_t count);

    // The scenery's pads of the window's kind, and the one selected for the next start.
    virtual int32_t GetPadListKind() const = 0;
    qz_scenery_landingpad* GetSelectedPad() const;
    void SelectPad(qz_scenery_landingpad* pad);
    // The pad's heading in degrees from its direction, as the models are turned at the start.
    static double PadHeading(const qz_scenery_landingpad& pad);

    void SetTextTable(const qzlocalizedtext* const* table, int32_t count);

    qz_scenery_landingpad* m_Pad = nullptr; // not owned: the loaded scenery's
    bool m_Filling = false;                 // the pad list is being filled: its change events start nothing

private:
    void EnterState(qz_scenery_landingpad& pad, int32_t pilot, int32_t state);
    void ShowAttemptsLeft(const qz_scenery_landingpad& pad, int32_t pilot);

    const qzlocalizedtext* const* m_Table = nullptr; // static texts
    int32_t m_TableCount = 0;
};
