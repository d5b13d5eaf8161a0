/*
 * Loads a bitmap font and turns strings into textured quads. Load fills the members that
 * DeclareMembers binds to file keys, gives the atlas either to the caller or to a texture and
 * shader, and then has BuildGlyphTable turn the file's records into an array indexed by character
 * code. The text methods look units up in that array, so a load must have completed first. The
 * string methods share one template that appends to two process-wide lists, while AddGlyphQuads
 * writes into lists its caller passes.
 */
#include "xgl/textures/qzrenderer_font.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "file/qz2file.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr char kModule[] = "qzrenderer_font";
// Code of '?', whose glyph fills the gaps in the table.
constexpr uint32_t kQuestionMark = 63;
constexpr uint32_t kMaxCode = 0xFFFF; // codes are UTF-16 units

// Function-local, so it is built on the first call; one instance serves all fonts, and the count
// AppendText starts from includes what other fonts have appended.
qzlist<qzrenderer_vertex4>& GlyphVertices()
{
    static qzlist<qzrenderer_vertex4> vertices;
    return vertices;
}

qzlist<uint16_t>& GlyphIndices()
{
    static qzlist<uint16_t> indices;
    return indices;
}

// Truncated to an integer and kept to its low 8 bits; a value no integer holds (NaN, huge) gives 0.
uint8_t ChannelByte(float channel)
{
    // 1.0 gives 255 and 0.5 gives 127, as 127.5 is truncated. Nothing is clamped: 2.0 gives 510,
    // whose low byte is 254.
    const double value = double(channel) * 255.0;
    // Written as a negated pair because NaN fails both comparisons and so takes the early return
    // too; the integer conversion below then stays in range.
    if (!(value > -2147483648.0 && value < 2147483648.0))
    {
        return 0;
    }
    return uint8_t(uint32_t(int64_t(value)) & 0xFFu);
}

// A null colour gives opaque white.
void ColourBytes(const float colour[4], uint8_t bytes[4])
{
    for (int32_t i = 0; i < 4; ++i)
    {
        bytes[i] = colour != nullptr ? ChannelByte(colour[i]) : 255;
    }
}

uint32_t UnitOf(const qzstring& text, uint64_t i)
{
    return text[i];
}

// Through uint8_t a byte such as 0xE9 becomes 233; a signed char widened directly would give
// 4294967273 and miss the table. Each byte is one lookup, with no decoding of multi-byte
// sequences.
uint32_t UnitOf(const qzstring_u8& text, uint64_t i)
{
    return uint8_t(text.GetData()[i]);
}
} // namespace

// The strings are the keys in the font file, so changing one stops existing files from filling
// that field.
void qzrenderer_font::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("height", &qzrenderer_font::height));
    type.AddMember(qzmember_Declare("origin", &qzrenderer_font::origin));
    type.AddMember(qzmember_Declare("caps_height", &qzrenderer_font::caps_height));
    type.AddMember(qzmember_Declare("texture_width", &qzrenderer_font::texture_width));
    type.AddMember(qzmember_Declare("texture_height", &qzrenderer_font::texture_height));
    type.AddMember(qzmember_Declare("texture_nummipmap", &qzrenderer_font::texture_nummipmap));
    type.AddMember(qzmember_Declare("texture_data", &qzrenderer_font::texture_data));
    type.AddMember(qzmember_Declare("glyph_list", &qzrenderer_font::glyph_list));
}

QZ_REGISTER_TYPE(qzrenderer_font);

qzrenderer_font::qzrenderer_font(const qzstring_path& fontPath)
    : m_Path(fontPath)
{
}

qzrenderer_font::~qzrenderer_font()
{
    glyph_list.FreeAll();
    m_Texture.Release();
    texture_data.FreeAll();
}

qzlist<qzrenderer_vertex4>& qzrenderer_font::GetGlyphVertices()
{
    return GlyphVertices();
}

