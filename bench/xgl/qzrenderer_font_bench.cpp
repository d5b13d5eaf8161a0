#include "core/strings/qzstring.h"
#include "xgl/textures/qzrenderer_font.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A loaded monospace table for 32 to 126 with the "?" default, as the console font gives.
void FillTable(qzrenderer_font& font)
{
    font.height = 16;
    qzxfont_glyph fallback;
    fallback.code = '?';
    fallback.width = 8;
    font.glyph_list.AssignFill(127, fallback);
    for (uint32_t code = 32; code <= 126; ++code)
    {
        qzxfont_glyph& glyph = font.glyph_list[code];
        glyph.code = code;
        glyph.width = 8;
        glyph.tx1 = float(code % 16) / 16.0f;
        glyph.tx2 = float(code % 16 + 1) / 16.0f;
        glyph.ty1 = float(code / 16) / 8.0f;
        glyph.ty2 = float(code / 16 + 1) / 8.0f;
    }
}

// A statistics-overlay line: 60 characters with one colour switch, drawn until the batch is drawn and emptied.
void qzrenderer_font_AddText(benchmark::State& state)
{
    qzrenderer_font font;
    FillTable(font);
    const std::string line = "fps=  59.9  dt= 16.7ms  #rtris=  123456#!  draws=  842  tex=91";
    const qzstring text = qzstring::ConstructFromChars(line.size(), line.c_str());
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int64_t glyphs = 0;
    for (auto _ : state)
    {
        qzrenderer_font::GetGlyphVertices().Clear();
        qzrenderer_font::GetGlyphIndices().Clear();
        for (int32_t row = 0; row < 40; ++row)
        {
            benchmark::DoNotOptimize(font.AddText(4.0f, float(row) * 16.0f, 1.0f, text, white));
        }
        glyphs += int64_t(qzrenderer_font::GetGlyphVertices().GetCount() / 4);
    }
    state.SetItemsProcessed(glyphs);
}
} // namespace

BENCHMARK(qzrenderer_font_AddText);
