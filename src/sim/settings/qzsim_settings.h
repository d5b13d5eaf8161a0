#pragma once

class qzsettings_simulator;

namespace qzsim
{
// The current simulator settings: built on first use, reset and filled from main.mcf at start-up, saved at
// shutdown. Render thread.
qzsettings_simulator& GetSettings();

// Moves the time of day (0..1 of a day) by minutes, wrapping past midnight either way.
void StepTimeOfDay(double minutes);
} // namespace qzsim