qzlist<uint16_t>& qzrenderer_font::GetGlyphIndices()
{
    return GlyphIndices();
}

void qzrenderer_font::Unload()
{
    m_Texture.Release();
    glyph_list.FreeAll();
    texture_data.FreeAll();
    m_Shader.GetProgram().Release();
    // Replaces the set Load applied, so the shader no longer refers to the atlas released above.
    m_Shader.ApplyTextures(nullptr, qzxgltexture_set());
}

// Always returns false, so that Load can log and leave in one statement.
bool qzrenderer_font::LoadFailed()
{
    qzsysdebug::Debug(true, kModule, "(failed to load font '%s'\n", m_Path);
    return false;
}

bool qzrenderer_font::Load(const qzstring_path& fontPath, int32_t textureOption, qzlist<uint8_t>* pixels,
                           uint32_t* atlasWidth, uint32_t* atlasHeight)
{
    // Set before anything can fail: the messages below, LoadFailed and the texture's name all read
    // m_Path.
    m_Path = fontPath;
    qzsysdebug::Debug(false, kModule, "loading font '%s'=", m_Path);
    // The loader fills lists in place: a second load must not append to the first one's records.
    glyph_list.FreeAll();
    texture_data.FreeAll();
    qz2file loader;
    if (!loader.LoadFile(m_Path, {&qztype::Get<qzrenderer_font>(), this}))
    {
        return LoadFailed();
    }
    // The texture and any caller read width × height bytes: a short atlas is a damaged file, not a read past its
    // end.
    if (texture_data.GetCount() < uint64_t(texture_width) * uint64_t(texture_height))
    {
        // The product above is taken in 64 bits because 65536 × 65536 is 0 in 32 bits, and any
        // data would then pass as long enough.
        qzsysdebug::Debug(true, kModule, "(font '%s': atlas %ux%u holds only %llu bytes)\n", m_Path, texture_width,
                          texture_height, static_cast<unsigned long long>(texture_data.GetCount()));
        return LoadFailed();
    }

    if (pixels != nullptr)
    {
        *pixels = std::move(texture_data);
        // Leaves the member empty whatever state the move put it in.
        texture_data = qzlist<uint8_t>();
        if (atlasWidth != nullptr)
        {
            *atlasWidth = texture_width;
        }
        if (atlasHeight != nullptr)
        {
            *atlasHeight = texture_height;
        }
    }
    else
    {
        // Loaded before the texture is made, so a shader failure returns without a new atlas
        // texture.
        if (!m_Shader.Load())
        {
            return false;
        }
        // Screen text is drawn pixel for pixel; text placed in the world is minified and wants its mip chain.
        const bool singleLevel = textureOption == 0;
        m_Texture = qztexturecache::CreateTexture(m_Path, 0, 0, int32_t(texture_width), int32_t(texture_height), 1,
                                                  &texture_data, singleLevel, 1, 1, 0, 0.0f, false, true);
        qzxgltexture_set textures;
        textures.Add(0, m_Texture.Get());
        m_Shader.ApplyTextures(nullptr, textures);
    }

    // Needed on both paths: until here glyph_list holds the records in file order, and lookups by
    // code would find the wrong glyphs.
    BuildGlyphTable();
    qzsysdebug::Debug(false, kModule, "(%dx%d) (h=%d) (nc=%d) ok\n", texture_width, texture_height, height,
                      static_cast<int32_t>(glyph_list.GetCount()));
    return true;
}

