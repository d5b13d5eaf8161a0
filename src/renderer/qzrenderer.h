#pragma once
#include "core/qzlist.h"

#include <cstdint>

class qztexture;

// The current drawing back end as the mesh and texture libraries see it: its kind, the device-texture
// creation it offers, and the queue of textures still to be created. The back ends (OpenGL, Vulkan) derive
// from it; the application makes one and sets it current.
//
// The creation queue is process-wide rather than per back end, so that textures loaded before the back end
// exists, or while it is being replaced, wait for the next one instead of being lost. It holds plain
// texture pointers: a texture takes itself out (UnqueueTexture) before it dies, under the lock order
// texture cache, texture, queue. Queue operations: any thread; ProcessPendingTextures: rendering thread.
class qzrenderer
{
public:
    enum class kind : int32_t
    {
        opengl = 0, // may create textures at once on a loading thread
        vulkan = 1, // creates every texture from the queue
    };

    explicit qzrenderer(kind rendererKind)
        : m_Kind(rendererKind)
    {
    }

    qzrenderer(const qzrenderer&) = delete;
    qzrenderer& operator=(const qzrenderer&) = delete;
    virtual ~qzrenderer();

    // The one renderer in use; null before the application makes one. Setting does not take ownership.
    static qzrenderer* GetCurrent();
    static void SetCurrent(qzrenderer* renderer);

    kind GetKind() const { return m_Kind; }

    // Makes the device texture of the record: reads its type, target, sizes, sampling and pixel data, writes
    // its uploaded sizes and replaces its renderer object. levelReduction -1: the renderer's own setting;
    // sizeLimit 0: none. False (and logged) for a type the back end cannot handle.
    virtual bool CreateDeviceTexture(void* shared, qztexture& texture, int32_t levelReduction, uint32_t sizeLimit) = 0;

    // The object that creation calls outside a command buffer are given; null when the back end needs none.
    virtual void* GetSharedObject() { return nullptr; }

    // Appends the texture unless it is queued already. pixels is the texture's own pixel list, freed after
    // creation when freePixels is set; it lives as long as the texture.
    static void QueueTexture(qztexture* texture, qzlist<uint8_t>* pixels, int32_t levelReduction, bool freePixels);
    // Takes the texture out, keeping the order of the rest; nothing when it is not queued.
    static void UnqueueTexture(const qztexture* texture);
    static bool IsTextureQueued(const qztexture* texture);
    static uint64_t GetQueuedTextureCount();
    // Copies the first bytes of a texture's pixel list under the queue lock, the lock ProcessPendingTextures
    // frees flagged pixels under, so a reader on another thread gets them whole or not at all. Returns the count
    // the list held; copy receives the bytes only when that is at least bytes, and is left empty otherwise.
    static uint64_t CopyPixels(const qzlist<uint8_t>& pixels, uint64_t bytes, qzlist<uint8_t>& copy);
    // Frees a texture's pixel list under the same lock, for textures created at once outside the queue.
    static void FreePixels(qzlist<uint8_t>& pixels);

    // Creates every queued texture in order through CreateDeviceTexture (no size limit), frees the pixels of
    // those flagged for it and empties the queue. Returns the number processed.
    uint32_t ProcessPendingTextures(void* shared);

private:
    kind m_Kind = kind::opengl;
};
