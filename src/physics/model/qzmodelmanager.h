#pragma once
#include <cstdint>

class qzmodel;
class qzstring;

// The model loader: reads a model's geometry, definition and information files into a fresh model, whose
// FinishLoading then completes it. Log lines under "qzmodelmanager". The scene's model-loading thread.
class qzmodelmanager
{
public:
    // False when the geometry path is empty, the definition file is missing, empty or unreadable (damaged), the
    // information file is present but unreadable, a required geometry is missing or holds no geometry, or visual
    // nodes share a geometry; the caller then destroys the model.
    // textureContext goes to the geometry loader unchanged.
    static bool LoadModel(qzmodel& model, int32_t modelID, const qzstring& geometryPath, const qzstring& definitionPath,
                          const void* textureContext, double sizeScale, double massScale, double stallScale,
                          bool geometryRequired, bool gliderSounds, const qzstring& soundFolder, bool verbose);
};
