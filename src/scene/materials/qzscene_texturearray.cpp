/*
 * Builds 2D array textures out of single image files. Each image is loaded into memory with its
 * pixels kept, checked against the first one and against the length of its own mip chain, and
 * collected in a list. PackLevels then interleaves the chains into one block, which goes to the
 * texture cache as a single upload. The general builder drops a source that does not fit and
 * carries on, while the caustics builder gives up at the first bad frame.
 */
#include "scene/materials/qzscene_texturearray.h"

#include "core/sys/qzsysdebug.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kCausticsFrames = 32;
constexpr int32_t kTarget2dArray = 3;
constexpr float kArrayAnisotropy = 16.0f;

// Sources are read straight from memory and never uploaded on their own.
qztexture_loadoptions SourceOptions()
{
    qztexture_loadoptions options = qztexture_loadoptions::KeepPixels();
    options.nearest = 1;
    options.clamp_s = 1;
    options.clamp_t = 1;
    options.mipmapped = false;
    options.anisotropy = 0.0f;
    return options;
}

// Bytes of the chain's first levels: the offset of level `levels` in a source's pixel data.
uint64_t ChainBytes(int32_t width, int32_t height, int32_t type, int32_t levels)
{
    // Sizes are halved per level and held at 1, so an 8 x 4 image with levels = 3 sums 8 x 4, 4 x
    // 2 and 2 x 1. With levels = 0 the result is 0, the offset of the base level.
    uint64_t bytes = 0;
    for (int32_t level = 0; level < levels; ++level)
    {
        bytes += qztexture_GetImageSize64(width, height, type);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return bytes;
}

// Whether the source's pixel data holds every level the array takes from it; a shorter one would be read past.
bool HoldsChain(const qztexture& source, int32_t levels)
{
    // Data longer than the chain is accepted, since PackLevels copies just the levels it is asked
    // for.
    return source.pixel_data.count >= ChainBytes(source.width, source.height, source.type, levels);
}

// Level by level, every source's slice of that level in source order: the layout of an array's full chain.
qzlist<uint8_t> PackLevels(const qzlist<qztexture_ref>& sources, int32_t width, int32_t height, int32_t type,
                           int32_t levels)
{
    qzlist<uint8_t> packed;
    // The reservation is a first estimate of four bytes per base-level pixel and source. The
    // Resize calls below set the real length.
    packed.Reserve(uint64_t(width) * uint64_t(height) * 4 * sources.count);
    uint64_t offset = 0;
    for (int32_t level = 0; level < levels; ++level)
    {
        // The shift gives the same sizes as the repeated halving in ChainBytes: a height of 2 at
        // level 2 shifts to 0 and is held at 1. Both must agree, or the offsets checked there
        // would not be those read here.
        const int32_t levelWidth = width >> level > 1 ? width >> level : 1;
        const int32_t levelHeight = height >> level > 1 ? height >> level : 1;
        const uint64_t size = qztexture_GetImageSize64(levelWidth, levelHeight, type);
        for (const qztexture_ref& source : sources)
        {
            // The old end is noted before the resize, and packed.data is read after it, because
            // growing the list may move its storage.
            const uint64_t start = packed.count;
            packed.Resize(start + size);
            std::memcpy(packed.data + start, source->pixel_data.data + offset, size);
        }
        // One offset serves the whole list because the sources share size and type. It moves on
        // after the inner loop, once the level has been copied from each of them.
        offset += size;
    }
    return packed;
}

void LogInvalid(const qzstring_u8& name)
{
    qzsysdebug::Debug(true, "qzscene", "(invalid texture '%s')\n", name);
}

qzstring_u8 ToBytes(const qzstring_path& path)
{
    const qzstring text = path.ToString();
    return qzstring_u8::ConstructFromString(text);
}
} // namespace

