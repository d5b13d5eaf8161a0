#pragma once
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzguieasystep.h"

// Step 2 of the wizard, the centres: the user centres every control and Next stores each axis's resting
// reading as its centre; a control resting at an end of its range (a throttle, a switch) gets the midpoint
// instead. Owned by the wizard's content frame; render thread only.
class qzeasystep2 : public qzguieasystep
{
public:
    static constexpr int32_t kEndZone = 128; // raw units: a resting reading this near an end is at that end

    explicit qzeasystep2(qzeasycalibration* wizard);

    std::string_view GetTypeName() const override { return "qzeasystep2"; }

    void Open() override;
    // The timer: the calibrated readings on the bars.
    void OnChildEvent(qzguiobject* sender) override;
    // Stores the centres, then the next step.
    void OnNext() override;

    // The centre for an axis resting at raw.
    static int32_t CenterFor(const qzcontroller_rc::calibration& c, int32_t raw);
};
