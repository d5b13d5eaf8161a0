#include "xgl/textures/qztexture_file.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "file/qzimage.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturevalue.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Where the file name starts: behind the last separator.
uint64_t FileNameStart(const qzstring_path& path)
{
    for (uint64_t i = path.GetLength(); i-- > 0;)
    {
        if (path[i] == u'/' || path[i] == u'\\')
        {
            return i + 1;
        }
    }
    return 0;
}

bool IsImageComplete(const qzimage& image)
{
    return image.data.count != 0 && image.width > 0 && image.height > 0 && image.components > 0 &&
           image.bits_per_component > 0;
}

uint64_t FileSaturatedSum(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The bytes the stored levels need: a file whose data is shorter would make the renderer read past it. Other
// targets than 2d are laid out by the renderer; whatever the layout, the top level holds every layer (or all six
// faces of a cube), which bounds the data from below.
uint64_t GetStoredLevelsSize(const qztexture& texture)
{
    const uint64_t top = qztexture_GetImageSize64(texture.width, texture.height, texture.type);
    if (texture.target != qztexture::kTarget2d)
    {
        uint64_t layers = 1; // 1d, buffer
        if (texture.target == 2)
        {
            layers = 6; // cube faces
        }
        else if (texture.target == 1 || texture.target == 3)
        {
            layers = uint64_t(std::max(texture.depth, 1)); // 3d slices, array layers
        }
        return top > UINT64_MAX / layers ? UINT64_MAX : top * layers;
    }
    const int32_t levels = std::max(texture.mip_count, 1);
    uint64_t total = 0;
    int32_t w = texture.width;
    int32_t h = texture.height;
    for (int32_t level = 0; level < levels; ++level)
    {
        total = FileSaturatedSum(total, qztexture_GetImageSize64(w, h, texture.type));
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return total;
}

// The file at candidate when it holds at least one byte; else the same path in another letter case, as content
// named on systems that ignore case expects. found is the existing spelling, which the cache keys on.
bool FindNonEmptyFile(const qzstring_path& candidate, qzstring_path& found)
{
    if (qzsysfile_GetFileSize(candidate) >= 1)
    {
        found = candidate;
        return true;
    }
    qzstring_path other;
    if (qzsysfile_FindPathIgnoringCase(candidate, other) && qzsysfile_GetFileSize(other) >= 1)
    {
        found = std::move(other);
        return true;
    }
    return false;
}

// RGB texels followed by an alpha from the companion's first component, or 255 without one.
void MergeAlpha(const qzimage& image, const qzimage* alpha, qzlist<uint8_t>& pixels)
{
    const uint64_t texels = uint64_t(image.width) * uint64_t(image.height);
    const uint64_t alphaStride = alpha != nullptr ? uint64_t(alpha->components) : 0;
    pixels.Resize(texels * 4);
    for (uint64_t i = 0; i < texels; ++i)
    {
        pixels[4 * i + 0] = image.data[3 * i + 0];
        pixels[4 * i + 1] = image.data[3 * i + 1];
        pixels[4 * i + 2] = image.data[3 * i + 2];
        pixels[4 * i + 3] = alpha != nullptr ? alpha->data[alphaStride * i] : 255;
    }
}
} // namespace

qzstring_path qzstring_ReplaceExtension(const qzstring_path& path, const char* extension)
{
    const uint64_t nameStart = FileNameStart(path);
    uint64_t end = path.GetLength();
    for (uint64_t i = path.GetLength(); i-- > nameStart;)
    {
        if (path[i] == u'.')
        {
            if (i != 0)
            {
                end = i;
            }
            break;
        }
    }
    qzstring_path result = end == path.GetLength() ? path : path.Substring(0, end - 1);
    result.AppendChars(1, ".");
    result.AppendChars(std::strlen(extension), extension);
    return result;
}

bool qztexture_ResolveFileName(const qzstring_path& name, qzstring_path& path)
{
    qzstring_path normalized = name;
    normalized.NormalizeSeparators();
    if (normalized.GetLength() < 5)
    {
        return false;
    }
    for (const char* extension : {"ttx", "basis", "bmp"})
    {
        qzstring_path found;
        if (!FindNonEmptyFile(qzstring_ReplaceExtension(normalized, extension), found))
        {
            continue;
        }
        // This build cannot transcode Basis data, so a bitmap of the same name stands in for the .basis file.
        qzstring_path bitmap;
        if (std::strcmp(extension, "basis") == 0 &&
            FindNonEmptyFile(qzstring_ReplaceExtension(normalized, "bmp"), bitmap))
        {
            found = std::move(bitmap);
        }
        path = std::move(found);
        return true;
    }
    return false;
}

bool qztexture_LoadTtx(const qzstring_path& path, qztexture& texture)
{
    // Keys the file leaves out keep the texture's values.
    qztexturevalue value;
    value.type = texture.type_text;
    value.target = texture.target_text;
    value.width = texture.width;
    value.height = texture.height;
    value.depth = texture.depth;
    value.nummipmap = texture.mip_count;
    value.data.Swap(texture.pixel_data);

    qz2file loader;
    const bool read = loader.LoadFile(path, qztyped_pointer{&qztype::Get<qztexturevalue>(), &value});
    texture.type_text = std::move(value.type);
    texture.target_text = std::move(value.target);
    texture.width = value.width;
    texture.height = value.height;
    texture.depth = value.depth;
    texture.mip_count = value.nummipmap;
    texture.pixel_data.Swap(value.data);
    if (!read || texture.width <= 0 || texture.height <= 0)
    {
        qzsysdebug::Debug(true, "qzxgl", "(failed to load texture '%s')\n", path);
        return false;
    }
    // A cached placeholder already carries the path, and lookups read listed names without its lock.
    if (!(texture.name == path))
    {
        texture.name = path;
    }
    texture.depth = std::max(texture.depth, 1);

    if (!(texture.type_text == qzstring_u8("type_basisu")))
    {
        texture.ParseTypeAndTargetText();
        // A level count past the end of the chain would send the renderer beyond the 1 × 1 level.
        texture.mip_count =
            std::min(texture.mip_count, qztexture_GetLevelCount(texture.width, texture.height, texture.type));
        const uint64_t needed = GetStoredLevelsSize(texture);
        if (texture.pixel_data.count < needed)
        {
            qzsysdebug::Debug(true, "qzxgl", "(texture data too short for '%s': %u bytes, %u needed)\n", path,
                              texture.pixel_data.count, needed);
            return false;
        }
        return true;
    }

    qzlist<uint8_t> basis;
    basis.Swap(texture.pixel_data);
    int32_t decodedWidth = 0;
    int32_t decodedHeight = 0;
    int32_t decodedType = 0;
    if (!qztexture_DecodeBasisData(path, basis, texture.pixel_data, decodedWidth, decodedHeight, decodedType))
    {
        qzsysdebug::Debug(true, "qzxgl", "(failed to decode bu image data for '%s')\n", path);
        return false;
    }
    if (decodedWidth != texture.width || decodedHeight != texture.height)
    {
        qzsysdebug::Debug(true, "qzxgl", "(wrong decoded image size:  expected=%ux%u  actual=%ux%u  file='%s')\n",
                          texture.width, texture.height, decodedWidth, decodedHeight, path);
        return false;
    }
    texture.type = decodedType;
    texture.target = qztexture::kTarget2d;
    texture.depth = 1;
    texture.UpdateTypeAndTargetText();
    return true;
}

bool qztexture_LoadBasis(const qzstring_path& path, qztexture& texture)
{
    // TODO: the Basis Universal transcoder is not packaged for this platform; files of this kind fail to load,
    // which callers already handle as a missing texture.
    (void)texture;
    qzsysdebug::Debug(true, "qzxgl", "(cannot load bu file '%s': no basis universal transcoder in this build)\n", path);
    return false;
}

bool qztexture_DecodeBasisData(const qzstring_path& name, const qzlist<uint8_t>& bytes, qzlist<uint8_t>& pixels,
                               int32_t& width, int32_t& height, int32_t& type)
{
    (void)bytes;
    pixels.Clear();
    width = 0;
    height = 0;
    type = qztexture::kTypeRgba;
    qzsysdebug::Debug(true, "qzxgl", "(cannot decode bu data of '%s': no basis universal transcoder in this build)\n",
                      name);
    return false;
}

bool qztexture_LoadBmp(const qzstring_path& path, qztexture& texture, bool bottomRowFirst)
{
    qzimage image;
    qzimage::LoadBmp(image, path.ToString(), !bottomRowFirst);
    if (!IsImageComplete(image))
    {
        return false;
    }
    const uint64_t texels = uint64_t(image.width) * uint64_t(image.height);
    if (image.data.count < texels * uint64_t(image.components))
    {
        return false;
    }
    switch (image.components)
    {
    case 1:
        texture.type = qztexture::kTypeR;
        texture.pixel_data.Swap(image.data);
        break;
    case 2:
        texture.type = qztexture::kTypeRg;
        texture.pixel_data.Swap(image.data);
        break;
    case 4:
        texture.type = qztexture::kTypeRgba;
        texture.pixel_data.Swap(image.data);
        break;
    case 3:
    {
        // Beside the bitmap, not in the working directory: another folder's companion of the same name must
        // not lend this bitmap its alpha.
        const uint64_t nameStart = FileNameStart(path);
        qzstring_path companion = nameStart > 0 ? path.Substring(0, nameStart - 1) : qzstring_path();
        companion.Append(path.GetFileNameWithoutExtension());
        companion.AppendChars(10, "_trans.bmp");
        qzimage alpha;
        const qzimage* alphaUsed = nullptr;
        if (qzsysfile_GetFileSize(companion) >= 1)
        {
            qzimage::LoadBmp(alpha, companion.ToString(), !bottomRowFirst);
            if (IsImageComplete(alpha))
            {
                if (alpha.width == image.width && alpha.height == image.height &&
                    alpha.data.count >= texels * uint64_t(alpha.components))
                {
                    alphaUsed = &alpha;
                }
                else
                {
                    qzsysdebug::Debug(true, "qzxgl",
                                      "WARNING: alpha bitmap '%s' is %dx%d, not %dx%d like its bitmap; alpha left "
                                      "opaque\n",
                                      companion, alpha.width, alpha.height, image.width, image.height);
                }
            }
        }
        MergeAlpha(image, alphaUsed, texture.pixel_data);
        texture.type = qztexture::kTypeRgba;
        break;
    }
    default:
        qzsysdebug::Debug(true, "qzxgl", "unsupported number of components (%d) while loading bmp\n", image.components);
        return false;
    }
    texture.target = qztexture::kTarget2d;
    texture.width = image.width;
    texture.height = image.height;
    texture.depth = 1;
    texture.mip_count = 0;
    texture.UpdateTypeAndTargetText();
    return true;
}
