#pragma once
#include "world/qzwindfield_helperhost.h"

#include <cstdint>

// The wind fields' thermal helper model as a launch aid or helper object of the simulator's scene: loaded into
// the first physics group through the installed aircraft host, found and removed again by its scene-model id.
// Installed by the front end before the first scenery load. Render thread, as the scenery loads.
class qzsim_windhelperhost : public qzwindfield_helperhost
{
public:
    int32_t LoadHelperObject(const char* name, const char* modelName, const char* folder, const char* extra,
                             const char* soundFolder) override;
    bool HasSceneModel(int32_t id) override;
    void RemoveSceneModel(int32_t id) override; // an id no model has any longer is left alone
};
