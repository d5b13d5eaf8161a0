/*
 * Checks BMP loading and saving against a computed pixel pattern, hand-built files and exact log
 * lines. Pixel gives the components of one picture position and Expected strings them together in
 * either row order, so both tests that run the Python reference script compare with the same data.
 * The other tests need no Python: they look at saved bytes, load a saved file again, or damage the
 * output of SmallBmp. Where a load or save must fail, the result code is checked together with the
 * log text.
 */
#include "core/strings/qzstring.h"
#include "file/qzfile_testinput.h"
#include "file/qzimage.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The pattern of tests/reference/qzimage_reference.py: column x of picture row y (0 = top).
std::vector<uint8_t> Pixel(int x, int y, int components)
{
    // The four sums use different factors, so a swapped channel, column or row shows up. For x = 1
    // and y = 2 they give 55, 105, 40 and 59; with three components the resize drops the 59.
    std::vector<uint8_t> p = {uint8_t((x * 40 + y * 7 + 1) % 256), uint8_t((x * 3 + y * 50 + 2) % 256),
                              uint8_t((x * 11 + y * 13 + 3) % 256), uint8_t((x * 17 + y * 19 + 4) % 256)};
    p.resize(components);
    return p;
}

std::vector<uint8_t> Expected(int width, int height, int components, bool topRowFirst)
{
    std::vector<uint8_t> out;
    for (int row = 0; row < height; ++row)
    {
        const int y = topRowFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x)
        {
            const std::vector<uint8_t> p = Pixel(x, y, components);
            out.insert(out.end(), p.begin(), p.end());
        }
    }
    return out;
}

std::vector<uint8_t> Data(const qzimage& image)
{
    return std::vector<uint8_t>(image.data.begin(), image.data.end());
}

