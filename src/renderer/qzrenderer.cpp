/*
 * Keeps the process-wide current renderer and the queue of textures waiting for their device
 * objects, and computes the projection and shadow state that depends on the depth direction.
 * QueueTexture and UnqueueTexture edit the queue, and ProcessPendingTextures works through it,
 * calling CreateDeviceTexture for each entry. One lock covers the queue and also the pixel lists
 * its entries point to, which is why CopyPixels and FreePixels take it. Ownership of the current
 * renderer is kept apart from the current pointer, so a renderer can be current without being
 * owned here.
 */
#include "renderer/qzrenderer.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qztexture_index_table.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
// One waiting creation. Both pointers are borrowed: the texture must be unqueued before it dies,
// and the pixel list must live until the entry is processed or removed.
struct queue_entry
{
    qztexture* texture = nullptr; // null once unqueued while processing runs
    qzlist<uint8_t>* pixels = nullptr;
    int32_t level_reduction = -1;
    bool free_pixels = false;
};

struct creation_queue
{
    std::mutex lock;
    qzlist<queue_entry, 4> entries;
};

// Never destroyed: textures held by other statics may unqueue themselves while the program exits.
creation_queue& GetQueue()
{
    static creation_queue* queue = new creation_queue;
    return *queue;
}

// Set on the thread inside ProcessPendingTextures, which holds the queue lock throughout. Device creation
// there may replace a device object whose destructor unqueues its texture, or queue another texture; those
// calls find the lock already theirs instead of waiting on it forever.
thread_local bool t_Processing = false;

// The queue lock, unless this thread holds it already.
class queue_guard
{
public:
    // std::mutex may not be locked twice by one thread. When the lock is already held here, m_Lock
    // stays empty and its destructor releases nothing.
    explicit queue_guard(creation_queue& queue)
    {
        if (!t_Processing)
        {
            m_Lock = std::unique_lock<std::mutex>(queue.lock);
        }
    }

private:
    std::unique_lock<std::mutex> m_Lock;
};

// Atomic so that GetCurrent needs no lock; it says nothing about who deletes the renderer.
std::atomic<qzrenderer*> g_Current = nullptr;

// The renderer MakeCurrent took over, deleted by the next MakeCurrent or DestroyCurrent.
std::mutex g_OwnedLock;
qzrenderer* g_Owned = nullptr;

// Hands the pointer out and drops the lock before the caller deletes it. The destructor of
// qzrenderer takes the same lock, so deleting under it would deadlock.
qzrenderer* TakeOwned()
{
    std::lock_guard<std::mutex> guard(g_OwnedLock);
    qzrenderer* owned = g_Owned;
    g_Owned = nullptr;
    return owned;
}
} // namespace

qzrenderer::qzrenderer(kind rendererKind)
    : m_Kind(rendererKind)
{
}

qzrenderer::~qzrenderer()
{
    qzrenderer* self = this;
    // Clears the current pointer if it still names this renderer and leaves a successor alone. A
    // failed exchange writes the found value into its first argument, hence the local copy.
    g_Current.compare_exchange_strong(self, nullptr);
    std::lock_guard<std::mutex> guard(g_OwnedLock);
    // Covers an owned renderer deleted directly, which MakeCurrent would otherwise delete a second
    // time.
    if (g_Owned == this)
    {
        g_Owned = nullptr;
    }
}

qzrenderer_statistics& qzrenderer::gl_GetStatistics(qzrenderer_statistics& statistics)
{
    statistics = qzrenderer_statistics();
    return statistics;
}

// The defaults from here to gl_ResetBindings do no device work. Those with a result return null or
// false, so a caller must check it before going on.
void qzrenderer::gl_VertexInputBarrier(qzrenderer_state*)
{
}

void* qzrenderer::gl_CommandBufferCreate(const qzstring_u8&, uint32_t, uint32_t, uint32_t, bool, uint32_t, uint32_t)
{
    return nullptr;
}

void qzrenderer::gl_CommandBufferCreateDeferred(void*, const qzstring_u8&, qzrenderer_commandbuffer&)
{
}

qzrenderer_state* qzrenderer::gl_CommandBufferBegin(void*, qzrenderer_commandbuffer*, bool)
{
    return nullptr;
}

void qzrenderer::gl_CommandBufferEnd(qzrenderer_state*, uint32_t)
{
}

void qzrenderer::gl_CommandBuffersSubmit()
{
}

void qzrenderer::gl_StagingBuffersBegin(void*)
{
}

void qzrenderer::gl_StagingBuffersEnd(void*)
{
}

void qzrenderer::gl_CommandBufferEndRecording(void*)
{
}

