/*
 * Records a frame's viewport, projection and draw commands, then plays them back on a renderer
 * context. Record appends each payload to one growing byte buffer and notes its kind and offset;
 * Execute walks those notes in order, copies each payload out again and issues the renderer calls.
 * Texture work travels separately: pending textures and pixel regions gather in their own lists
 * until UploadTextures handles them. It has to run before Execute if the draws are to see the new
 * pixels, since Execute neither uploads anything nor clears those lists.
 */
#include "menu/qzpaint_commandlist.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cstring>
#include <utility>

namespace
{
constexpr char kModule[] = "qzpaint_commandlist";
constexpr uint32_t kViewportBytes = 32;
constexpr uint32_t kProjectionBytes = 128;
constexpr uint32_t kDrawBytes = 64;
constexpr uint8_t kPrimitiveTriangles = 1;
constexpr uint8_t kCullBack = 2;
constexpr uint8_t kDepthLess = 0;

// A viewport may be smaller than its slot, but a projection and a draw must match theirs exactly:
// recording and playing both copy the full slot size, so a shorter type would be read past its end
// and a longer one cut off.
static_assert(sizeof(qzrenderer_rect) <= kViewportBytes);
static_assert(sizeof(qzmatrix4d) == kProjectionBytes);
static_assert(sizeof(qzpaint_drawcommand) == kDrawBytes);

// Painted colour over what is there by its alpha; the target's alpha accumulates so that a translucent menu over
// the scene stays as opaque as the scene was.
constexpr qzrenderer_blendstate kPaintBlend = {1, 0, 4, 7, 1, 1};
} // namespace

// The data buffer starts with a real count of 4096, enough for 64 draws of 64 bytes, not just a
// reservation. Record grows it by doubling that count, which would loop forever from zero.
qzpaint_commandlist::qzpaint_commandlist()
    : m_Data(4096)
{
    m_PendingTextures.Reserve(32);
    m_Uploads.Reserve(32);
    m_Commands.Reserve(64);
}

void qzpaint_commandlist::Create(qzpaint_commandlist*& list)
{
    // The caller's pointer is nulled before the old list is destroyed, so it never points at a
    // dying list. It must hold null or a live list on entry.
    qzmemory_Destroy(std::exchange(list, nullptr));
    list = qzmemory_Create<qzpaint_commandlist>();
}

void qzpaint_commandlist::Record(uint8_t kind, const void* payload, uint32_t size, uint32_t slot)
{
    // The sum is taken in 64 bits so that it can't wrap. With 4064 bytes used of 4096, a 128-byte
    // projection needs 4192, so the buffer doubles once to 8192; a slot that ends exactly at the
    // count still fits.
    while (uint64_t(m_DataLength) + slot > m_Data.GetCount())
    {
        m_Data.Resize(m_Data.GetCount() * 2);
    }
    std::memcpy(m_Data.data + m_DataLength, payload, size);
    // An offset is stored rather than a pointer because a later Resize may move the buffer.
    m_Commands.PushBack({kind, m_DataLength});
    m_DataLength += slot;
}

void qzpaint_commandlist::RecordViewport(const qzrenderer_rect& viewport)
{
    // The rest of the 32-byte slot keeps whatever the buffer held; nothing reads it.
    Record(qzpaint_command::kViewport, &viewport, sizeof(viewport), kViewportBytes);
}

void qzpaint_commandlist::RecordProjection(const qzmatrix4d& projection)
{
    Record(qzpaint_command::kProjection, projection.m, kProjectionBytes, kProjectionBytes);
}

void qzpaint_commandlist::RecordDraw(const qzpaint_drawcommand& draw)
{
    Record(qzpaint_command::kDraw, &draw, kDrawBytes, kDrawBytes);
}

void qzpaint_commandlist::AddPendingTexture(qztexture* texture)
{
    m_PendingTextures.PushBack(texture);
}

void qzpaint_commandlist::QueueUpload(const qztexture_ref* target, int32_t x, int32_t y, int32_t width, int32_t height,
                                      qzlist<uint8_t>& pixels)
{
    qzpaint_upload* upload = m_Uploads.EmplaceBack();
    // Only the address of the reference is kept, so it must stay alive until UploadTextures, which
    // writes to whatever texture it holds by then.
    upload->target = target;
    upload->x = x;
    upload->y = y;
    upload->width = width;
    upload->height = height;
    // The swap hands the pixels over without copying them; the caller gets the new upload's empty
    // list back.
    upload->pixels.Swap(pixels);
    pixels.FreeAll();
}