// Copies the value in the machine's own byte order, which matches the little-endian BMP fields on
// a little-endian machine. The four bytes from at must lie inside the vector, as nothing here
// grows it. memcpy also allows offsets such as 2 that are not multiples of 4.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// A well-formed 24-bit bottom-up file of our own, for damaging.
std::vector<uint8_t> SmallBmp(int32_t width, int32_t height)
{
    // Rows are rounded up to whole 4-byte units. Width 3 gives (72 + 31) / 32 * 4 = 12 bytes, 9 of
    // pixels and 3 of padding, so a 3x2 file has 54 + 24 = 78 bytes.
    const uint32_t rowBytes = (24 * uint32_t(width) + 31) / 32 * 4;
    std::vector<uint8_t> bytes(54 + rowBytes * uint32_t(height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, uint32_t(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, uint32_t(width));
    Put32(bytes, 22, uint32_t(height));
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

bool IsEmpty(const qzimage& image)
{
    return image.width == 0 && image.height == 0 && image.components == 0 && image.bits_per_component == 0 &&
           image.data.count == 0;
}
} // namespace

TEST(qzimage, LoadsFilesOfIndependentWriterInBothRowOrders)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    qztest_tempfolder folder("qzimage_test");
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzimage_reference.py", {"write-set", folder.GetPath().string()}));
    for (const int bits : {24, 32})
    {
        // At 24 bits the widths 1 to 5 need 1, 2, 3, 0 and 1 padding bytes per row, so each
        // possible padding occurs.
        for (int width = 1; width <= 5; ++width)
        {
            for (const char* order : {"bu", "td"})
            {
                const std::string name =
                    "b" + std::to_string(bits) + "_w" + std::to_string(width) + "_h3_" + order + ".bmp";
                // The expected data depends on the requested order, not on how the rows lie in the
                // file, so the "bu" and "td" files must load alike.
                for (const bool topRowFirst : {true, false})
                {
                    SCOPED_TRACE(name + (topRowFirst ? " top first" : " bottom first"));
                    qzimage image;
                    ASSERT_EQ(qzimage::LoadBmp(image, Path(folder.File(name)), topRowFirst), 1);
                    EXPECT_EQ(image.width, width);
                    EXPECT_EQ(image.height, 3);
                    EXPECT_EQ(image.components, bits / 8);
                    EXPECT_EQ(image.bits_per_component, 8);
                    EXPECT_TRUE(Data(image) == Expected(width, 3, bits / 8, topRowFirst));
                }
            }
        }
    }
    // Bit fields: read like the uncompressed 32-bit file.
    qzimage fields;
    qzimage plain;
    ASSERT_EQ(qzimage::LoadBmp(fields, Path(folder.File("b32bf_w3_h3_bu.bmp")), true), 1);
    ASSERT_EQ(qzimage::LoadBmp(plain, Path(folder.File("b32_w3_h3_bu.bmp")), true), 1);
    EXPECT_TRUE(Data(fields) == Data(plain));
}

TEST(qzimage, SavedFilesReadBackWithIndependentReader)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    qztest_tempfolder folder("qzimage_test");
    // The script's command takes slot 0, so the file at arguments[n] belongs to expected[n - 1].
    std::vector<std::string> arguments = {"read"};
    std::vector<std::vector<uint8_t>> expected;
    for (const int components : {3, 4})
    {
        for (int width = 1; width <= 5; ++width)
        {
            qzimage image;
            image.width = width;
            image.height = 2;
            image.components = components;
            image.bits_per_component = 8;
            const std::vector<uint8_t> top = Expected(width, 2, components, true);
            // Saved rows go bottom up: the image holds the bottom row first to show the pattern upright.
            const std::vector<uint8_t> bottom = Expected(width, 2, components, false);
            image.data.Resize(bottom.size());
            std::memcpy(image.data.data, bottom.data(), bottom.size());
            const std::string path =
                folder.File("c" + std::to_string(components) + "_w" + std::to_string(width) + ".bmp");
            ASSERT_EQ(qzimage::SaveBmp(image, Path(path)), 1);
            arguments.push_back(path);
            expected.push_back(top);
        }
    }
    const std::string listing = folder.File("listing.txt");
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzimage_reference.py", arguments, listing));
    std::ifstream in(listing);
    for (size_t file = 1; file < arguments.size(); ++file)
    {
        SCOPED_TRACE(arguments[file]);
        // For each file the listing holds path, width, height and components, followed by one
        // number per component.
        std::string path;
        int width = 0;
        int height = 0;
        int components = 0;
        in >> path >> width >> height >> components;
        EXPECT_EQ(path, arguments[file]);
        std::vector<uint8_t> pixels(size_t(width * height * components));
        for (uint8_t& value : pixels)
        {
            // Reading straight into a uint8_t would take one character instead of a whole number.
            int v = 0;
            in >> v;
            value = uint8_t(v);
        }
        EXPECT_TRUE(pixels == expected[file - 1]);
    }
}

TEST(qzimage, SavesThreeByTwoAsSeventyEightBytes)
{
    qztest_tempfolder folder("qzimage_test");
    qzimage image;
    image.width = 3;
    image.height = 2;
    image.components = 3;
    image.bits_per_component = 8;
    // 3 * 2 * 3 = 18 bytes, all 0x11, so that zero padding can be told from pixel data.
    image.data.Resize(18, 0x11);
    qztest_logcapture log;
    ASSERT_EQ(qzimage::SaveBmp(image, Path(folder.File("a.bmp"))), 1);
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(folder.File("a.bmp"));
    ASSERT_EQ(bytes.size(), 78u);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + 2, 4);
    EXPECT_EQ(size, 78u);
    EXPECT_EQ(bytes[54 + 9], 0); // row padding
    EXPECT_EQ(log.Count("saving bmp '" + folder.File("a.bmp") + "'=(3x2x3x8) "), 1);
    EXPECT_EQ(log.Count("ok\n"), 1);
}