qzrenderer_resource* qzrenderer::gl_CommandListCreate(std::unique_ptr<qzrenderer_resource>& list, const qzstring_u8&)
{
    // Drops whatever the caller held, so a failed creation cannot be mistaken for the earlier
    // list. The two buffer creations below do the same.
    list.reset();
    return nullptr;
}

void qzrenderer::gl_CommandListExecute(qzrenderer_state*, qzrenderer_resource*)
{
}

bool qzrenderer::gl_IndirectBufferCreate(const qzstring_u8&, std::unique_ptr<qzrenderer_resource>& buffer, uint32_t,
                                         bool)
{
    buffer.reset();
    return false;
}

void qzrenderer::gl_DrawIndirect(qzrenderer_state*, qzxglshader&, uint8_t, qzrenderer_mesh&, qzrenderer_mesh&,
                                 qzrenderer_resource&, uint32_t)
{
}

bool qzrenderer::gl_StorageBufferCreate(std::unique_ptr<qzrenderer_resource>& buffer, uint64_t, bool,
                                        const qzstring_u8&)
{
    buffer.reset();
    return false;
}

void qzrenderer::gl_StorageBufferUpdate(qzrenderer_state*, qzrenderer_resource&, const void*, uint64_t)
{
}

void qzrenderer::gl_Dispatch(qzrenderer_state*, qzxglshader&, uint32_t, uint32_t)
{
}

void qzrenderer::gl_StorageBufferBarrier(qzrenderer_state*, int32_t, int32_t, qzrenderer_resource&)
{
}

void qzrenderer::gl_MemoryStatisticsLog()
{
}

void qzrenderer::gl_ResetBindings()
{
}

qzrenderer* qzrenderer::GetCurrent()
{
    // Pairs with the release store in SetCurrent: a thread that sees the pointer also sees
    // everything written to the renderer before it was published.
    return g_Current.load(std::memory_order_acquire);
}

void qzrenderer::SetCurrent(qzrenderer* renderer)
{
    g_Current.store(renderer, std::memory_order_release);
}

// Takes ownership of renderer; null is allowed and just removes the previous one. SetCurrent by
// itself changes no ownership.
void qzrenderer::MakeCurrent(qzrenderer* renderer)
{
    qzrenderer* previous = TakeOwned();
    // Making the owned renderer current again must not delete it; it was detached above and is
    // stored back below.
    if (previous != renderer)
    {
        delete previous; // clears the current pointer when it was current
    }
    {
        std::lock_guard<std::mutex> guard(g_OwnedLock);
        g_Owned = renderer;
    }
    SetCurrent(renderer);
}

void qzrenderer::DestroyCurrent()
{
    // Cleared first, so that GetCurrent gives null before destruction begins. A renderer set
    // through SetCurrent alone is not deleted here.
    SetCurrent(nullptr);
    delete TakeOwned();
}

// Gives −1 for an unknown hash, so the result has to be checked before it is used as an index.
int32_t qzrenderer::GetTextureIndex(uint64_t nameHash)
{
    const qztexture_index_row* row = qztexture_index_table::FindByHash(qzstringhash(nameHash));
    if (row == nullptr)
    {
        qzsysdebug::Debug(true, "qzrenderer", "invalid index name\n");
        return -1;
    }
    return int32_t(row->index);
}

bool qzrenderer::SetProjectionMatrix(qzrenderer_state* ctx, const qzmatrix4d& projection) const
{
    if (ctx == nullptr)
    {
        return false;
    }
    if (!m_DepthReversed)
    {
        return ctx->SetProjection(projection);
    }
    // Clip depth becomes 0.5 w − 0.5 z: −1 at the near plane turns into 1, +1 at the far plane into 0.
    qzmatrix4d remapped = projection;
    // Replaces the third row by half of the fourth minus the third, in a copy, so the caller's
    // matrix keeps its −1..1 range. For a perspective matrix with n = 1 and f = 3, the elements −2
    // and −3 become 0.5 and 1.5: z = −1 gives depth 1 and z = −3 gives 0.
    for (int column = 0; column < 4; ++column)
    {
        double* element = &remapped.m[column * 4];
        element[2] = 0.5 * element[3] - 0.5 * element[2];
    }
    return ctx->SetProjection(remapped);
}

