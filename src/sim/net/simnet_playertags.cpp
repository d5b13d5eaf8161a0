/*
 * Rebuilds the caller's tag vector from the network-player list: old entries go first, and a
 * player without its simulator part gets no tag, so a tag's index need not match the player's
 * index in the list.
 */
#include "sim/net/simnet_playertags.h"

#include "net/qzsysnet_player.h"
#include "sim/net/simnet_players.h"

#include <cstdint>

void simnet_ListPlayerTags(std::vector<qzsim_playertag>& out)
{
    out.clear();
    const qzlist<qzsysnet_player*>& players = simnet_GetNetworkPlayers();
    for (uint64_t i = 0; i < players.GetCount(); ++i)
    {
        const qzsysnet_player* player = players[i];
        const qzsysnet_player_simulator* simulator = player != nullptr ? player->GetSimulator() : nullptr;
        if (simulator == nullptr)
        {
            continue;
        }
        qzsim_playertag tag;
        // The chat and the radar wrap ids past the colour table; the tag follows them.
        tag.colour_index = int32_t(uint32_t(player->id) % 16u);
        tag.model_id = player->local_model_id;
        qzsim_overlays::SetTagName(tag, reinterpret_cast<const char*>(player->record.name), sizeof player->record.name);
        tag.position = simulator->position;
        tag.velocity = simulator->velocity;
        // A hidden or not yet placed player still gets its tag, only with shown false.
        tag.shown = simulator->visible != 0 && simulator->placed != 0;
        out.push_back(tag);
    }
}
