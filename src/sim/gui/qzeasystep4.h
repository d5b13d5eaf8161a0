#pragma once
#include "sim/gui/qzguieasystep.h"

class qzguilistbox;
class qzguitable;
class qzguivaluebar;
class qzguiwhitebox;

// Step 4 of the wizard: the transmitter mode, chosen apart for airplanes and helicopters. Eight display bars
// around the two sticks (airplane bars inside, helicopter bars outside) name the function each mode puts on a
// stick axis and show its live output, so the user sees the choice work before moving on. A choice is written to
// the live controller at once. Owned by the wizard's content frame; render thread only.
class qzeasystep4 : public qzguieasystep
{
public:
    static constexpr int32_t kModes = 8;     // "Mode 1" .. "Mode 4 INV"; the custom mode 0 has no entry
    static constexpr int32_t kPositions = 4; // 0 left up, 1 left right, 2 right up, 3 right right

    explicit qzeasystep4(qzeasycalibration* wizard);

    std::string_view GetTypeName() const override { return "qzeasystep4"; }

    void Open() override;
    // None (the tick): live channels and bars. A mode list: that mode for its model kind.
    void OnChildEvent(qzguiobject* sender) override;
    void OnNext() override;

    // Names each bar after the function the current mode of its kind puts on its position.
    void LabelStickBars();

    // The controller's current airplane (kind 1) or helicopter (kind 2) mode; 0 without a controller.
    int32_t CurrentMode(int32_t kind) const;

    qzguilistbox* GetAirplaneModes() const { return m_AirplaneModes; }

    qzguilistbox* GetHeliModes() const { return m_HeliModes; }

    qzguivaluebar* GetAirplaneBar(int32_t position) const { return m_AirplaneBars[position]; }

    qzguivaluebar* GetHeliBar(int32_t position) const { return m_HeliBars[position]; }

private:
    qzguilistbox* m_AirplaneModes = nullptr; // in the mode table
    qzguilistbox* m_HeliModes = nullptr;
    qzguivaluebar* m_AirplaneBars[kPositions] = {}; // each in a white frame outside its stick frame
    qzguivaluebar* m_HeliBars[kPositions] = {};     // each in a blue frame outside the airplane frame
};
