#pragma once
#include <cstdint>

class qzsimplayer;

// What the transmitter window and the stick mover show of a pilot's autopilot: while the pilot's block is enabled
// and attached, set A holds the commands it applied and set B the pilot's own values, for the channel of each
// displayed axis' function. The program installs it as the transmitter window's trainer source. Render thread.
class qz_autopilot_trainersource
{
public:
    // The four axes of a model kind (1 airplane, 2 helicopter) in a display mode. A function the block does not
    // blend shows the controller's value in both sets, and an axis without a function shows 0. False, with both
    // sets 0, while the block is off.
    static bool ReadSets(const qzsimplayer& player, int32_t kind, int32_t mode, double a[4], double b[4]);
    static void Install();
};
