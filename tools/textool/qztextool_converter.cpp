/*
 * Converts a BMP into a binary texture record in three steps that Convert chains. LoadRgba checks
 * the header and has the texture loader decode the file to RGBA, MakeValue encodes that image
 * level by level into one run of bytes, and WriteTtx serialises the record. A step runs only when
 * the one before it succeeded. Type, fit and mipmaps must be set beforehand; of the three steps
 * only MakeValue reads them, so the static ones need no configured converter.
 */
#include "textool/qztextool_converter.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "file/qzimage.h"
#include "textool/qztextool_mipchain.h"
#include "textool/qztextool_recipeimage.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturevalue.h"

#include <cstring>
#include <utility>

namespace
{
// One supported texture type. SetType searches the table by either name and MakeValue by number,
// so a type needs a row here to be both selectable and storable.
struct typename_row
{
    const char* short_name;
    // Also the text that MakeValue stores in the record's type field.
    const char* text;
    int32_t type;
};

// clang-format off
constexpr typename_row kTypes[] = {
    {"rgba",  "type_rgba",           qztexture::kTypeRgba},
    {"dxt1",  "type_rgb_s3tc_dxt1",  qztexture::kTypeRgbS3tcDxt1},
    {"dxt1a", "type_rgba_s3tc_dxt1", qztexture::kTypeRgbaS3tcDxt1},
    {"dxt5",  "type_rgba_s3tc_dxt5", qztexture::kTypeRgbaS3tcDxt5},
};

// clang-format on

qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// Assembles four bytes with the lowest first, as BMP stores its numbers, whatever the host's byte
// order: 36 00 00 00 gives 54. The list must reach at least to at + 3.
uint32_t GetU32(const qzlist<uint8_t>& bytes, uint64_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
} // namespace

// Matches whole names, case included. On false the earlier type stays in force.
bool qztextool_converter::SetType(const std::string& text)
{
    for (const typename_row& row : kTypes)
    {
        if (text == row.short_name || text == row.text)
        {
            m_Type = row.type;
            return true;
        }
    }
    return false;
}

// An empty text matches neither fit and returns false, leaving the fit as it was.
bool qztextool_converter::SetFit(const std::string& text)
{
    if (text == "principal_axis" || text == "pca")
    {
        m_Fit = qztexture_blockencoder::Fit::PrincipalAxis;
        return true;
    }
    if (text == "bounding_box" || text == "box")
    {
        m_Fit = qztexture_blockencoder::Fit::BoundingBox;
        return true;
    }
    return false;
}

bool qztextool_converter::CheckBmp(const std::string& path, std::string& error)
{
    constexpr uint64_t kHeaderBytes = 54; // file header and the 40-byte information header
    qzlist<uint8_t> header;
    // The comparison is signed, so a negative result counts as a failed read just as a short file
    // does.
    if (qzsysfile_ReadFile(ToPath(path), header, 0, kHeaderBytes) < int64_t(kHeaderBytes))
    {
        error = "'" + path + "' cannot be read or is too short for a BMP";
        return false;
    }
    // Offset 14 holds the size of the information header; below 40 the fields read next would not
    // lie at these offsets.
    if (header[0] != 'B' || header[1] != 'M' || GetU32(header, 14) < 40)
    {
        error = "'" + path + "' is not a Windows BMP";
        return false;
    }
    const int32_t width = int32_t(GetU32(header, 18));
    const int32_t height = int32_t(GetU32(header, 22));
    const uint32_t bits = uint32_t(header[28]) | uint32_t(header[29]) << 8;
    const uint32_t compression = GetU32(header, 30);
    if (bits != 24 && bits != 32)
    {
        error = "'" + path + "' has " + std::to_string(bits) + " bits per texel; only 24 and 32 are read";
        return false;
    }
    // 0 means plain rows and 3 bit fields, whose texels are uncompressed too.
    if (compression != 0 && compression != 3)
    {
        error = "'" + path + "' is compressed; only uncompressed BMPs are read";
        return false;
    }
    // A negative height stores the top row first; INT32_MIN has no magnitude and fails the range check.
    const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    // Refused from the header alone, before LoadRgba lets the loader decode any texels.
    if (width < 1 || width > qztextool_recipeimage::kMaxSize || rows < 1 || rows > qztextool_recipeimage::kMaxSize)
    {
        error = "'" + path + "' is " + std::to_string(width) + "x" + std::to_string(rows) +
                "; each side must lie between 1 and " + std::to_string(qztextool_recipeimage::kMaxSize);
        return false;
    }
    return true;
}

bool qztextool_converter::LoadRgba(const std::string& path, qzimage& rgba, std::string& error)
{
    if (!CheckBmp(path, error))
    {
        return false;
    }
    qzlist<uint8_t> none;
    qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 1, 0, 0, 0, false, 0, 0.0f, ToPath(path), none);
    // The type is tested after loading because the image below is labelled as four components of 8
    // bits whatever the loader produced.
    if (!qztexture_LoadBmp(ToPath(path), texture, true) || texture.type != qztexture::kTypeRgba)
    {
        error = "'" + path + "' could not be read as a 24- or 32-bit BMP";
        return false;
    }
    rgba.Clear();
    rgba.width = texture.width;
    rgba.height = texture.height;
    rgba.components = 4;
    rgba.bits_per_component = 8;
    // The texels change hands without a copy; the list swapped out goes away with the local
    // texture.
    rgba.data.Swap(texture.pixel_data);
    return true;
}

