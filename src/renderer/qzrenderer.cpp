#include "renderer/qzrenderer.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
struct queue_entry
{
    qztexture* texture = nullptr;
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

std::atomic<qzrenderer*> g_Current = nullptr;
} // namespace

qzrenderer::~qzrenderer()
{
    qzrenderer* self = this;
    g_Current.compare_exchange_strong(self, nullptr);
}

qzrenderer* qzrenderer::GetCurrent()
{
    return g_Current.load(std::memory_order_acquire);
}

void qzrenderer::SetCurrent(qzrenderer* renderer)
{
    g_Current.store(renderer, std::memory_order_release);
}

void qzrenderer::QueueTexture(qztexture* texture, qzlist<uint8_t>* pixels, int32_t levelReduction, bool freePixels)
{
    creation_queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    for (const queue_entry& entry : queue.entries)
    {
        if (entry.texture == texture)
        {
            return;
        }
    }
    queue.entries.PushBack(queue_entry{texture, pixels, levelReduction, freePixels});
}

void qzrenderer::UnqueueTexture(const qztexture* texture)
{
    creation_queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    for (uint64_t i = 0; i < queue.entries.count; ++i)
    {
        if (queue.entries[i].texture == texture)
        {
            queue.entries.RemoveAt(i);
            return;
        }
    }
}

bool qzrenderer::IsTextureQueued(const qztexture* texture)
{
    creation_queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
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
    std::lock_guard<std::mutex> guard(queue.lock);
    return queue.entries.count;
}

uint64_t qzrenderer::CopyPixels(const qzlist<uint8_t>& pixels, uint64_t bytes, qzlist<uint8_t>& copy)
{
    copy.FreeAll();
    creation_queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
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
    std::lock_guard<std::mutex> guard(queue.lock);
    pixels.FreeAll();
}

uint32_t qzrenderer::ProcessPendingTextures(void* shared)
{
    creation_queue& queue = GetQueue();
    // Held throughout: a texture dying meanwhile waits in UnqueueTexture, so no pointer here dangles.
    std::lock_guard<std::mutex> guard(queue.lock);
    uint32_t processed = 0;
    for (queue_entry& entry : queue.entries)
    {
        CreateDeviceTexture(shared, *entry.texture, entry.level_reduction, 0);
        if (entry.free_pixels && entry.pixels != nullptr)
        {
            entry.pixels->FreeAll();
        }
        ++processed;
    }
    queue.entries.Clear();
    return processed;
}