void qzpaint_commandlist::UploadTextures(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // A region written into a texture the renderer has not made yet would be lost, so such an upload also has
    // the queue processed first.
    bool process = !m_PendingTextures.IsEmpty();
    for (const qzpaint_upload& upload : m_Uploads)
    {
        process = process || (upload.target != nullptr && !upload.target->IsEmpty() &&
                              upload.target->Get()->renderer_object == nullptr);
    }
    // The pending list serves only as a signal here: its pointers aren't passed on, and the
    // renderer works through its own queue. Without a renderer, both the pending textures and the
    // uploads are dropped.
    if (process)
    {
        if (renderer != nullptr)
        {
            renderer->ProcessPendingTextures(renderer->GetSharedObject(), ctx);
        }
        m_PendingTextures.Clear();
    }
    for (qzpaint_upload& upload : m_Uploads)
    {
        if (renderer != nullptr && upload.target != nullptr && !upload.target->IsEmpty())
        {
            renderer->gl_TextureUpdateRegion(ctx, *upload.target->Get(), upload.pixels.data, upload.x, upload.y,
                                             upload.width, upload.height);
        }
    }
    // Clear destroys every upload, and with it its pixels.
    m_Uploads.Clear();
}

bool qzpaint_commandlist::Execute(qzrenderer_state* ctx)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    bool drawn = false;
    uint32_t skipped = 0;
    for (const qzpaint_command& command : m_Commands)
    {
        // Without a renderer nothing is played, yet the commands are still cleared below, so the
        // frame is dropped and not kept for a later call.
        if (renderer == nullptr)
        {
            break;
        }
        const uint8_t* payload = m_Data.data + command.offset;
        if (command.kind == qzpaint_command::kViewport)
        {
            qzrenderer_rect viewport;
            // Payloads are copied into typed locals because the buffer is plain bytes and isn't
            // read through a cast pointer.
            std::memcpy(&viewport, payload, sizeof(viewport));
            renderer->gl_ViewportSet(ctx, viewport);
        }
        else if (command.kind == qzpaint_command::kProjection)
        {
            qzmatrix4d projection;
            std::memcpy(projection.m, payload, kProjectionBytes);
            renderer->SetProjectionMatrix(ctx, projection);
            if (ctx != nullptr)
            {
                ctx->SetModelviewMatrix(qzmatrix4d());
            }
        }
        else if (command.kind == qzpaint_command::kDraw)
        {
            qzpaint_drawcommand draw;
            std::memcpy(&draw, payload, kDrawBytes);
            // A draw whose shader isn't loaded is left out, while viewports and projections around
            // it still take effect. Skips are counted and reported in one message after the loop.
            if (draw.shader == nullptr || !draw.shader->Load())
            {
                ++skipped;
                continue;
            }
            qzxgltexture_set textures;
            textures.Add(0, draw.texture);
            // The atlas and gradient references are resolved now, not when the draw was recorded.
            // A missing one still fills its slot with null, keeping the slot numbers fixed.
            textures.Add(1, draw.atlas != nullptr ? draw.atlas->Get() : nullptr);
            textures.Add(2, draw.gradient != nullptr ? draw.gradient->Get() : nullptr);
            draw.shader->ApplyTextures(nullptr, textures);
            renderer->gl_PipelineStateSetParts(ctx, kPaintBlend, kCullBack, true, true, kDepthLess);
            renderer->gl_DrawStreamedIndexedRange(ctx, *draw.shader, kPrimitiveTriangles, draw.index_count,
                                                  draw.first_index, *draw.indices, draw.vertex_count, draw.first_vertex,
                                                  *draw.vertices);
            drawn = true;
        }
    }
    if (skipped != 0)
    {
        qzsysdebug::Debug(true, kModule, "(shader 'paint' not loaded: %u draws skipped)\n", skipped);
    }
    // Offsets restart at zero together with the command list, since old commands would point into
    // overwritten data. The buffer keeps its grown size for the next frame.
    m_Commands.Clear();
    m_DataLength = 0;
    return drawn;
}