// Fills out in the depth range in use and, when ctx is given, sets it there too. Opposite edges
// must differ, as must the two distances, since each difference is a divisor.
qzmatrix4d& qzrenderer::SetOrthographicProjection(qzmatrix4d& out, qzrenderer_state* ctx, double left, double right,
                                                  double bottom, double top, double nearDistance,
                                                  double farDistance) const
{
    const double n = nearDistance;
    const double f = farDistance;
    for (double& element : out.m)
    {
        element = 0.0;
    }
    out.m[0] = 2.0 / (right - left);
    out.m[5] = 2.0 / (top - bottom);
    out.m[12] = (left + right) / (left - right);
    out.m[13] = (bottom + top) / (bottom - top);
    out.m[15] = 1.0;
    if (m_DepthReversed)
    {
        // Near goes to 1 and far to 0: n = 1 and f = 3 give 0.5 and 1.5, so z = −1 yields 1 and z
        // = −3 yields 0.
        out.m[10] = 1.0 / (f - n);
        out.m[14] = (n + f) / (2.0 * (f - n)) + 0.5;
    }
    else
    {
        out.m[10] = 2.0 / (n - f);
        out.m[14] = -(f + n) / (f - n);
    }
    if (ctx != nullptr)
    {
        // Goes straight to the state, because SetProjectionMatrix would remap the reversed depth a
        // second time.
        ctx->SetProjection(out); // already in the right depth range
    }
    return out;
}

void qzrenderer::SetShadowMaps(qzrenderer_state* ctx, const qzmatrix4d* cascades, int32_t count, double maxDistance,
                               double fadeDistance, double fadeScale, const double* offsets, int32_t size) const
{
    if (ctx == nullptr)
    {
        return;
    }
    ctx->shadowmap_max_distance = maxDistance;
    ctx->shadowmap_fade_distance = fadeDistance;
    ctx->shadowmap_fade_scale = fadeScale;
    // The size of one texel in texture coordinates, 1/2048 for a map of 2048; size must not be 0.
    ctx->shadowmap_size_inv = 1.0 / double(size);
    ctx->shadowmap_transform_count = 0;
    ctx->shadowmap_zoffset_count = 0;
    // Clamps to 0..kMaxShadowCascades, the room in the state's arrays. Both cascades and offsets
    // must hold at least as many elements as are kept.
    const int32_t kept =
        count < 0 ? 0 : (count < qzrenderer_state::kMaxShadowCascades ? count : qzrenderer_state::kMaxShadowCascades);
    for (int32_t i = 0; i < kept; ++i)
    {
        ctx->shadowmap_transform[ctx->shadowmap_transform_count++] = cascades[i];
        // Offsets push depth away from the light; the direction of "away" flips with the depth range.
        ctx->shadowmap_zoffset[ctx->shadowmap_zoffset_count++] = m_DepthReversed ? offsets[i] : -offsets[i];
    }
    // Counter and flag change on every call with a state, even when the values are the same as
    // before.
    ++ctx->shadowmap_counter;
    ctx->common_changed = true;
}

void qzrenderer::SetMaxViewportSize(double width, double height)
{
    m_MaxViewportWidth = width;
    m_MaxViewportHeight = height;
}

void qzrenderer::SetFrameCount(int32_t count)
{
    m_FrameCount = count;
    // An index from a longer cycle could lie beyond the new count.
    m_FrameIndex = 0;
}

void qzrenderer::AdvanceFrameIndex()
{
    // A count of 3 runs 0, 1, 2, 0. With a count of 0 or less the index stays 0, which also avoids
    // a modulo by zero.
    m_FrameIndex = m_FrameCount > 0 ? (m_FrameIndex + 1) % m_FrameCount : 0;
}

void qzrenderer::AddUnusableTextureIndex(int32_t index)
{
    // Keeps each index once, so repeated reports don't lengthen the list that
    // IsTextureIndexUnusable searches.
    if (!IsTextureIndexUnusable(index))
    {
        m_UnusableTextureIndices.PushBack(index);
    }
}

bool qzrenderer::IsTextureIndexUnusable(int32_t index) const
{
    for (int32_t unusable : m_UnusableTextureIndices)
    {
        if (unusable == index)
        {
            return true;
        }
    }
    return false;
}

void qzrenderer::SetDriverTexts(const qzstring_u8& vendor, const qzstring_u8& renderer, const qzstring_u8& version)
{
    m_VendorText = vendor;
    m_RendererText = renderer;
    m_VersionText = version;
}

// Stores the pointers without copying any pixels, so the list must stay alive and filled until
// processing reaches it.
void qzrenderer::QueueTexture(qztexture* texture, qzlist<uint8_t>* pixels, int32_t levelReduction, bool freePixels)
{
    if (texture == nullptr)
    {
        qzsysdebug::Debug(true, "qzrenderer", "(QueueTexture: no texture)\n");
        return;
    }
    creation_queue& queue = GetQueue();
    queue_guard guard(queue);
    for (const queue_entry& entry : queue.entries)
    {
        // One entry per texture: a repeated request is dropped, and the first one's pixels and
        // level reduction stand.
        if (entry.texture == texture)
        {
            return;
        }
    }
    queue.entries.PushBack(queue_entry{texture, pixels, levelReduction, freePixels});
}

