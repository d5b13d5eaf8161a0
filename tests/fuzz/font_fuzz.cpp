// Font files (.tff) in any property-file form, loaded through the caller's-pixels path (no renderer), then
// text, shadowed text and label quads laid out with the glyph table and the batch emptied.
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "qzfuzz_input.h"
#include "xgl/textures/qzrenderer_font.h"

#include <cstddef>
#include <cstdint>

// Lays out text and quads only when the font loads from the written file. Either way it then
// clears the glyph vertices and indices, which are reached through static functions and would
// otherwise carry over to the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.tff", data, size);
    qzrenderer_font font;
    qzlist<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    if (font.Load(qzfuzz_Path(path), 0, &pixels, &width, &height))
    {
        static const float kColour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        static const float kShadow[4] = {0.0f, 0.0f, 0.0f, 0.5f};
        std::string all;
        // Codes 1 to 127; zero is left out, since code that reads text up to a zero would stop
        // there.
        for (int code = 1; code < 128; ++code)
        {
            all += char(code);
        }
        // The tail adds "#" sequences: with a letter after, with a blank, and one that ends the
        // text.
        font.AddText(10.0f, 20.0f, 1.5f, qzfuzz_String(all + "#r red #g#b#! #x #"), kColour);
        font.AddTextU8(0.0f, 0.0f, 1.0f, qzstring_u8::ConstructFromCString("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
                       kColour);
        font.AddTextWithShadow(5.0f, 5.0f, qzstring("Shadow ?"), kColour, kShadow);
        qzlist<int64_t> glyphs;
        // Codes a glyph table may lack: zero, a negative one, and 0x10000, just past 16 bits.
        for (int64_t code : {int64_t(65), int64_t(0), int64_t(-1), int64_t(127), int64_t(0x10000), int64_t(300)})
        {
            glyphs.PushBack(code);
        }
        qzlist<qzrenderer_vertex2> vertices;
        qzlist<uint16_t> indices;
        font.AddGlyphQuads(glyphs, vertices, indices);
    }
    qzrenderer_font::GetGlyphVertices().Clear();
    qzrenderer_font::GetGlyphIndices().Clear();
    return 0;
}
