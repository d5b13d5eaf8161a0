/*
 * Command line of the font baker: it picks the layout from an optional first switch, checks the
 * argument count and the size, and hands the rest to qzfontbake::BakeToFile. The exit code is 0
 * when the bake succeeds, 1 when it fails and 2 when the command line is wrong.
 */
#include "qzfontbake.h"
#include "qzfontbake_segment.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The ranges are typed by hand here, while main checks them with its own numbers and kMinHeight,
// so a change there has to be repeated in this text.
constexpr char kUsage[] =
    "usage: fontbake [--mono] <font.ttf> <pixel size 4..256> <out.tff>\n"
    "       fontbake --proportional <font.ttf> <pixel size 4..256> <out.tff>\n"
    "       fontbake --segment <line height 10..256> <out.tff>\n"
    "  --mono          printable ASCII (32..126), Latin-1 and Latin Extended-A (160..383) in a grid of equal\n"
    "                  cells (the default)\n"
    "  --proportional  printable ASCII and Latin-1 (160..255), each glyph as wide as its advance, on an image of\n"
    "                  at most 512x256 pixels with 2 pixels around each glyph\n"
    "  --segment       seven-segment digits, '-', '.', ':', ' ' and '?' drawn without a font file, within 512x256\n"
    "  Codes the file leaves out show as '?'.\n";

// The whole text must be digits: "12px" fails because parsing stops early, and "" or a leading
// sign gives an error. A number outside the range, such as 300 for 4..256, is still written to
// value, so callers must go by the result.
bool ReadNumber(const char* text, uint32_t low, uint32_t high, uint32_t& value)
{
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && value >= low && value <= high;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    qzfontbake::layout kind = qzfontbake::layout::mono;
    if (argc > 1 && argv[1][0] == '-')
    {
        const std::string option = argv[1];
        if (option == "--proportional")
        {
            kind = qzfontbake::layout::proportional;
        }
        else if (option == "--segment")
        {
            kind = qzfontbake::layout::segment;
        }
        else if (option != "--mono")
        {
            return Usage();
        }
        first = 2;
    }
    uint32_t pixelSize = 0;
    if (kind == qzfontbake::layout::segment)
    {
        // The count is tested before argv[first] is read. For "--segment 32 out.tff" argc is 4 and
        // first is 2, which leaves the two arguments wanted.
        if (argc - first != 2 || !ReadNumber(argv[first], qzfontbake_segment::kMinHeight, 256, pixelSize))
        {
            return Usage();
        }
        return qzfontbake::BakeToFile(kind, std::string(), pixelSize, argv[first + 1]) ? 0 : 1;
    }
    if (argc - first != 3 || !ReadNumber(argv[first + 1], 4, 256, pixelSize))
    {
        return Usage();
    }
    return qzfontbake::BakeToFile(kind, argv[first], pixelSize, argv[first + 2]) ? 0 : 1;
}
