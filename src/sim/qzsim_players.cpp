/*
 * Keeps the two pilot slots, the number of them that fly and the lookup into the scene as plain
 * globals without a lock. The queries for active pilots walk the slots below the active count and
 * keep those whose aircraft id resolves through the lookup, so a slot that is set can still be
 * left out. The control function test reads its slot directly and pays no heed to the active
 * count.
 */
#include "sim/qzsim_players.h"

#include "core/strings/qzstring.h"
#include "physics/model/qzmodel.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsimplayer.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <algorithm>

namespace
{
qzsimplayer* s_Players[2] = {nullptr, nullptr};
int32_t s_ActiveCount = 1;
qzsim::scenemodel_lookup s_Lookup;

bool HasAircraftInScene(const qzsimplayer* player)
{
    return player != nullptr && player->GetAircraftId() >= 0 && qzsim::FindSceneModel(player->GetAircraftId());
}
} // namespace

namespace qzsim
{
qzsimplayer* GetPlayer(int32_t slot)
{
    return slot == 0 || slot == 1 ? s_Players[slot] : nullptr;
}

void SetPlayer(int32_t slot, qzsimplayer* player)
{
    if (slot == 0 || slot == 1)
    {
        s_Players[slot] = player;
    }
}

int32_t GetActivePlayerCount()
{
    return s_ActiveCount;
}

void SetActivePlayerCount(int32_t count)
{
    s_ActiveCount = std::clamp(count, 1, 2);
}

void SetSceneModelLookup(scenemodel_lookup lookup)
{
    s_Lookup = std::move(lookup);
}

qzsim_followedmodel* FindSceneModel(int32_t id)
{
    if (id < 0 || !s_Lookup)
    {
        return nullptr;
    }
    return s_Lookup(id);
}

active_players GetActivePlayers()
{
    active_players result;
    for (int32_t slot = 0; slot < s_ActiveCount && result.count < 2; ++slot)
    {
        if (HasAircraftInScene(s_Players[slot]))
        {
            // Results are packed: with no aircraft in slot 0 and one in slot 1, players[0] holds
            // the pilot of slot 1 and count is 1. An index into the result is therefore no slot
            // number.
            result.players[result.count++] = s_Players[slot];
        }
    }
    return result;
}

active_player_slots GetActivePlayerSlots()
{
    active_player_slots result;
    for (int32_t slot = 0; slot < s_ActiveCount && result.count < 2; ++slot)
    {
        if (HasAircraftInScene(s_Players[slot]))
        {
            result.slots[result.count++] = slot;
        }
    }
    return result;
}

bool ModelUsesControlFunction(uint32_t slot, const qzstring& name)
{
    // An empty name must stop here, because the padding below reads its first and last character.
    if (slot >= 2 || name.GetLength() == 0 || s_Players[slot] == nullptr)
    {
        return false;
    }
    qzsim_followedmodel* aircraft = s_Players[slot]->GetAircraft();
    qzmodel* model = aircraft != nullptr ? aircraft->GetModel() : nullptr;
    if (model == nullptr)
    {
        return false;
    }
    // The used names stand between single spaces, so padding the name matches whole names only.
    qzstring padded = name;
    // A space already there is not doubled, as two in a row would match nothing: "gear" and "
    // gear" both become " gear ".
    if (padded[0] != u' ')
    {
        padded = qzstring(" ").Concat(padded);
    }
    if (padded[padded.GetLength() - 1] != u' ')
    {
        padded = padded.ConcatChar(u' ');
    }
    return model->GetInformation().m_UsedInputChannels.Find(padded) >= 0;
}

bool IsPhotoScenery()
{
    const qzscenery* scenery = GetScenery();
    return scenery != nullptr && scenery->photo_spheres.GetCount() > 0;
}
} // namespace qzsim
