#pragma once
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzguieasystep.h"

// Step 1 of the wizard, the limits: while the user moves every control to its ends the step records each
// channel's raw extremes and tints the axes not yet moved red. Next gives channels that never moved the
// standard range and asks through the uncalibrated-channels warning whether that is meant: Accept keeps it,
// Correct lets the user move them again. Owned by the wizard's content frame; render thread only.
class qzeasystep1 : public qzguieasystep
{
public:
    static constexpr int32_t kEmptyMin = 1073741824; // an empty range: the first sample sets both ends
    static constexpr int32_t kEmptyMax = -1073741824;
    static constexpr int32_t kMovedSpan = 1024; // raw span beyond which a channel counts as moved

    explicit qzeasystep1(qzeasycalibration* wizard);

    std::string_view GetTypeName() const override { return "qzeasystep1"; }

    // Starts an empty calibration of the controller.
    void Open() override;
    // The timer: widens each channel's range to the current reading.
    void OnChildEvent(qzguiobject* sender) override;
    // Standard range for the unmoved channels, then the warning, or straight on when every channel moved.
    void OnNext() override;
    // The warning's Accept (or Next with every channel moved): calibrated, on to the next step.
    void OnOK() override;
    // The warning's Correct: the channels given the standard range are recorded afresh.
    void OnCancel() override;

    // Widens a channel's recorded range to raw; a span above kMovedSpan clears the unmoved mark.
    static void Record(qzcontroller_rc::calibration& c, int32_t raw);
};
