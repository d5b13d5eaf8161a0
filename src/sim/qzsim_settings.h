#pragma once

class qzsettings_simulator;

namespace qzsim
{
// The current simulator settings: built on first use, reset and filled from main.mcf at start-up, saved at
// shutdown. Render thread.
qzsettings_simulator& GetSettings();
} // namespace qzsim
