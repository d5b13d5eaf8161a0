/*
 * Makes the shared drawing and sound resources in one constructor pass and gives them back in
 * Release, which the destructor also runs. Record names come first, then the command buffers built
 * with them, and on Vulkan the command lists created from those buffers. A failed nothrow
 * allocation leaves a null pointer, so the later steps that use one test it first. The painter
 * comes from hook functions, and the function that frees it is stored beside it. A file-level
 * pointer publishes the current instance without owning it.
 */
#include "sim/qzsim_main.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "renderer/qzrenderer.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/qzsim_painterhooks.h"
#include "sim/qzsim_userfolders.h"
#include "sim/views/qzsimscreenview.h"
#include "system/qzsoundinstance.h"
#include "system/qzsyssound.h"
#include "xgl/textures/qztexturecache.h"

#include <new>

namespace
{
// Set through SetCurrent, not by the constructor, so a new instance is not reachable through
// GetCurrent until someone publishes it.
qzsim_main* g_SimMain = nullptr;

struct record_names
{
    const char* record;
    const char* list;
};

// Indexed by the record enum, so rows and enumerators must keep the same order or a buffer gets
// another record's name. The empty list name in the last row goes with kAll being absent from
// kListOrder.
constexpr record_names kRecordNames[qzsim_main::kRecordCount] = {
    {"cb_mmrr", "dcl_mmrr"},
    {"cb_cube_maps", "dcl_cube_maps"},
    {"cb_camera_view", "dcl_camera_view"},
    {"cb_light_culling", "dcl_light_cull"},
    {"cb_shadow_maps", "dcl_sm"},
    {"cb_scene_rendering", "dcl_scene"},
    {"cb_vr", "dcl_vr"},
    {"cb_2d", "dcl_2d"},
    {"cb_all", ""},
};

// The order the command lists are made in; the replay record gets none.
constexpr int32_t kListOrder[] = {qzsim_main::kMmrr, qzsim_main::kLightCulling, qzsim_main::kSceneRendering,
                                  qzsim_main::kVr,   qzsim_main::kCubeMaps,     qzsim_main::kCameraView,
                                  qzsim_main::k2d,   qzsim_main::kShadowMaps};

void LoadFont(std::unique_ptr<qzrenderer_font>& font, const qzstring_path& path)
{
    if (font && !font->Load(path, 0))
    {
        // The font object stays after a failed load, so a non-null pointer does not show that its
        // file was loaded.
        font->Unload();
    }
}
} // namespace

qzsim_main::qzsim_main(int32_t windowWidth, int32_t windowHeight)
{
    for (int32_t i = 0; i < kRecordCount; ++i)
    {
        // The name is set before the buffer because the buffer's constructor takes it.
        records[i].name = qzstring_u8::ConstructFromCString(kRecordNames[i].record);
        records[i].buffer.reset(new (std::nothrow) qzrenderer_commandbuffer(records[i].name));
    }
    font_console.reset(new (std::nothrow) qzrenderer_font());
    font_normal.reset(new (std::nothrow) qzrenderer_font());
    font_big.reset(new (std::nothrow) qzrenderer_font());
    font_unused.reset(new (std::nothrow) qzrenderer_font());

    shader_textured.Load();
    shader_coloured.Load();
    ReplacePainter();

    // Must follow the loop that fills the records, since the lists are made from their buffers.
    // With no current renderer, or one that is not Vulkan, the buffers exist without lists.
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer != nullptr && RecordsCommandLists(*renderer))
    {
        CreateCommandLists(*renderer);
    }
    LoadFonts();
    scene_2d = qzscene2d_Create(windowWidth, windowHeight);
    LoadSounds();
    LoadMarkers();
    extras_listener.reset(new (std::nothrow) qzsimextraslistener());
}

qzsim_main::~qzsim_main()
{
    Release();
    // An instance that was never current, or has been replaced, must leave the other one's pointer
    // alone.
    if (g_SimMain == this)
    {
        g_SimMain = nullptr;
    }
}

bool qzsim_main::RecordsCommandLists(const qzrenderer& renderer)
{
    return renderer.GetKind() == qzrenderer::kind::vulkan;
}

const char* qzsim_main::GetRecordName(int32_t index)
{
    // An index out of range gives an empty string instead of null: 8 gives "cb_all", while 9 and
    // -1 give "".
    return index >= 0 && index < kRecordCount ? kRecordNames[index].record : "";
}

const char* qzsim_main::GetCommandListName(int32_t index)
{
    // An empty result has two causes: an index outside 0 to 8, or 8 itself, whose row names no
    // list.
    return index >= 0 && index < kRecordCount ? kRecordNames[index].list : "";
}

qzsim_main* qzsim_main::GetCurrent()
{
    return g_SimMain;
}

void qzsim_main::SetCurrent(qzsim_main* main)
{
    g_SimMain = main;
}

