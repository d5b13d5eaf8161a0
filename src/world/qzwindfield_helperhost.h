#pragma once
#include <cstdint>

// How the wind fields put the thermal helper model into the scene and take it out again: the simulator
// implements it over its scene (apps/ installs it), tests with a fake. Scenery-loading thread only.
class qzwindfield_helperhost
{
public:
    virtual ~qzwindfield_helperhost() = default;

    // Loads the model from folder + name into the scene; its scene-model id, or −1 when it could not be loaded.
    virtual int32_t LoadHelperObject(const char* name, const char* modelName, const char* folder, const char* extra,
                                     const char* soundFolder) = 0;
    virtual bool HasSceneModel(int32_t id) = 0;
    virtual void RemoveSceneModel(int32_t id) = 0;
};