// Two passes: the first finds the table size and the '?' glyph, the second puts each record at its
// code. Codes 63, 65 and 66 give 67 entries, of which 64 and 0 to 62 are copies of '?'. Without a
// '?' record the gaps hold a default-constructed glyph.
bool qzrenderer_font::BuildGlyphTable()
{
    uint32_t size = 0;
    qzxfont_glyph fallback;
    for (const qzxfont_glyph& glyph : glyph_list)
    {
        // A code beyond the UTF-16 range would size the table from a hostile 32-bit value.
        if (glyph.code > kMaxCode)
        {
            qzsysdebug::Debug(false, kModule, "WARNING: font '%s': glyph code %u skipped\n", m_Path, glyph.code);
            continue;
        }
        // The addition cannot overflow after the check above, and the table stays within 65,536
        // entries.
        size = std::max(size, glyph.code + 1);
        if (glyph.code == kQuestionMark)
        {
            fallback = glyph;
        }
    }
    qzlist<qzxfont_glyph> table;
    table.AssignFill(size, fallback);
    for (const qzxfont_glyph& glyph : glyph_list)
    {
        // Same filter as in the first pass, since the skipped codes lie past the table's end. Of
        // two records with one code, the later wins.
        if (glyph.code <= kMaxCode)
        {
            table[glyph.code] = glyph;
        }
    }
    glyph_list = std::move(table);
    return true;
}