// Appends the levels from largest to smallest with no gaps: a 4 × 2 rgba image with three levels
// gives 32 + 8 + 4 = 44 bytes. The image must hold width × height × 4 bytes. On false the record
// may be partly filled and must not be used.
bool qztextool_converter::MakeValue(const qzimage& rgba, qztexturevalue& value) const
{
    const char* text = nullptr;
    for (const typename_row& row : kTypes)
    {
        if (row.type == m_Type)
        {
            text = row.text;
        }
    }
    if (text == nullptr || rgba.components != 4 || rgba.width < 1 || rgba.height < 1)
    {
        return false;
    }
    const int32_t levels = m_Mipmaps ? qztexture_GetLevelCount(rgba.width, rgba.height, m_Type) : 1;
    value.type = qzstring_u8::ConstructFromChars(std::strlen(text), text);
    value.target = "target_2d";
    value.width = rgba.width;
    value.height = rgba.height;
    value.depth = 1;
    value.nummipmap = levels;
    value.data.Clear();
    value.data.Reserve(qztexture_GetDataSize64(rgba.width, rgba.height, m_Type, m_Mipmaps));
    const qztexture_blockencoder encoder(m_Fit);
    qzimage level;
    level.width = rgba.width;
    level.height = rgba.height;
    level.components = 4;
    level.bits_per_component = 8;
    // A working copy, since each pass replaces level with its half while the caller's image is
    // const.
    level.data = rgba.data;
    for (int32_t i = 0; i < levels; ++i)
    {
        if (m_Type == qztexture::kTypeRgba)
        {
            // The old count is kept before Resize changes it: it is where this level begins.
            const uint64_t start = value.data.count;
            value.data.Resize(start + level.data.count);
            std::memcpy(value.data.data + start, level.data.data, level.data.count);
        }
        else if (!encoder.EncodeImage(level.data.data, level.width, level.height, m_Type, value.data))
        {
            return false;
        }
        // The last level has no successor, so nothing is halved after it.
        if (i + 1 < levels)
        {
            qzimage next;
            qztextool_mipchain::Halve(level, next);
            std::swap(level.width, next.width);
            std::swap(level.height, next.height);
            level.data.Swap(next.data);
        }
    }
    // Readers find a level by computing sizes, so a total that differs from the computed one is a
    // failure.
    return value.data.count == qztexture_GetDataSize64(rgba.width, rgba.height, m_Type, m_Mipmaps);
}

bool qztextool_converter::WriteTtx(const qztexturevalue& value, const std::string& path, std::string& error)
{
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, qztyped_pointer{&qztype::Get<qztexturevalue>(), const_cast<qztexturevalue*>(&value)});
    if (!qzsysfile_WriteFile(ToPath(path), bytes))
    {
        error = "'" + path + "' could not be written";
        return false;
    }
    return true;
}

bool qztextool_converter::Convert(const std::string& bmpPath, const std::string& ttxPath, std::string& error) const
{
    qzimage rgba;
    if (!LoadRgba(bmpPath, rgba, error))
    {
        return false;
    }
    qztexturevalue value;
    if (!MakeValue(rgba, value))
    {
        // MakeValue reports no reason of its own, so the message is made here.
        error = "'" + bmpPath + "' could not be encoded";
        return false;
    }
    return WriteTtx(value, ttxPath, error);
}
