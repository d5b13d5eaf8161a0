#include "qzfontbake.h"

#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "qzfontbake_segment.h"
#include "qzfontbake_sheet.h"
#include "xgl/textures/qzrenderer_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
uint32_t PowerOfTwoAtLeast(uint32_t value)
{
    uint32_t result = 1;
    while (result < value)
    {
        result <<= 1;
    }
    return result;
}

// One FreeType library and face, released on every path out.
class face_holder
{
public:
    face_holder() = default;
    face_holder(const face_holder&) = delete;
    face_holder& operator=(const face_holder&) = delete;

    ~face_holder()
    {
        if (face != nullptr)
        {
            FT_Done_Face(face);
        }
        if (library != nullptr)
        {
            FT_Done_FreeType(library);
        }
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

bool OpenFace(const std::string& ttfPath, uint32_t pixelSize, face_holder& ft)
{
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, ttfPath.c_str(), 0, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, pixelSize) != 0)
    {
        std::fprintf(stderr, "fontbake: cannot read '%s' at %u pixels\n", ttfPath.c_str(), pixelSize);
        return false;
    }
    return true;
}

// The rendered 8-bit coverage of one code, or false.
bool RenderGlyph(FT_Face face, uint32_t code)
{
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
    {
        std::fprintf(stderr, "fontbake: glyph %u cannot be rendered\n", code);
        return false;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0))
    {
        std::fprintf(stderr, "fontbake: glyph %u is not a grey top-down bitmap\n", code);
        return false;
    }
    return true;
}

// The mono layout's codes: all of printable ASCII, then the Latin-1 and Latin Extended-A letters and signs the face
// has, so unit names ("°", "µ") and the accented letters of language files draw.
std::vector<uint32_t> MonoCodes(FT_Face face)
{
    std::vector<uint32_t> codes;
    for (uint32_t code = qzfontbake::kFirstCode; code <= qzfontbake::kLastCode; ++code)
    {
        codes.push_back(code);
    }
    for (uint32_t code = qzfontbake::kFirstLatin1; code <= qzfontbake::kLastLatinExtendedA; ++code)
    {
        if (FT_Get_Char_Index(face, code) != 0)
        {
            codes.push_back(code);
        }
    }
    return codes;
}

