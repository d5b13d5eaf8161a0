// Scene-model message buffers as a network peer or a playback file hands them to the scene: routed by model slot
// into three placed models, every record through its kind's state update.
#include "core/strings/qzstring_u8.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qzscene scene(nullptr);
    for (int32_t i = 0; i < 3; ++i)
    {
        scene.AddSceneModel(new qzscenemodel(&scene, qzstring_u8("m")), 0, 0, 0, 0);
    }
    scene.DispatchMessages(data, size);
    while (scene.models.count != 0)
    {
        scene.RemoveSceneModel(scene.models.data[scene.models.count - 1]);
    }
    return 0;
}
