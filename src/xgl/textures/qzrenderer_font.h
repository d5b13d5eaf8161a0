#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qztype.h"
#include "renderer/qzrenderer_records.h"
#include "xgl/shaders/gui/qzxglshader_font.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qzxfont_glyph.h"

#include <cstdint>

class qzstring;
class qzstring_u8;

// A bitmap font loaded from a font file (".tff"): the one-channel glyph atlas, the glyph table indexed by
// character code, the atlas texture and the font shader. Text is appended as glyph quads to two process-wide
// streaming arrays, which the caller draws with one streamed draw per font and pass and then empties. Render
// thread (the arrays have no lock).
class qzrenderer_font
{
public:
    QZ_DECLARE_TYPE(qzrenderer_font, void, "qzrenderer_font");

    // The shared batch holds 16-bit indices: this many vertices at most.
    static constexpr uint32_t kMaxBatchVertices = 65536;
    static constexpr uint32_t kMaxIndicesPerCall = 4092; // 682 glyphs
    static constexpr uint32_t kMaxLabelGlyphs = 32;

    explicit qzrenderer_font(const qzstring_path& fontPath = qzstring_path());
    qzrenderer_font(const qzrenderer_font&) = delete;
    qzrenderer_font& operator=(const qzrenderer_font&) = delete;
    ~qzrenderer_font();

    // Reads the font file. With pixels, the atlas pixels and size go to the caller and neither texture nor shader
    // is made; otherwise the shader is loaded and the atlas texture created (textureOption 1 gives it a mip
    // chain). False on a missing or damaged file or a short atlas (logged), or when the shader cannot load.
    bool Load(const qzstring_path& fontPath, int32_t textureOption, qzlist<uint8_t>* pixels = nullptr,
              uint32_t* atlasWidth = nullptr, uint32_t* atlasHeight = nullptr);
    // Back to empty; the font can be loaded again.
    void Unload();

    // Appends the glyph quads of text at x, y (the base line's left end) scaled by scale; "#r", "#g", "#b" switch
    // to red, green, blue and "#!" back to colour (four floats 0..1). At most 682 glyphs a call. Returns the
    // vertex count of the batch.
    uint32_t AddText(float x, float y, float scale, const qzstring& text, const float colour[4]);
    uint32_t AddTextU8(float x, float y, float scale, const qzstring_u8& text, const float colour[4]);
    // The text at (x + 1, y - 1) in shadowColour, then at (x, y) in colour, scale 1.
    uint32_t AddTextWithShadow(float x, float y, const qzstring& text, const float colour[4],
                               const float shadowColour[4]);
    // Quads one unit high with the glyphs' normalised advances, for labels the caller places in 3D: the first 32
    // glyph indices; vertices are {x, y, u, v}.
    void AddGlyphQuads(const qzlist<int64_t>& glyphs, qzlist<qzrenderer_vertex2>& vertices,
                       qzlist<uint16_t>& indices) const;

    // The process-wide batch every font appends to; its users empty both after drawing.
    static qzlist<qzrenderer_vertex4>& GetGlyphVertices();
    static qzlist<uint16_t>& GetGlyphIndices();

    const qzstring_path& GetPath() const { return m_Path; }

    const qzlist<qzxfont_glyph>& GetGlyphs() const { return glyph_list; }

    const qztexture_ref& GetTexture() const { return m_Texture; }

    qzxglshader_font& GetShader() { return m_Shader; }

    // File values, under their keys.
    int32_t height = 0;      // line height in atlas pixels
    int32_t origin = 0;      // base-line offset
    int32_t caps_height = 0; // height of capitals
    uint32_t texture_width = 0;
    uint32_t texture_height = 0;
    uint32_t texture_nummipmap = 0;   // read, not used
    qzlist<uint8_t> texture_data;     // one channel, rows of texture_width
    qzlist<qzxfont_glyph> glyph_list; // file records; after loading the table indexed by code

private:
    template <typename Text>
    uint32_t AppendText(float x, float y, float scale, const Text& text, const float colour[4]);
    bool BuildGlyphTable();
    bool LoadFailed();

    qzstring_path m_Path;
    qztexture_ref m_Texture;
    qzxglshader_font m_Shader;
};
