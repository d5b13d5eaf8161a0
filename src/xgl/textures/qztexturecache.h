#pragma once
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzstring_path;

// How LoadTexture makes and hands over a texture. The defaults are those of mesh textures.
struct qztexture_loadoptions
{
    int32_t nearest = 0;             // nonzero: point sampling
    int32_t clamp_s = 0;             // 1: clamp to edge along s
    int32_t clamp_t = 0;             // 1: clamp to edge along t
    bool mipmapped = true;           // the renderer builds the chain from the one level of a bitmap
    bool keep_from_renderer = false; // loaded and cached only; the pixels stay in memory for the caller
    bool free_pixels = true;         // the memory copy goes once the renderer has created the texture
    float anisotropy = 0.0f;         // below 0 is stored as 0
    int32_t level_reduction = -1;    // passed to the renderer's creation; -1: its own setting
    bool bottom_row_first = true;    // bitmaps: the first row of the pixels is the bottom row of the picture
    bool defer_creation = true;      // created from the renderer's queue even where it could be created at once

    // The form that keeps the pixels for the caller and gives the renderer nothing.
    static qztexture_loadoptions KeepPixels()
    {
        qztexture_loadoptions options;
        options.keep_from_renderer = true;
        options.free_pixels = false;
        return options;
    }
};

// The system-wide list through which textures are found by name. It holds them weakly: a texture lives as
// long as some qztexture_ref does, and the last release takes it out. New textures are handed to the
// current renderer, at once or through its creation queue. Any thread. Lock order wherever several are
// held: this cache's lock, then a texture's lock, then the renderer's queue lock.
class qztexturecache
{
public:
    // The first texture of exactly that name (case-sensitive); empty when none, or when it is dying or its
    // load failed. Waits while that texture is still being loaded by another thread.
    static qztexture_ref Find(const qzstring_path& name);

    // A texture from pixel data in memory (copied; null for none), stored under the lower-cased name. Unless
    // unique, an existing texture of that name, type, target and sizes is shared and the pixels ignored.
    // singleLevel: one level, not mipmapped; otherwise the full chain's level count and mipmapped.
    // createNow: created at once when the current renderer is OpenGL and may create on this thread, else queued.
    static qztexture_ref CreateTexture(const qzstring_path& name, int32_t type, int32_t target, int32_t width,
                                       int32_t height, int32_t depth, const qzlist<uint8_t>* pixels, bool singleLevel,
                                       int32_t clampS, int32_t clampT, int32_t nearest, float anisotropy, bool unique,
                                       bool createNow);

    // Registers a texture whose renderer object a back end has already made; nothing goes to the renderer.
    static qztexture_ref AdoptTexture(qztexture&& description);

    // Loads a texture file by name (".ttx", then ".basis", then ".bmp" in place of the name's extension) or
    // shares the cached one. Empty, with a log line, when no file was found or it could not be loaded; empty
    // without one for a name shorter than 5 characters.
    static qztexture_ref LoadTexture(const qzstring_path& name, const qztexture_loadoptions& options);

    static uint64_t GetCount(); // entries, dying ones included
    // Bytes of every level and layer of the live textures; one that is still loading counts as 0.
    static uint64_t GetLiveBytes();
    // The same sum over the live textures chosen says yes to.
    static uint64_t GetLiveBytes(bool (*chosen)(const qztexture& texture));
    // Bytes of every level and layer of one texture as the renderer holds it.
    static uint64_t GetTextureBytes(const qztexture& texture);
    // Bytes of pixel data the live textures still hold in memory (kept after the upload, or not uploaded yet).
    static uint64_t GetPixelBytes();

private:
    friend class qztexture_ref;

    // The last holder's release: takes the texture out of the list and the creation queue, then destroys it.
    static void ReleaseLast(qztexture_block& block);
};