TEST(qzimage, SaveThenLoadBottomFirstGivesSameData)
{
    qztest_tempfolder folder("qzimage_test");
    for (const int components : {3, 4})
    {
        SCOPED_TRACE(components);
        qzimage image;
        image.width = 7;
        image.height = 5;
        image.components = components;
        image.bits_per_component = 8;
        image.data.Resize(uint64_t(7 * 5 * components));
        for (uint64_t i = 0; i < image.data.count; ++i)
        {
            // 37 is odd, so the products repeat modulo 256 only after 256 steps. The images hold
            // 105 and 140 bytes, so no value occurs twice and a misplaced byte is found.
            image.data[i] = uint8_t(i * 37);
        }
        ASSERT_EQ(qzimage::SaveBmp(image, Path(folder.File("r.bmp"))), 1);
        qzimage back;
        // Saving writes the rows bottom up as they lie in the data, so loading must also ask for
        // the bottom row first; with true the rows would come back reversed.
        ASSERT_EQ(qzimage::LoadBmp(back, Path(folder.File("r.bmp")), false), 1);
        EXPECT_EQ(back.width, 7);
        EXPECT_EQ(back.height, 5);
        EXPECT_TRUE(Data(back) == Data(image));
    }
}

TEST(qzimage, SavesHighByteOfSixteenBitComponents)
{
    qztest_tempfolder folder("qzimage_test");
    qzimage image;
    image.width = 1;
    image.height = 1;
    image.components = 3;
    image.bits_per_component = 16;
    image.data.Resize(6);
    const uint8_t rgb16[6] = {0x01, 0xA0, 0x02, 0xB0, 0x03, 0xC0}; // R 0xA001, G 0xB002, B 0xC003
    std::memcpy(image.data.data, rgb16, 6);
    ASSERT_EQ(qzimage::SaveBmp(image, Path(folder.File("h.bmp"))), 1);
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(folder.File("h.bmp"));
    ASSERT_EQ(bytes.size(), 58u);
    // The file stores blue first and keeps only the upper half of each component: 0xC003 becomes
    // 0xC0, 0xB002 becomes 0xB0 and 0xA001 becomes 0xA0.
    EXPECT_EQ(bytes[54], 0xC0);
    EXPECT_EQ(bytes[55], 0xB0);
    EXPECT_EQ(bytes[56], 0xA0);
}

TEST(qzimage, RefusesImagesItCannotSave)
{
    qztest_tempfolder folder("qzimage_test");

    struct bad
    {
        int32_t components;
        int32_t bits;
        int32_t result;
        const char* line;
    };

    const bad cases[] = {
        {2, 8, -1, "(only 3 components supported)\n"},
        {3, 12, -1, "(only 8 or 16 bits per component supported)\n"},
        {3, 8, -1, "(image data does not match 4x4)\n"}, // no data behind 4x4 pixels
    };
    for (const bad& c : cases)
    {
        SCOPED_TRACE(c.line);
        qzimage image;
        image.width = 4;
        image.height = 4;
        image.components = c.components;
        image.bits_per_component = c.bits;
        // The first two cases get 64 bytes, so they are refused for their format and not for lack
        // of data. The third has a supported format and no bytes, which leaves the size check to
        // stop it.
        image.data.Resize(c.components == 2 || c.bits == 12 ? 64 : 0);
        qztest_logcapture log;
        EXPECT_EQ(qzimage::SaveBmp(image, Path(folder.File("x.bmp"))), c.result);
        EXPECT_EQ(log.Count(c.line), 1);
    }
    qzimage image;
    image.width = 1;
    image.height = 1;
    image.components = 3;
    image.bits_per_component = 8;
    image.data.Resize(3);
    qztest_logcapture log;
    // The parent folders do not exist and saving does not create them. This gives -2, apart from
    // the -1 for an image that is itself unfit.
    EXPECT_EQ(qzimage::SaveBmp(image, Path(folder.File("missing/folder/x.bmp"))), -2);
    EXPECT_EQ(log.Count("(unable to save bmp file '"), 1);
}

