#pragma once
#include "extras/qz_contest_landing.h"

#include <cstdint>

class qzguiobject;
class qzlocalizedtext;

// The spot landing contest: one or two pilots land five times on the marker line of a spot-landing pad of the
// scenery, chosen in the window's list when the scenery has several. Made once by the framework; the GUI root
// owns it. Render thread only.
class qz_contest_spotlanding : public qz_contest_landing
{
public:
    qz_contest_spotlanding(); // the spot landing texts; no assist sliders, no Show Helpers row

    // Registers the spot landing and autorotation windows with the framework.
    static void Install();

    // The Extras entry: opens the window when the scenery has a pad of its kind, pilot 1 flies a model and the
    // window is not shown yet; nothing otherwise.
    void OnMenu() override;
    void Open() override;
    void Close() override;
    void OnChildEvent(qzguiobject* sender) override;
    void Start() override;
    // Sounds stopped, pad reset, countdown stopped, score panel, title and console ready for the first take-off.
    void SetupRound();

protected:
    qz_contest_spotlanding(const qzlocalizedtext* const* table, int32_t count);

    int32_t GetPadListKind() const override;
    // Hides the window's current pad and starts on the list's entry (nothing for no entry).
    void ChoosePad(int32_t index);
    // The framework's open, a start on the pad selected before, then the pad list filled with the pads of the
    // window's kind, the first of which becomes the selected pad.
    void OpenWithPadList();

private:
    void HideFrameworkRows();
};