bool BakeMono(const std::string& ttfPath, uint32_t pixelSize, qzrenderer_font& font)
{
    face_holder ft;
    if (!OpenFace(ttfPath, pixelSize, ft))
    {
        return false;
    }
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    const int32_t ascender = int32_t(metrics.ascender >> 6);
    const int32_t descender = int32_t(-(metrics.descender >> 6)); // below the base line, positive
    const int32_t lineHeight = ascender + descender;

    const std::vector<uint32_t> codes = MonoCodes(ft.face);
    uint32_t cellWidth = 1;
    for (uint32_t code : codes)
    {
        if (!RenderGlyph(ft.face, code))
        {
            return false;
        }
        cellWidth = std::max(cellWidth, uint32_t(ft.face->glyph->advance.x >> 6));
    }
    const uint32_t rows = (uint32_t(codes.size()) + qzfontbake::kColumns - 1) / qzfontbake::kColumns;
    const uint32_t atlasWidth = PowerOfTwoAtLeast(cellWidth * qzfontbake::kColumns);
    const uint32_t atlasHeight = PowerOfTwoAtLeast(uint32_t(lineHeight) * rows);

    font.height = lineHeight;
    font.origin = descender;
    font.caps_height = 0;
    font.texture_width = atlasWidth;
    font.texture_height = atlasHeight;
    font.texture_nummipmap = 1;
    font.texture_data.FreeAll();
    font.texture_data.Resize(uint64_t(atlasWidth) * atlasHeight, 0);
    font.glyph_list.FreeAll();

    for (uint32_t slotIndex = 0; slotIndex < uint32_t(codes.size()); ++slotIndex)
    {
        const uint32_t code = codes[slotIndex];
        if (!RenderGlyph(ft.face, code))
        {
            return false;
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        const int32_t cellX = int32_t((slotIndex % qzfontbake::kColumns) * cellWidth);
        const int32_t cellY = int32_t((slotIndex / qzfontbake::kColumns) * uint32_t(lineHeight));
        const uint32_t advance = uint32_t(slot->advance.x >> 6);
        if (code == 'H')
        {
            font.caps_height = slot->bitmap_top;
        }
        // The bitmap sits on the cell's base line; an accent on a capital that rises above the line moves down
        // as far as the cell's foot allows rather than lose its top. Coverage outside the cell is cut so
        // neighbours stay clean.
        int32_t rowInCell = ascender - slot->bitmap_top;
        if (rowInCell < 0)
        {
            const int32_t room = lineHeight - (rowInCell + int32_t(slot->bitmap.rows));
            rowInCell += std::clamp(room, 0, -rowInCell);
        }
        const int32_t left = cellX + slot->bitmap_left;
        const int32_t top = cellY + rowInCell;
        for (uint32_t row = 0; row < slot->bitmap.rows; ++row)
        {
            for (uint32_t column = 0; column < slot->bitmap.width; ++column)
            {
                const int32_t x = left + int32_t(column);
                const int32_t y = top + int32_t(row);
                if (x < cellX || x >= cellX + int32_t(advance) || y < cellY || y >= cellY + lineHeight)
                {
                    continue;
                }
                font.texture_data[uint64_t(y) * atlasWidth + uint64_t(x)] =
                    slot->bitmap.buffer[uint64_t(row) * uint64_t(slot->bitmap.pitch) + column];
            }
        }
        qzxfont_glyph glyph;
        glyph.code = code;
        glyph.width = advance;
        // Rows are stored top first, so the top of a cell has the smaller v.
        glyph.tx1 = float(cellX) / float(atlasWidth);
        glyph.ty1 = float(cellY) / float(atlasHeight);
        glyph.tx2 = float(cellX + int32_t(advance)) / float(atlasWidth);
        glyph.ty2 = float(cellY + lineHeight) / float(atlasHeight);
        font.glyph_list.PushBack(glyph);
    }
    return true;
}

// One glyph as FreeType renders it, kept from measuring the line height to placing the cell.
struct rendered_glyph
{
    uint32_t code = 0;
    uint32_t advance = 0; // pixels
    int32_t left = 0;     // bitmap's left edge from the pen
    int32_t top = 0;      // bitmap's top row above the base line
    uint32_t width = 0;
    uint32_t rows = 0;
    std::vector<uint8_t> coverage; // rows of width, top first
};

bool BakeProportional(const std::string& ttfPath, uint32_t pixelSize, qzrenderer_font& font)
{
    face_holder ft;
    if (!OpenFace(ttfPath, pixelSize, ft))
    {
        return false;
    }
    // The reader shows the "?" glyph for every code the file leaves out.
    if (FT_Get_Char_Index(ft.face, '?') == 0)
    {
        std::fprintf(stderr, "fontbake: '%s' has no '?'\n", ttfPath.c_str());
        return false;
    }
    std::vector<uint32_t> codes;
    for (uint32_t code = qzfontbake::kFirstCode; code <= qzfontbake::kLastCode; ++code)
    {
        codes.push_back(code);
    }
    for (uint32_t code = qzfontbake::kFirstLatin1; code <= qzfontbake::kLastLatin1; ++code)
    {
        codes.push_back(code);
    }

    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    int32_t ascender = int32_t(metrics.ascender >> 6);
    int32_t descender = int32_t(-(metrics.descender >> 6)); // below the base line, positive
    int32_t capsHeight = 0;
    std::vector<rendered_glyph> glyphs;
    for (uint32_t code : codes)
    {
        if (FT_Get_Char_Index(ft.face, code) == 0)
        {
            continue;
        }
        if (!RenderGlyph(ft.face, code))
        {
            return false;
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        rendered_glyph glyph;
        glyph.code = code;
        glyph.advance = uint32_t((slot->advance.x + 32) >> 6);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = slot->bitmap.width;
        glyph.rows = slot->bitmap.rows;
        for (uint32_t row = 0; row < glyph.rows; ++row)
        {
            const uint8_t* line = slot->bitmap.buffer + uint64_t(row) * uint64_t(slot->bitmap.pitch);
            glyph.coverage.insert(glyph.coverage.end(), line, line + glyph.width);
        }
        if (glyph.rows > 0)
        {
            // Accents on capitals rise above some faces' ascender: the cell grows rather than cut them.
            ascender = std::max(ascender, glyph.top);
            descender = std::max(descender, int32_t(glyph.rows) - glyph.top);
        }
        if (code == 'H')
        {
            capsHeight = glyph.top;
        }
        glyphs.push_back(std::move(glyph));
    }

    qzfontbake_sheet sheet(ascender + descender);
    for (const rendered_glyph& glyph : glyphs)
    {
        if (!sheet.AddCell(glyph.code, glyph.advance))
        {
            std::fprintf(stderr, "fontbake: '%s' at %u pixels does not fit %dx%d pixels\n", ttfPath.c_str(), pixelSize,
                         qzfontbake_sheet::kMaxWidth, qzfontbake_sheet::kMaxHeight);
            return false;
        }
        // The reader draws exactly the cell, so ink past the pen or the advance (the hook of j, the feet of A) is
        // lost: a bitmap that fits its advance moves into the cell by a pixel or so; a wider one keeps its place,
        // moved only as far as needed to lose no more than its excess width.
        const int32_t excess = int32_t(glyph.advance) - int32_t(glyph.width);
        const int32_t left = std::clamp(glyph.left, std::min(0, excess), std::max(0, excess));
        const int32_t top = ascender - glyph.top;
        for (uint32_t row = 0; row < glyph.rows; ++row)
        {
            for (uint32_t column = 0; column < glyph.width; ++column)
            {
                sheet.SetCoverage(left + int32_t(column), top + int32_t(row),
                                  glyph.coverage[uint64_t(row) * glyph.width + column]);
            }
        }
    }
    sheet.Finish(descender, capsHeight, font);
    return true;
}
} // namespace

bool qzfontbake::Bake(layout kind, const std::string& ttfPath, uint32_t pixelSize, qzrenderer_font& font)
{
    switch (kind)
    {
    case layout::mono:
        return BakeMono(ttfPath, pixelSize, font);
    case layout::proportional:
        return BakeProportional(ttfPath, pixelSize, font);
    case layout::segment:
        return qzfontbake_segment::Bake(pixelSize, font);
    }
    return false;
}

bool qzfontbake::BakeToBytes(layout kind, const std::string& ttfPath, uint32_t pixelSize, qzlist<uint8_t>& bytes)
{
    qzrenderer_font font;
    if (!Bake(kind, ttfPath, pixelSize, font))
    {
        return false;
    }
    bytes.Clear();
    qz2file::WriteBinary(bytes, {&qztype::Get<qzrenderer_font>(), &font});
    return true;
}

bool qzfontbake::BakeToFile(layout kind, const std::string& ttfPath, uint32_t pixelSize, const std::string& outPath)
{
    qzlist<uint8_t> bytes;
    if (!BakeToBytes(kind, ttfPath, pixelSize, bytes))
    {
        return false;
    }
    const std::string temporary = outPath + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.begin()), std::streamsize(bytes.GetCount()));
        if (!file.good())
        {
            std::fprintf(stderr, "fontbake: cannot write '%s'\n", temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, outPath, error);
    if (error)
    {
        std::fprintf(stderr, "fontbake: cannot replace '%s': %s\n", outPath.c_str(), error.message().c_str());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
