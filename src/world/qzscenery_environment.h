#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qz_time_utc.h"
#include "world/qzscenery_scene.h"

#include <cstdint>

class plant_list;
class qzcollision;

// Helpers of the scenery loader's environment steps (sky, plants, movable objects). Loading thread.

// The date and hour for which the sky is placed: 7 September 2011, hour = time of day × 23.999, kept within
// 0 … 23.999999999 (a time of day that is not a number gives hour 0).
qz_time_utc qzscenery_GetSunTime(double timeOfDay);

// How many steps of every run of ten plants are dropped for a tree quality: 7, 5, 3, 0 for 0 … 3; any other
// quality drops 7.
int32_t qzscenery_GetPlantThinning(int32_t treeQuality);

// The plants the tree renderer gets, in file order: each plant's kind is looked up in the scene's tree renderer
// (a known kind draws one number of the global generator for its variation; an unknown one gets variation 0 and
// draws none), then the thinning keeps the plants whose step in the run of ten is at least the quality's drop.
qzlist<qzscenery_plantinstance> qzscenery_MakePlantInstances(const plant_list& plants, int32_t treeQuality,
                                                             qzscenery_scene& scene);

// Where a movable object placed below -1000 m stands: the highest ground under (x, y) found from 20 km above
// (0 where there is none), raised to the scenery's water level (single precision) where that lies higher; 0
// without a collision world.
double qzscenery_GetMovableObjectHeight(const qzcollision* world, double x, double y);