void qzrenderer::UnqueueTexture(const qztexture* texture)
{
    if (texture == nullptr)
    {
        qzsysdebug::Debug(true, "qzrenderer", "(UnqueueTexture: no texture)\n");
        return;
    }
    creation_queue& queue = GetQueue();
    queue_guard guard(queue);
    for (uint64_t i = 0; i < queue.entries.count; ++i)
    {
        if (queue.entries[i].texture == texture)
        {
            // The flag belongs to this thread, so this branch means the call came from inside
            // CreateDeviceTexture. Removing the entry would shift the later ones, and the loop in
            // ProcessPendingTextures would skip one.
            if (t_Processing)
            {
                // Processing walks the entries by position; it drops cleared ones when it is done.
                queue.entries[i] = queue_entry();
            }
            else
            {
                queue.entries.RemoveAt(i);
            }
            // QueueTexture admits a texture once, so there is no second entry to look for. The
            // pixel list is left to its owner.
            return;
        }
    }
}

bool qzrenderer::IsTextureQueued(const qztexture* texture)
{
    if (texture == nullptr)
    {
        return false;
    }
    creation_queue& queue = GetQueue();
    // Waits while another thread is processing, which can take as long as all its device
    // creations.
    queue_guard guard(queue);
    for (const queue_entry& entry : queue.entries)
    {
        if (entry.texture == texture)
        {
            return true;
        }
    }
    return false;
}

uint64_t qzrenderer::GetQueuedTextureCount()
{
    creation_queue& queue = GetQueue();
    queue_guard guard(queue);
    uint64_t count = 0;
    for (const queue_entry& entry : queue.entries)
    {
        // Entries cleared during processing stay in the list until it ends and must not be
        // counted.
        count += entry.texture != nullptr ? 1 : 0;
    }
    return count;
}

// Returns the number of bytes held whether or not anything was copied, so the caller can tell why
// copy is empty: 100 held and 200 wanted gives an empty copy and 100. The two lists must be
// different objects, since copy is freed first.
uint64_t qzrenderer::CopyPixels(const qzlist<uint8_t>& pixels, uint64_t bytes, qzlist<uint8_t>& copy)
{
    copy.FreeAll();
    creation_queue& queue = GetQueue();
    // Processing and FreePixels free pixel lists under this lock; without it the data could vanish
    // in the middle of the memcpy.
    queue_guard guard(queue);
    const uint64_t held = pixels.count;
    if (bytes > 0 && held >= bytes)
    {
        copy.Resize(bytes);
        std::memcpy(copy.data, pixels.data, bytes);
    }
    return held;
}

void qzrenderer::FreePixels(qzlist<uint8_t>& pixels)
{
    creation_queue& queue = GetQueue();
    queue_guard guard(queue);
    pixels.FreeAll();
}

// Returns the number of textures handed to CreateDeviceTexture, leaving out entries cleared before
// their turn.
uint32_t qzrenderer::ProcessPendingTextures(void* handle, qzrenderer_state* ctx)
{
    if (t_Processing)
    {
        return 0; // a nested call from device creation; the outer one owns the queue
    }
    creation_queue& queue = GetQueue();
    // Held throughout: a texture dying on another thread meanwhile waits in UnqueueTexture, so no pointer
    // here dangles. One dying on this thread clears its entry instead.
    std::lock_guard<std::mutex> guard(queue.lock);
    // Set after the lock is taken and reset before it is released, so the flag is true on this
    // thread just while it holds the lock, as queue_guard assumes.
    t_Processing = true;
    // Fixed at the start: textures queued by a creation wait for the next call, so creations that
    // queue others cannot keep this loop running.
    const uint64_t pending = queue.entries.count;
    uint32_t processed = 0;
    for (uint64_t i = 0; i < pending; ++i)
    {
        // By position and copied: creation may append to the list or clear entries in it.
        const queue_entry entry = queue.entries[i];
        if (entry.texture == nullptr)
        {
            continue;
        }
        // The texture outlives its own creation even when the device object it replaces unqueues it.
        CreateDeviceTexture(handle, ctx, *entry.texture, entry.level_reduction, 0);
        ++processed;
        // Uses the copied entry, so the pixels are freed even when the creation cleared the entry
        // in the list.
        if (entry.free_pixels && entry.pixels != nullptr)
        {
            entry.pixels->FreeAll();
        }
    }
    // Keep what was queued meanwhile, in order.
    qzlist<queue_entry, 4> rest;
    // With 3 entries pending and 2 added meanwhile, positions 3 and 4 are looked at here; the
    // first three are done and fall away with Clear.
    for (uint64_t i = pending; i < queue.entries.count; ++i)
    {
        if (queue.entries[i].texture != nullptr)
        {
            rest.PushBack(queue.entries[i]);
        }
    }
    queue.entries.Clear();
    for (const queue_entry& entry : rest)
    {
        queue.entries.PushBack(entry);
    }
    t_Processing = false;
    return processed;
}
