#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qztype.h"
#include "world/plant.h"

class qzstring_path;

// The object of a scenery's plant-list file ("plants.tpl"): every plant, in file order. Lives only while the
// scenery's plants are set up.
class plant_list
{
public:
    QZ_DECLARE_TYPE(plant_list, void, "plant_list");

    // Loads a plant-list file in any property-file form over the list. False when it cannot be read (logged).
    static bool Load(plant_list& list, const qzstring_path& path);

    qzlist<plant> plants;
};
