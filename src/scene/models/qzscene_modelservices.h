#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"

#include <cstdint>

class qzgraphics;
class qzmodel;
class qzscene_object;

class qzxglgeometry_base;

// What the model loader is asked for one load: the files the scene chose and the caller's options.
struct qzscene_modelload
{
    int32_t model_id = -1; // the scene model's ID
    qzstring geometry_path;
    qzstring definition_path;
    const qzlist<qzstring_path>* texture_folders = nullptr;
    const qzstring_path* sound_folder = nullptr;
    double size_scale = 1.0;
    double mass_scale = 1.0;
    double stall_scale = 1.0;
    uint8_t geometry_required = 0;
    uint8_t glider_sounds = 0;
    uint8_t loader_option = 0;
};

// One {visual node, geometry} pair a model's nodes want drawn.
struct qzscene_modeldrawentry
{
    static constexpr int32_t kCastsShadow = 0;
    static constexpr int32_t kNoShadow = 1;
    static constexpr int32_t kBillboard = 2;
    static constexpr int32_t kPointLight = 3; // any other kind draws like kCastsShadow

    qzgraphics* node = nullptr;
    qzxglgeometry_base* geometry = nullptr; // null for billboards and lights
    int32_t kind = kCastsShadow;
    void* value = nullptr;                  // a billboard's texture
    qzscene_object** object_slot = nullptr; // where the scene stores the object it makes, when set
};

// The model loader and the visual-node set-up as the scene reaches them: the program installs qzscene_modelloader
// before it loads models; tests install fakes. Without one, no model loads (logged) and a model gets no draw
// entries. Render thread, between frames.
class qzscene_modelservices
{
public:
    virtual ~qzscene_modelservices() = default;

    // The installed implementation, or null; not owned. Installing replaces the previous one.
    static const qzscene_modelservices* Get();
    static void Set(const qzscene_modelservices* services);

    // Loads the files into the empty model; false when the load failed (the loader has logged why).
    virtual bool LoadModel(qzmodel& model, const qzscene_modelload& load) const = 0;
    // Completes a loaded model: dependents, composites, scaling, bounds, initial snapshots.
    virtual void FinishLoading(qzmodel& model, uint8_t loaderOption) const = 0;
    // Sets up every visual node for drawing (shaders and callbacks from the model's folder) and appends the
    // {node, geometry} pairs the nodes register, in node order.
    virtual void SetUpDraw(qzmodel& model, qzlist<qzscene_modeldrawentry>& entries) const = 0;
};
