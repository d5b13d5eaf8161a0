/*
 * Manages a placed model's record from taking its ID to giving it back, and keeps the published
 * state, the loaded model and the scene in step. SetPose and SetVelocity write the state first,
 * then the model, and finish with SendState, which gathers the components' records in the message
 * pump and passes them to the scene. SetVisible reaches the scene's objects and lights through the
 * lists kept here, and CreateCubeMap prepares the reflection map for its first use.
 */
#include "scene/models/qzscenemodel.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/threads/qzsystimer.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "scene/models/qzscenemodel_idpool.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "xgl/textures/qztexture.h"

namespace
{
qzstring_u8 PrefixedText(const char* prefix, const qzstring_u8& text)
{
    qzstring_u8 result = qzstring_u8::ConstructFromCString(prefix);
    result.Append(text);
    return result;
}
} // namespace

qzscenemodel::qzscenemodel(qzscene* owner, const qzstring_u8& modelName)
    : id(qzscenemodel_idpool::GetProgramPool().Take())
    , name(modelName)
    , cube_map_commands_name(PrefixedText("cb_cubemap_model_", modelName))
    , scene(owner)
    , splash_commands_names{PrefixedText("cb_water_splash_0_", modelName),
                            PrefixedText("cb_water_splash_1_", modelName)}
{
    splash_vcolor_shader.Load();
}

qzscenemodel::~qzscenemodel()
{
    qzscenemodel_idpool::GetProgramPool().Give(id);
    if (model != nullptr)
    {
        model->Clear();
        delete model;
        model = nullptr;
    }
    qzuniverse_state::Delete(snapshot);
    snapshot = nullptr;
}

void qzscenemodel::SetPose(const qzvector3d& newPosition, const qzmatrix3d& rotation)
{
    // Written directly, so the state holds the new pose even when there is no model or scene to
    // publish it.
    state.position = newPosition;
    state.look_position = newPosition;
    state.orientation = qzquaterniond::FromMatrix3d(rotation);
    state.status = qzscenemodel_state::kStatusNormal;
    state.splash_active = 0;
    if (model != nullptr)
    {
        model->Reset(newPosition, rotation);
    }
    // Has to follow the model's reset, so that the components write their records after it. The
    // time 0.0 without a scene reaches nobody, because SendState then dispatches nothing.
    SendState(scene != nullptr ? scene->time.load() : 0.0, qzsystimer::GetTime());
    pose_changed = 1;
}

void qzscenemodel::SetVelocity(const qzvector3d& newVelocity, const qzvector3d& newAngularRate)
{
    // Position and orientation are not touched here, just as SetPose does not write the velocity
    // and angular rate.
    state.velocity = newVelocity;
    state.angular_rate = newAngularRate;
    state.status = qzscenemodel_state::kStatusNormal;
    state.splash_active = 0;
    if (model != nullptr)
    {
        model->SetVelocity(newVelocity, newAngularRate);
    }
    SendState(scene != nullptr ? scene->time.load() : 0.0, qzsystimer::GetTime());
    pose_changed = 1;
}

void qzscenemodel::SetVisible(uint8_t isVisible)
{
    visible = isVisible;
    for (graphics_entry& entry : graphics_objects)
    {
        if (entry.object != nullptr)
        {
            entry.object->enabled = isVisible;
        }
    }
    // The lights are stored in the scene, not in this record, so without a scene only the objects
    // can be switched.
    if (scene == nullptr)
    {
        return;
    }
    for (int32_t lightId : light_ids)
    {
        for (qzscene_pointlight& light : scene->point_lights)
        {
            if (light.id == lightId)
            {
                light.enabled = isVisible;
                // The first light with the ID is taken as the only one; an ID that matches no
                // light is passed over.
                break;
            }
        }
    }
}

bool qzscenemodel::CreateCubeMap()
{
    if (!cube_map.CreateCubemap(nullptr, PrefixedText("model_cubemap_fbo_", name), kCubeMapSize, kCubeMapSize))
    {
        return false;
    }
    // The materials sample the map from the first frame, and the pass that fills it runs frames later: each face is
    // cleared once now, so no shader ever reads undefined texels.
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr)
    {
        return true;
    }
    qzrenderer_commandbuffer commands(cube_map_commands_name);
    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &commands, true);
    static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t face = 0; face < 6; ++face)
    {
        // The pass is ended only if it began; a face whose pass does not begin is skipped and the
        // others are still cleared.
        if (renderer->gl_RenderPassBegin(ctx, &cube_map, face, true, true, true, kClear, cube_map.viewport, "cubemap"))
        {
            renderer->gl_RenderPassEnd(ctx);
        }
    }
    // Reflective materials sample the lower levels too, which the clears leave undefined.
    if (qztexture* colour = cube_map.GetColorTexture())
    {
        // Mipmaps are computed from the top level, so this must come after the loop that clears
        // the faces.
        renderer->gl_TextureGenerateMipmaps(ctx, *colour);
    }
    renderer->gl_CommandBufferEnd(ctx, 0);
    return true;
}

void qzscenemodel::CopyInputTable(int32_t values[qzscenemodel_state::kInputCount],
                                  uint64_t keys[qzscenemodel_state::kInputCount]) const
{
    for (int32_t i = 0; i < qzscenemodel_state::kInputCount; ++i)
    {
        values[i] = state.input_values[i];
        keys[i] = state.input_keys[i];
    }
}

void qzscenemodel::SendState(double sceneTime, double wallTime)
{
    // The pump is reused between sends; without this the previous call's records would be
    // dispatched again.
    message_pump.Clear();
    if (id > 0)
    {
        // The ID plus one goes above the low 16 bits, which are left for the record number: ID 3
        // gives 4 << 16 = 0x40000. The test above keeps out -1, which would wrap to 0 here.
        message_pump.SendTime((uint32_t(id) + 1) << 16 | qzmessagepump::kTimeRecordNumber, sceneTime, wallTime);
    }
    for (qzuniverse* component : components)
    {
        component->WriteMessages(message_pump);
    }
    if (scene != nullptr && message_pump.GetLength() != 0)
    {
        scene->DispatchMessages(message_pump);
    }
}