void qzsim_main::ReplacePainter()
{
    // The old painter has to go before the new hooks are stored, because freeing it uses the
    // destroy function still held in the member.
    ReleasePainter();
    const qzsim_painterhooks& hooks = qzsim_painterhooks::Get();
    // A painter nothing could free is never made.
    if (hooks.create == nullptr || hooks.destroy == nullptr)
    {
        return;
    }
    m_Painter = hooks.create(qzstring("en"), true, false, false, false);
    m_DestroyPainter = m_Painter != nullptr ? hooks.destroy : nullptr;
    // The wrapper is optional: without both hooks the painter still works alone and
    // GetShellPainter returns null.
    if (m_Painter != nullptr && hooks.wrap != nullptr && hooks.unwrap != nullptr)
    {
        m_ShellPainter = hooks.wrap(*m_Painter);
        m_Unwrap = m_ShellPainter != nullptr ? hooks.unwrap : nullptr;
    }
}

// Clears all four pointers after use, so a repeated call does nothing; ReplacePainter on a new
// object and a second Release both depend on that.
void qzsim_main::ReleasePainter()
{
    if (m_ShellPainter != nullptr && m_Unwrap != nullptr)
    {
        m_Unwrap(m_ShellPainter);
    }
    m_ShellPainter = nullptr;
    m_Unwrap = nullptr;
    if (m_Painter != nullptr && m_DestroyPainter != nullptr)
    {
        m_DestroyPainter(m_Painter);
    }
    m_Painter = nullptr;
    m_DestroyPainter = nullptr;
}

void qzsim_main::CreateCommandLists(qzrenderer& renderer)
{
    for (const int32_t index : kListOrder)
    {
        // A record whose buffer could not be allocated is passed over, and the others still get
        // their lists.
        if (records[index].buffer)
        {
            renderer.gl_CommandBufferCreateDeferred(renderer.GetSharedObject(),
                                                    qzstring_u8::ConstructFromCString(kRecordNames[index].list),
                                                    *records[index].buffer);
        }
    }
}

void qzsim_main::LoadFonts()
{
    LoadFont(font_console, qzstring_path("texture/console.tff"));
    LoadFont(font_normal, qzstring_path("texture/font.tff"));
    LoadFont(font_big, qzstring_path("texture/fontbig.tff"));
}

void qzsim_main::LoadSounds()
{
    qzsyssound* sound = qzsyssound::GetCurrent();
    // Without a sound system both crash sounds keep their null default.
    if (sound == nullptr)
    {
        return;
    }
    const qzstring_path userFolder = qzstring_path::ConstructFromString(qzsim::GetUserSoundFolder());
    sound->LoadSound(sound_crash_ground, qzstring_u8("crash-ground.wav"), userFolder, qzstring_path("sound/"), true);
    sound->LoadSound(sound_crash_water, qzstring_u8("crash-water.wav"), userFolder, qzstring_path("sound/"), true);
}

void qzsim_main::LoadMarkers()
{
    qztexture_loadoptions options;
    // Clamping in both directions keeps filtering at a marker's edge from blending in texels of
    // the opposite edge.
    options.clamp_s = 1;
    options.clamp_t = 1;
    options.mipmapped = false;
    mouse_cross = qztexturecache::LoadTexture(qzstring_path("texture/mouse_cross_color.ttx"), options);
    mouse_circle = qztexturecache::LoadTexture(qzstring_path("texture/mouse_circle_color.ttx"), options);
}

void qzsim_main::Release()
{
    for (auxiliary_model& auxiliary : auxiliary_models)
    {
        if (scene != nullptr && auxiliary.id != -1)
        {
            // Searches the scene by id instead of using the stored pointer, so a model the scene
            // has already dropped is not reached through a stale address.
            for (uint64_t i = 0; i < scene->models.GetCount(); ++i)
            {
                qzscenemodel* model = scene->models[i];
                if (model != nullptr && model->id == auxiliary.id)
                {
                    scene->RemoveSceneModel(model);
                    // Ends the walk at once, as the removal may have changed the list being
                    // indexed.
                    break;
                }
            }
        }
    }
    // With the ids back at -1, a second Release skips the scene search even though the scene
    // pointer is still set.
    for (auxiliary_model& auxiliary : auxiliary_models)
    {
        auxiliary.id = -1;
        auxiliary.model = nullptr;
    }
    // This pointer refers to a model of the scene that may just have been removed, so it must not
    // outlive the loop above.
    winch_in_use = nullptr;
    launcher_in_use = 0;
    extras_listener.reset();

    mesh.Reset();
    shader_coloured_second.GetProgram().Release();
    font_unused.reset();
    mouse_circle.Release();
    mouse_cross.Release();
    font_big.reset();
    font_normal.reset();
    font_console.reset();

    qzsoundinstance_Delete(sound_crash_water);
    sound_crash_water = nullptr;
    qzsoundinstance_Delete(sound_crash_ground);
    sound_crash_ground = nullptr;

    // Runs from record 8 down to 0, the reverse of the order in which the constructor filled them.
    for (int32_t i = kRecordCount - 1; i >= 0; --i)
    {
        records[i].name = qzstring_u8();
        records[i].buffer.reset();
    }

    shader_gui_blend.GetProgram().Release();
    scene_2d_second.reset();
    shader_coloured.GetProgram().Release();
    shader_textured.GetProgram().Release();
    scene_2d.reset();
    views.clear();
    split_mode = -1;
    ReleasePainter();
}
