/*
 * Adds up the bytes held by render targets, GUI atlases, fonts, device buffers, recordings and
 * texts. Read gathers the totals anew on each call. Textures are sorted by the start or end of
 * their names, through predicates handed to the texture cache as filters; other figures come from
 * renderer counters or from walking lists and object trees. Recordings are measured by capacity
 * and texts by length, so the totals are estimates, not allocator figures.
 */
#include "sim/qzsim_memoryowners.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/dialogs/qzguitips.h"
#include "physics/model/qzuniverse_state.h"
#include "renderer/qzrenderer_memory.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <cstring>

namespace
{
// The names textures are made under (the cache keeps them lower-case).
constexpr char kFramebufferTexture[] = "qzrenderer_framebuffer::texture";
constexpr char kPainterTexture[] = "qzpaint::";
constexpr char kFontExtension[] = ".tff";

// The comparison is case-sensitive, so a prefix must be written in the lower case the cache keeps.
// Testing the length first stops memcmp from reading past a name shorter than the prefix.
bool MemoryNameStarts(const qztexture& texture, const char* prefix)
{
    const qzstring_u8 name = texture.GetName();
    const uint64_t length = std::strlen(prefix);
    return name.GetLength() >= length && std::memcmp(name.GetData(), prefix, length) == 0;
}

uint64_t LocalizedTextBytes()
{
    uint64_t bytes = 0;
    for (const qzlocalizedtext* entry : qzlocalizedtext::GetList())
    {
        if (entry != nullptr)
        {
            // Two bytes a character, without terminators or spare capacity: lengths 10, 10, 5, 0
            // and 0 add 50 bytes.
            bytes +=
                2u * (entry->GetText().GetLength() + entry->GetDefaultText().GetLength() + entry->GetKey().GetLength() +
                      entry->GetContext().GetLength() + entry->GetSourceFile().GetLength());
        }
    }
    return bytes;
}
} // namespace

bool qzsim_memoryowners::IsRenderTarget(const qztexture& texture)
{
    return MemoryNameStarts(texture, kFramebufferTexture);
}

bool qzsim_memoryowners::IsPainterAtlas(const qztexture& texture)
{
    return MemoryNameStarts(texture, kPainterTexture);
}

bool qzsim_memoryowners::IsFontAtlas(const qztexture& texture)
{
    const qzstring_u8 name = texture.GetName();
    // sizeof includes the terminating zero, so one is taken off to leave 4. For "console.tff", 11
    // characters long, the comparison then starts at offset 7.
    const uint64_t length = sizeof kFontExtension - 1;
    return name.GetLength() >= length &&
           std::memcmp(name.GetData() + name.GetLength() - length, kFontExtension, length) == 0;
}

uint64_t qzsim_memoryowners::GetRecorderBytes(const qzscenemodel_recording& recorder)
{
    // Capacity is used because reserved space is occupied whether filled or not. The snapshot list
    // counts here only for its pointers; the states they point to are added in the loop.
    uint64_t bytes = recorder.recording.GetCapacity() + recorder.current_frame.GetCapacity() +
                     recorder.previous_frame.GetCapacity() + recorder.snapshots.GetCapacity() * sizeof(void*);
    for (const qzuniverse_state* snapshot : recorder.snapshots)
    {
        if (snapshot != nullptr)
        {
            bytes += sizeof(qzuniverse_state) + snapshot->values.GetCapacity() * sizeof(double) +
                     snapshot->bytes.GetCapacity();
        }
    }
    return bytes;
}

// Recurses through the whole tree below the object: a 4-character text with two children of 3
// characters each gives 20 bytes.
uint64_t qzsim_memoryowners::GetTextBytes(const qzguiobject& object)
{
    uint64_t bytes = 2u * object.GetText().GetLength();
    for (const qzguiobject* child : object.GetChildren())
    {
        if (child != nullptr)
        {
            bytes += GetTextBytes(*child);
        }
    }
    return bytes;
}

qzsim_memoryowners qzsim_memoryowners::Read()
{
    qzsim_memoryowners owners;
    owners.render_targets =
        qztexturecache::GetLiveBytes(&IsRenderTarget) + qzrenderer_memory::Get(qzrenderer_memory::kind::target_buffers);
    owners.gui_atlases = qztexturecache::GetLiveBytes(&IsPainterAtlas);
    for (const qztexture_ref& texture : qzgui_GetTextureCache())
    {
        if (texture)
        {
            // Adds both the size the cache reports for the texture and the pixel data its object
            // still holds.
            owners.gui_atlases += qztexturecache::GetTextureBytes(*texture.Get()) + texture->pixel_data.GetCount();
        }
    }
    owners.gui_atlases += qzguitexturematrix_GetKeptAlphaBytes();
    owners.fonts = qztexturecache::GetLiveBytes(&IsFontAtlas);
    owners.device_buffers = qzrenderer_memory::Get(qzrenderer_memory::kind::device_buffers);
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        const qzsimplayer* player = qzsim::GetPlayer(slot);
        // An empty player slot, or a player without a recorder, adds nothing.
        if (player != nullptr && player->GetRecorder() != nullptr)
        {
            owners.recordings += GetRecorderBytes(*player->GetRecorder());
        }
    }
    // This assigns, so it has to come before the tips window's texts are added.
    owners.texts = LocalizedTextBytes();
    if (qzguitips_Window != nullptr)
    {
        owners.texts += GetTextBytes(*qzguitips_Window);
    }
    return owners;
}
