#pragma once
#include "sim/gui/qzguieasystep.h"

class qzguitab;

// Step 0 of the wizard: the user picks the device's layout (RC transmitter, joystick, gamepad) from three
// pictures; the choice applies that layout's default functions and decides which steps follow. Its bars show the
// raw channels, since nothing is calibrated yet. Owned by the wizard's content frame; render thread only.
class qzeasystep_typeselect : public qzguieasystep
{
public:
    static constexpr int32_t kChoices = 3;

    explicit qzeasystep_typeselect(qzeasycalibration* wizard);

    std::string_view GetTypeName() const override { return "qzeasystep_typeselect"; }

    void Open() override;
    // A tab: that layout is chosen. None (the timer): the raw readings on the bars.
    void OnChildEvent(qzguiobject* sender) override;
    // Builds the sequence the chosen layout needs and moves on to its first calibration step.
    void OnNext() override;

    qzguitab* GetChoice(int32_t layout) const { return m_Choices[layout]; }

    // A raw channel reading on the bar's -1..1 scale: the device kind's nominal range (0..2 for the USB
    // interfaces, -1..1 otherwise) mapped onto it; buttons read -1 released and 1 pressed on every kind.
    static float BarValue(int32_t raw, int32_t deviceKind, bool button);

private:
    qzguitab* m_Choices[kChoices] = {}; // in the choice row of the right side
};
