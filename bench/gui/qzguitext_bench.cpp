#include "gui/base/qzgui_root.h"
#include "gui/base/qzguitext.h"
#include "xgl/textures/qzrenderer_font.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A help text of 10,000 characters: words of 1 to 11 letters, some hyphenated or in parentheses, paragraphs.
qzstring HelpText()
{
    std::u16string text;
    uint32_t seed = 12345;
    while (text.size() < 10000)
    {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 16;
        const int letters = 1 + static_cast<int>(r % 11);
        if (r % 17 == 0)
        {
            text += u'(';
        }
        for (int i = 0; i < letters; ++i)
        {
            text += static_cast<char16_t>(u'a' + (r >> 4 ^ static_cast<uint32_t>(i) * 7u) % 26);
            if (r % 23 == 0 && i == letters / 2)
            {
                text += u'-';
            }
        }
        text += r % 97 == 0 ? u'\n' : u' ';
    }
    text.resize(10000);
    return qzstring::ConstructFromUtf16(text.size(), text.data());
}

// Word wrap of the whole text at a width of range(0) pixels, with the small GUI font's 6 to 9 pixel advances.
void qzguitext_LayoutLines(benchmark::State& state)
{
    qzrenderer_font font;
    font.height = 14;
    for (uint32_t code = 0; code < 256; ++code)
    {
        qzxfont_glyph glyph;
        glyph.code = code;
        glyph.width = code >= 32 ? 6 + code % 4 : 0;
        font.glyph_list.PushBack(glyph);
    }
    qzgui_Fonts[0] = &font;
    {
        qzguitext text(HelpText(), 0, 12, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
        text.SetLayoutMode(2);
        text.SetSize(static_cast<int>(state.range(0)), 14);
        for (auto _ : state)
        {
            text.LayoutLines();
            benchmark::DoNotOptimize(text.GetLines().GetCount());
        }
        state.counters["lines"] = static_cast<double>(text.GetLines().GetCount());
        state.SetItemsProcessed(state.iterations() * 10000); // characters
    }
    qzgui_Fonts[0] = nullptr;
}

BENCHMARK(qzguitext_LayoutLines)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
} // namespace
