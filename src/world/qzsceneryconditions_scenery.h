#pragma once
#include "core/memory/qzlist.h"
#include "world/qzsceneryconditions.h"

// What the last scenery read brought: its default conditions, its condition presets and its default time of
// day. One process-wide instance, rewritten by the scenery reader while no physics step runs; read by the
// simulator and its windows on the render thread. No lock.
class qzsceneryconditions_scenery
{
public:
    static qzsceneryconditions_scenery& Get();

    qzsceneryconditions conditions;
    qzlist<qzsceneryconditions> presets; // clear, fine, cloudy, rainy
    double time_of_day = 0.4;            // fraction of the day
};