// Walks the text once, moving x right by the scaled width of each drawn glyph. y stays as given:
// no unit is treated as a line break.
template <typename Text>
uint32_t qzrenderer_font::AppendText(float x, float y, float scale, const Text& text, const float colour[4])
{
    qzlist<qzrenderer_vertex4>& vertices = GlyphVertices();
    qzlist<uint16_t>& indices = GlyphIndices();
    uint8_t callColour[4];
    ColourBytes(colour, callColour);
    // A working copy, so that callColour is still there for "#!" to restore.
    uint8_t current[4] = {callColour[0], callColour[1], callColour[2], callColour[3]};
    const float h = float(height) * scale;
    const uint64_t length = text.GetLength();
    const uint64_t tableSize = glyph_list.GetCount();
    uint32_t appended = 0; // indices
    for (uint64_t i = 0; i < length; ++i)
    {
        // Counts only drawn glyphs, 6 indices each: 682 × 6 is exactly 4092. Escapes and skipped
        // units cost nothing.
        if (appended >= kMaxIndicesPerCall)
        {
            break;
        }
        const uint32_t unit = UnitOf(text, i);
        // Units past the table are dropped without moving x; gaps inside it were filled by
        // BuildGlyphTable.
        if (unit >= tableSize)
        {
            continue;
        }
        // A '#' that ends the text or precedes any other character falls through and is looked up
        // as an ordinary glyph.
        if (unit == '#' && i + 1 < length)
        {
            const uint32_t next = UnitOf(text, i + 1);
            static constexpr uint8_t kRed[4] = {255, 0, 0, 255};
            static constexpr uint8_t kGreen[4] = {0, 127, 0, 255};
            static constexpr uint8_t kBlue[4] = {0, 0, 255, 255};
            const uint8_t* escape = next == 'r'   ? kRed
                                    : next == 'g' ? kGreen
                                    : next == 'b' ? kBlue
                                    : next == '!' ? callColour
                                                  : nullptr;
            if (escape != nullptr)
            {
                std::copy(escape, escape + 4, current);
                // Together with the loop's own step this passes both characters: "#rAB" draws A
                // and B in red.
                ++i;
                continue;
            }
        }
        const qzxfont_glyph& glyph = glyph_list[unit];
        if (glyph.width == 0)
        {
            continue;
        }
        // 16-bit indices: a batch past 65,536 vertices would wrap and draw other glyphs.
        if (vertices.GetCount() + 4 > kMaxBatchVertices)
        {
            // exchange returns the previous value, so the message is logged once for each text
            // type the template is built for, not once per dropped string.
            static std::atomic<bool> warned = false;
            if (!warned.exchange(true))
            {
                qzsysdebug::Debug(false, kModule, "WARNING: glyph batch full (%u vertices); text dropped\n",
                                  kMaxBatchVertices);
            }
            break;
        }
        // At most 65,532 after the check above, so this and the three indices after it fit in 16
        // bits.
        const uint16_t b = static_cast<uint16_t>(vertices.GetCount());
        const float w = float(glyph.width) * scale;
        // The corners go round the quad from (x, y + h); ty1 belongs to the y + h edge and ty2 to
        // the y edge.
        const qzrenderer_vertex4 quad[4] = {
            {{x, y + h}, {glyph.tx1, glyph.ty1}, {current[0], current[1], current[2], current[3]}},
            {{x, y}, {glyph.tx1, glyph.ty2}, {current[0], current[1], current[2], current[3]}},
            {{x + w, y}, {glyph.tx2, glyph.ty2}, {current[0], current[1], current[2], current[3]}},
            {{x + w, y + h}, {glyph.tx2, glyph.ty1}, {current[0], current[1], current[2], current[3]}},
        };
        for (const qzrenderer_vertex4& vertex : quad)
        {
            vertices.PushBack(vertex);
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2: for b = 8 they are 8, 9,
        // 10 and 8, 10, 11.
        const uint16_t quadIndices[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        for (uint16_t index : quadIndices)
        {
            indices.PushBack(index);
        }
        appended += 6;
        x += w;
    }
    // Counts the whole shared batch, not just what this call added.
    return static_cast<uint32_t>(vertices.GetCount());
}

uint32_t qzrenderer_font::AddText(float x, float y, float scale, const qzstring& text, const float colour[4])
{
    return AppendText(x, y, scale, text, colour);
}

uint32_t qzrenderer_font::AddTextU8(float x, float y, float scale, const qzstring_u8& text, const float colour[4])
{
    return AppendText(x, y, scale, text, colour);
}

uint32_t qzrenderer_font::AddTextWithShadow(float x, float y, const qzstring& text, const float colour[4],
                                            const float shadowColour[4])
{
    // The shadow goes in first so that the text, later in the index order, is drawn over it.
    AppendText(x + 1.0f, y - 1.0f, 1.0f, text, shadowColour);
    return AppendText(x, y, 1.0f, text, colour);
}

void qzrenderer_font::AddGlyphQuads(const qzlist<int64_t>& glyphs, qzlist<qzrenderer_vertex2>& vertices,
                                    qzlist<uint16_t>& indices) const
{
    float pen = 0.0f;
    // Limits the positions read, so skipped glyphs count here, unlike in AppendText.
    const uint64_t count = std::min<uint64_t>(glyphs.GetCount(), kMaxLabelGlyphs);
    for (uint64_t i = 0; i < count; ++i)
    {
        const int64_t code = glyphs[i];
        // The sign is tested before the cast, which would turn a negative code into a huge index.
        // A height of 0 would make the advance below infinite.
        if (code < 0 || uint64_t(code) >= glyph_list.GetCount() || height == 0)
        {
            continue;
        }
        const qzxfont_glyph& glyph = glyph_list[uint64_t(code)];
        if (glyph.width == 0)
        {
            continue;
        }
        const uint16_t b = static_cast<uint16_t>(vertices.GetCount());
        vertices.PushBack({{pen, 1.0f}, {glyph.tx1, glyph.ty1}});
        vertices.PushBack({{pen, 0.0f}, {glyph.tx1, glyph.ty2}});
        // Advanced between the left and right corners, so one variable is this quad's right edge
        // and the next one's left edge. A glyph 12 wide in a font 24 high advances by 0.5.
        pen += float(glyph.width) / float(height);
        vertices.PushBack({{pen, 1.0f}, {glyph.tx2, glyph.ty1}});
        vertices.PushBack({{pen, 0.0f}, {glyph.tx2, glyph.ty2}});
        // The corners here run in a zigzag, not round the quad as in AppendText; the second
        // triangle is b + 1, b + 3, b + 2 to keep the winding of the first.
        const uint16_t quadIndices[6] = {
            b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
        for (uint16_t index : quadIndices)
        {
            indices.PushBack(index);
        }
    }
}
