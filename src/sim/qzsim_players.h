#pragma once
#include "core/memory/qzfunction.h"

#include <cstdint>

class qzsim_followedmodel;
class qzsimplayer;
class qzstring;

// The two pilot slots, which of them fly, and the small questions other parts ask about them. The scene is
// reached through a lookup that the simulator installs; without one no pilot has an aircraft in the scene.
// Render thread only.
namespace qzsim
{
using scenemodel_lookup = qzfunction<qzsim_followedmodel*(int32_t id)>;

struct active_players
{
    qzsimplayer* players[2] = {nullptr, nullptr};
    int32_t count = 0;
};

struct active_player_slots
{
    uint64_t count = 0;
    int32_t slots[2] = {0, 0};
};

qzsimplayer* GetPlayer(int32_t slot);              // null for any slot but 0 and 1
void SetPlayer(int32_t slot, qzsimplayer* player); // not owned; other slots ignored
int32_t GetActivePlayerCount();                    // 1, or 2 while the second pilot flies
void SetActivePlayerCount(int32_t count);          // clamped to 1..2

void SetSceneModelLookup(scenemodel_lookup lookup);
qzsim_followedmodel* FindSceneModel(int32_t id); // null for a negative id or without a lookup

// The flying pilots whose aircraft is in the scene, in slot order.
active_players GetActivePlayers();
active_player_slots GetActivePlayerSlots();
// Whether the slot's aircraft uses the control function of that whole name.
bool ModelUsesControlFunction(uint32_t slot, const qzstring& name);
// A scenery is loaded and it has a photo sphere.
bool IsPhotoScenery();
} // namespace qzsim