TEST(qzimage, RefusesBadFilesAndStaysEmpty)
{
    qztest_tempfolder folder("qzimage_test");

    struct bad
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
        std::string line;
    };

    std::vector<bad> cases;
    // Takes the bytes by value, so good stays whole and each case starts from an undamaged file.
    // Calls can be nested to change two fields.
    auto with = [](std::vector<uint8_t> bytes, size_t at, uint32_t value)
    {
        Put32(bytes, at, value);
        return bytes;
    };
    const std::vector<uint8_t> good = SmallBmp(3, 2);
    std::vector<uint8_t> eightBit = good;
    eightBit[28] = 8;
    std::vector<uint8_t> sixteenBit = good;
    sixteenBit[28] = 16;
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[1] = 'A';
    cases.push_back({"empty file", {}, -3, "(not a bmp)\n"});
    cases.push_back({"wrong magic", wrongMagic, -3, "(not a bmp)\n"});
    cases.push_back({"truncated file header", {'B', 'M', 0, 0}, -3, "(not a bmp)\n"});
    cases.push_back(
        {"truncated info header", std::vector<uint8_t>(good.begin(), good.begin() + 40), -3, "(not a bmp)\n"});
    cases.push_back({"os/2 header", with(good, 14, 12), -3, "(os21 bmp format not supported)\n"});
    cases.push_back({"8 bits", eightBit, -4, "(cannot load bmp with bit count 8)\n"});
    cases.push_back({"16 bits", sixteenBit, -4, "(cannot load bmp with bit count 16)\n"});
    cases.push_back({"run-length", with(good, 30, 1), -5, "(compressed bmp not supported)\n"});
    cases.push_back({"zero width", with(good, 18, 0), -3, "(invalid bmp dimensions 0x2)\n"});
    // The cast keeps the bit pattern of -3, which the loader must read as signed to report it so.
    cases.push_back({"negative width", with(good, 18, uint32_t(-3)), -3, "(invalid bmp dimensions -3x2)\n"});
    cases.push_back({"zero height", with(good, 22, 0), -3, "(invalid bmp dimensions 3x0)\n"});
    // A negative height means that the top row is stored first, so its sign has to be dropped to
    // get the row count; for INT_MIN the positive value does not fit 32 bits.
    cases.push_back({"height INT_MIN", with(good, 22, uint32_t(INT_MIN)), -3,
                     "(invalid bmp dimensions 3x" + std::to_string(INT_MIN) + ")\n"});
    cases.push_back({"huge", with(with(good, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), -3,
                     "(invalid bmp dimensions 2147483647x2147483647)\n"});
    // Only the final byte is gone, and it is padding: 77 bytes remain of 78. The loader thus wants
    // the last row in full, padding included.
    cases.push_back(
        {"one row short", std::vector<uint8_t>(good.begin(), good.end() - 1), -3, "(invalid bmp dimensions 3x2)\n"});
    cases.push_back({"offset beyond file", with(good, 10, 100000), -3, "(invalid bmp dimensions 3x2)\n"});
    for (const bad& c : cases)
    {
        SCOPED_TRACE(c.what);
        qztest_tempfolder::Write(folder.File("bad.bmp"), c.bytes);
        qzimage image;
        // Leftover values go in first, so IsEmpty can only hold if a failed load resets the image.
        image.width = 9;
        image.data.Resize(10);
        qztest_logcapture log;
        EXPECT_EQ(qzimage::LoadBmp(image, Path(folder.File("bad.bmp")), true), c.result);
        EXPECT_EQ(log.Count(c.line), 1) << log.GetText();
        EXPECT_TRUE(IsEmpty(image));
    }
    qzimage image;
    qztest_logcapture log;
    EXPECT_EQ(qzimage::LoadBmp(image, Path(folder.File("absent.bmp")), true), -2);
    EXPECT_EQ(qzimage::LoadBmp(image, qzstring(), true), -2);
    EXPECT_EQ(log.Count("(unable to open file)\n"), 2);
    EXPECT_TRUE(IsEmpty(image));
}