qztexture_ref qzscene_CreateTextureArray(const qzstring_path& folder, const qzlist<qzstring>& names,
                                         const qzstring_path& arrayName)
{
    qzsysdebug::Debug(false, "qzscene", "creating 2d texture array with %u textures:\n", uint32_t(names.count));
    qzlist<qztexture_ref> sources;
    sources.Reserve(128);
    int32_t levels = 0;
    for (const qzstring& name : names)
    {
        const qzstring_path path = folder.ConcatString(name);
        // The resolved name only tells whether a file exists; the load below goes by the
        // unresolved path.
        qzstring_path file;
        const qzstring_u8 given = qzstring_u8::ConstructFromString(name);
        if (!qztexture_ResolveFileName(path, file))
        {
            LogInvalid(given);
            continue;
        }
        qztexture_ref source = qztexturecache::LoadTexture(path, SourceOptions());
        if (!source)
        {
            LogInvalid(given);
            continue;
        }
        // The first accepted source sets the size and type, so the order of names matters. With a
        // missing first name, a 256 x 256 second and a 128 x 128 third, the second becomes the
        // reference and the third is dropped.
        if (sources.count != 0)
        {
            const qztexture& reference = *sources[0].Get();
            if (source->width != reference.width || source->height != reference.height ||
                source->type != reference.type)
            {
                qzsysdebug::Debug(
                    true, "qzscene", "( invalid texture '%s':  w=%u  h=%u  type=%s -> needs w=%u  h=%u  type=%s)\n",
                    source->GetName(), uint32_t(source->width), uint32_t(source->height), source->type_text,
                    uint32_t(reference.width), uint32_t(reference.height), reference.type_text);
                continue;
            }
        }
        const int32_t sourceLevels = qztexture_GetLevelCount(source->width, source->height, source->type);
        if (!HoldsChain(*source.Get(), sourceLevels))
        {
            LogInvalid(given);
            continue;
        }
        // Accepted sources agree in size and type, so this assigns the same level count again for
        // the later ones.
        levels = sourceLevels;
        sources.PushBack(source);
    }
    if (sources.count == 0)
    {
        qzsysdebug::Debug(true, "qzscene", "(no textures for array)\n");
        return qztexture_ref();
    }
    const qztexture& reference = *sources[0].Get();
    const int32_t width = reference.width;
    const int32_t height = reference.height;
    const int32_t type = reference.type;
    const qzstring_u8 typeText = reference.type_text;
    const qzlist<uint8_t> packed = PackLevels(sources, width, height, type, levels);
    // The depth counts accepted sources, not names. If the second of four names is dropped, the
    // third name becomes layer 1 and the depth is 3, so a caller cannot take a name's index as its
    // layer.
    const int32_t depth = int32_t(sources.count);
    qztexture_ref array = qztexturecache::CreateTexture(arrayName, type, kTarget2dArray, width, height, depth, &packed,
                                                        false, 1, 1, 0, kArrayAnisotropy, true, false);
    qzsysdebug::Debug(false, "qzscene", "  texture array '%s':  w=%u  h=%u  d=%u  type=%s\n", ToBytes(arrayName),
                      uint32_t(width), uint32_t(height), uint32_t(depth), typeText);
    return array;
}

qztexture_ref qzscene_GetCausticsTexture()
{
    qzstring_path file;
    // This test comes before the cache lookup, so without frame 00 the result is empty even if the
    // array is already cached.
    if (!qztexture_ResolveFileName("texture/caustics/caustics00", file))
    {
        return qztexture_ref();
    }
    qztexture_ref found = qztexturecache::Find("caustics_texture");
    if (found)
    {
        return found;
    }
    qzlist<qztexture_ref> frames;
    frames.Reserve(kCausticsFrames);
    int32_t levels = 0;
    for (uint32_t k = 0; k < kCausticsFrames; ++k)
    {
        char name[64];
        std::snprintf(name, sizeof name, "texture/caustics/caustics%02u", k);
        qztexture_ref frame =
            qztexturecache::LoadTexture(qzstring_path::ConstructFromChars(sizeof name, name), SourceOptions());
        // One odd frame would leave a hole in the animation (or a read past its data): no caustics then.
        const bool fits = frame && (k == 0 || (frame->width == frames[0]->width && frame->height == frames[0]->height &&
                                               frame->type == frames[0]->type));
        // The level count comes from frame 00 and must be set before HoldsChain uses it below; the
        // later frames are measured against the same count.
        if (k == 0 && frame)
        {
            levels = qztexture_GetLevelCount(frame->width, frame->height, frame->type);
        }
        // A frame that did not load makes fits false, which keeps HoldsChain from dereferencing an
        // empty reference.
        if (!fits || !HoldsChain(*frame.Get(), levels))
        {
            LogInvalid(qzstring_u8::ConstructFromChars(sizeof name, name));
            return qztexture_ref();
        }
        frames.PushBack(frame);
    }
    const qztexture& first = *frames[0].Get();
    const qzlist<uint8_t> packed = PackLevels(frames, first.width, first.height, first.type, levels);
    // The loop ends normally only with the full set of frames collected, so the constant is also
    // the length of the list.
    return qztexturecache::CreateTexture("caustics_texture", first.type, kTarget2dArray, first.width, first.height,
                                         int32_t(kCausticsFrames), &packed, false, 0, 0, 0, kArrayAnisotropy, false,
                                         false);
}
