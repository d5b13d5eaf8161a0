#pragma once
#include "sim/qzsim_quality.h"

#include <cstdint>

class qzsettings_sim;
class qzsettings_simulator;
class qzsim_startuphost;

// The simulator's start-up and shutdown in their fixed order, through the host. Render thread, while no frame
// runs; a second start-up in the same process starts clean because the host replaces what exists.
namespace qzsim
{
// The aids' records: scene-model IDs in the order rope, winch, large winch, pulley, launcher; -1 when absent.
struct helpermodels
{
    static constexpr int32_t kCount = 5;
    int32_t ids[kCount] = {-1, -1, -1, -1, -1};
};

struct startupresult
{
    qzsim_quality quality;
    helpermodels helpers;
    int32_t player_count = 1;
};

// shell and simulator: copies taken under the settings mutex. vrHolder: the front end's, null without VR.
startupresult Startup(qzsim_startuphost& host, const qzsettings_sim& shell, const qzsettings_simulator& simulator,
                      void* vrHolder);

// Asks for the shadows to be set up again with the values in use: the next frame does it for the current scene,
// unless a start-up, which sets them up for its new scene anyway, comes first. Any thread.
void RequestShadowInit();
// True once for each request, which it clears (the frame and the start-up take it). Render thread.
bool TakeShadowInitRequest();

// Forgets the shadow set-up of earlier start-ups (tests).
void ResetShadowSetup();

void Shutdown(qzsim_startuphost& host);
} // namespace qzsim
