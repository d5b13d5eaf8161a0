/*
 * Tests the way from a texture name to pixels in memory: finding the file to load, reading ttx
 * records and bitmaps, and sharing the result through the cache. Each test writes its own files
 * into a temporary folder. Some call the resolver or a loader directly on a placeholder texture,
 * while others go through qztexturecache::LoadTexture and so cover resolving, loading and caching
 * together. Failures are judged by their exact log lines as well as by the returned value, so a
 * change to a message's wording breaks tests here.
 */
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/qztexture_testing.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace qztexture_testing;

namespace
{
// Narrows each 16-bit unit to one char, so the text is right only for ASCII paths, which is what
// these tests use.
std::string ToStd(const qzstring_path& path)
{
    std::string text;
    for (char16_t unit : path)
    {
        text.push_back(char(unit));
    }
    return text;
}

// Builds the texture a loader is handed: RGBA by default, with no sizes and no pixels. Height and
// depth are set to 0 after construction, so a size that a test finds later was put there by the
// loader.
qztexture MakePlaceholder(const std::string& path)
{
    qzlist<uint8_t> none;
    qztexture texture(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 0, 0, 0, 0, true, 0, 0.0f, ToPath(path), none);
    texture.height = 0;
    texture.depth = 0;
    return texture;
}

// A count of 0 writes a file that exists but is empty, which the resolver must pass over.
void WriteBytes(const std::string& path, uint64_t count)
{
    qztest_tempfolder::Write(path, std::vector<uint8_t>(count, 1));
}
} // namespace

TEST(qztexture_file, ReplaceExtensionLooksOnlyAtTheFileName)
{
    // A dot in a folder name is no extension, and only the last dot of the file name counts. A dot
    // that opens the whole string is kept, so .hidden gains .bmp, but after a slash the same name
    // is taken as all extension and a/.hidden becomes a/.bmp.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.png", "a/b.bmp"},    {"a/b", "a/b.bmp"},         {"dir.v2/name", "dir.v2/name.bmp"},
        {"x.tar.gz", "x.tar.bmp"}, {".hidden", ".hidden.bmp"}, {"a/.hidden", "a/.bmp"},
    };
    for (const auto& [path, expected] : cases)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(ToStd(qzstring_ReplaceExtension(ToPath(path), "bmp")), expected);
    }
}

TEST(qztexture_file, ResolvesTtxThenBasisThenBmpAndSkipsEmptyFiles)
{
    // files present as {extension, bytes}, name asked for, extension found ("" for none)
    const std::tuple<std::vector<std::pair<const char*, int>>, const char*, const char*> cases[] = {
        {{{"ttx", 4}, {"basis", 4}, {"bmp", 4}}, "a", "ttx"},
        {{{"basis", 4}, {"bmp", 4}}, "a.bmp", "bmp"}, // no transcoder: the bitmap stands in
        {{{"basis", 4}, {"bmp", 0}}, "a.bmp", "basis"},
        {{{"basis", 4}}, "a.ttx", "basis"},
        {{{"bmp", 4}}, "a.ttx", "bmp"},
        {{{"ttx", 0}, {"basis", 0}, {"bmp", 4}}, "a.png", "bmp"},
        {{{"png", 4}}, "a.png", ""},
        {{}, "a", ""},
    };
    int serial = 0;
    for (const auto& [files, name, found] : cases)
    {
        SCOPED_TRACE(serial);
        // Each case gets its own folder, as a file left by an earlier case could be found in place
        // of the expected one.
        qztest_tempfolder folder("qztexture_file_test");
        for (const auto& [extension, bytes] : files)
        {
            WriteBytes(folder.File(std::string("a.") + extension), uint64_t(bytes));
        }
        qzstring_path path;
        const bool resolved = qztexture_ResolveFileName(ToPath(folder.File(name)), path);
        // An empty string in the table means that nothing must be found, even where a png of the
        // asked name exists.
        EXPECT_EQ(resolved, found[0] != 0);
        if (resolved)
        {
            EXPECT_EQ(ToStd(path), folder.File(std::string("a.") + found));
        }
        ++serial;
    }
    qzstring_path path;
    EXPECT_FALSE(qztexture_ResolveFileName(ToPath("a.b"), path));
}

TEST(qztexture_file, NormalisesSeparatorsBeforeResolving)
{
    qztest_tempfolder folder("qztexture_file_test");
    WriteBmp(folder.File("sep.bmp"), 2, 2, 24);
    std::string name = folder.File("sep");
    // Turns the last slash into three, as in dir///sep. The resolved path must come back with
    // single separators, because the cache is to know a file by one name.
    name.insert(name.rfind('/'), "//");
    qzstring_path path;
    ASSERT_TRUE(qztexture_ResolveFileName(ToPath(name), path));
    EXPECT_EQ(ToStd(path), folder.File("sep.bmp"));
}

TEST(qztexture_file, LoadsTtxRecords)
{
    qztest_tempfolder folder("qztexture_file_test");
    qztexturevalue dxt5;
    dxt5.type = "type_1d_comp_s3tc_dxt5_rgba";
    dxt5.target = "target_2d";
    dxt5.width = 8;
    dxt5.height = 4;
    dxt5.depth = 1;
    dxt5.nummipmap = 2;
    dxt5.data.Resize(32 + 16, 5); // 2 × 1 blocks, then 1 block
    ASSERT_TRUE(WriteTtx(folder.File("dxt5.ttx"), dxt5));
    qztexture texture = MakePlaceholder(folder.File("dxt5.ttx"));
    ASSERT_TRUE(qztexture_LoadTtx(ToPath(folder.File("dxt5.ttx")), texture));
    // The loader turns the type text into a number but keeps the text as the file spelled it, as
    // the next check shows.
    EXPECT_EQ(texture.type, 12);
    EXPECT_TRUE(texture.type_text == qzstring_u8("type_1d_comp_s3tc_dxt5_rgba"));
    EXPECT_EQ(texture.width, 8);
    EXPECT_EQ(texture.height, 4);
    EXPECT_EQ(texture.mip_count, 2);
    EXPECT_EQ(texture.pixel_data.count, 48u);

    // Without a type key the placeholder's type_rgba stays.
    const std::string untyped = folder.File("untyped.ttx");
    // The record is written out by hand to leave out the type, target, depth and mipmap keys. Its
    // four data bytes are exactly one RGBA texel, and the loader must supply depth 1 by itself.
    qztest_tempfolder::Write(untyped,
                             []
                             {
                                 const std::string text =
                                     "<[file][][]\n    <[qztexturevalue][][]\n        <[int32][width][1]>\n"
                                     "        <[int32][height][1]>\n        <[list_uint8][data][1 2 3 4 ]>\n    >\n>\n";
                                 return std::vector<uint8_t>(text.begin(), text.end());
                             }());
    qztexture plain = MakePlaceholder(untyped);
    ASSERT_TRUE(qztexture_LoadTtx(ToPath(untyped), plain));
    EXPECT_EQ(plain.type, qztexture::kTypeRgba);
    EXPECT_EQ(plain.depth, 1);
    EXPECT_EQ(plain.pixel_data.count, 4u);

    // A level count past the 1 × 1 level is cut to the chain, which the data must hold.
    qztexturevalue deep = RgbaValue(4, 4);
    deep.nummipmap = 1000;
    // A 4 × 4 RGBA image has levels of 4, 2 and 1 texels a side, taking 64, 16 and 4 bytes. The
    // 1000 levels asked for therefore shrink to 3, and these 84 bytes are just enough.
    deep.data.Resize(64 + 16 + 4, 1);
    ASSERT_TRUE(WriteTtx(folder.File("deep.ttx"), deep));
    qztexture chain = MakePlaceholder(folder.File("deep.ttx"));
    ASSERT_TRUE(qztexture_LoadTtx(ToPath(folder.File("deep.ttx")), chain));
    EXPECT_EQ(chain.mip_count, 3);
}

TEST(qztexture_file, RefusesBadTtxRecords)
{
    qztest_tempfolder folder("qztexture_file_test");
    qztexturevalue flat = RgbaValue(4, 4);
    flat.height = 0;
    qztexturevalue shortData = RgbaValue(4, 4);
    // One byte less than the 4 * 4 * 4 = 64 that the level needs, to catch a comparison that is
    // off by one.
    shortData.data.Resize(63);
    qztexturevalue shortChain = RgbaValue(4, 4);
    shortChain.nummipmap = 3; // 64 + 16 + 4 bytes needed
    shortChain.data.Resize(80);
    qztexturevalue basis = RgbaValue(4, 4);
    basis.type = "type_basisu";
    // 2^30 × 2^30 texels of 16 bytes: exactly 2^64 bytes, which a wrapping size would count as none.
    qztexturevalue huge = RgbaValue(1, 1);
    huge.type = "type_rgba_32f";
    huge.width = 1 << 30;
    huge.height = 1 << 30;
    // With no data at all, a needed size that had wrapped to 0 would look satisfied. The size must
    // stop at the largest 64-bit value instead, which is the number in the expected line.
    huge.data.Clear();
    qztexturevalue layers = RgbaValue(4, 4); // one layer of four
    layers.target = "target_2d_array";
    // Every layer needs its own 64 bytes, so four layers need 256. The cube below likewise needs 6
    // * 64 = 384 for its faces.
    layers.depth = 4;
    qztexturevalue cube = RgbaValue(4, 4); // one face of six
    cube.target = "target_cubemap";
    // record, file name, expected log line
    const std::tuple<const qztexturevalue*, const char*, const char*> cases[] = {
        {&flat, "flat.ttx", "(failed to load texture '%s')\n"},
        {&shortData, "short.ttx", "(texture data too short for '%s': 63 bytes, 64 needed)\n"},
        {&shortChain, "chain.ttx", "(texture data too short for '%s': 80 bytes, 84 needed)\n"},
        {&basis, "basis.ttx", "(failed to decode bu image data for '%s')\n"},
        {&huge, "huge.ttx", "(texture data too short for '%s': 0 bytes, 18446744073709551615 needed)\n"},
        {&layers, "layers.ttx", "(texture data too short for '%s': 64 bytes, 256 needed)\n"},
        {&cube, "cube.ttx", "(texture data too short for '%s': 64 bytes, 384 needed)\n"},
    };
    for (const auto& [value, name, message] : cases)
    {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        ASSERT_TRUE(WriteTtx(path, *value));
        qztexture texture = MakePlaceholder(path);
        // The capture begins after the file is written and lasts for one case, so a line logged
        // for an earlier record cannot satisfy this one.
        const qztest_logcapture log;
        EXPECT_FALSE(qztexture_LoadTtx(ToPath(path), texture));
        std::string expected = message;
        // The table holds the messages with a %s because the folder's path is known only at run
        // time. Only the first %s is replaced.
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_TRUE(log.Contains(expected)) << log.GetText();
    }
}

TEST(qztexture_file, BasisFilesGiveWayToABitmapAndAloneAreRefused)
{
    qztest_tempfolder folder("qztexture_file_test");
    // The bytes are no real basis data; the file only has to be non-empty to count as present.
    WriteBytes(folder.File("pair.basis"), 64);
    WriteBmp(folder.File("pair.bmp"), 2, 2, 24);
    WriteBytes(folder.File("alone.basis"), 64);
    const qztest_logcapture log;
    const qztexture_ref pair =
        qztexturecache::LoadTexture(ToPath(folder.File("pair")), qztexture_loadoptions::KeepPixels());
    ASSERT_FALSE(pair.IsEmpty());
    // The texture carries the name of the file that was read, not the name asked for.
    EXPECT_EQ(ToStd(pair->name), folder.File("pair.bmp"));
    EXPECT_EQ(pair->width, 2);

    EXPECT_TRUE(qztexturecache::LoadTexture(ToPath(folder.File("alone")), {}).IsEmpty());
    EXPECT_TRUE(log.Contains("(cannot load bu file '" + folder.File("alone.basis") +
                             "': no basis universal transcoder in this build)\n"))
        << log.GetText();
    // The -1 stands in the line when a file was found but its loader refused it. For a name that
    // matches no file the line ends after the quoted path.
    EXPECT_TRUE(log.Contains("failed to load texture '" + folder.File("alone.basis") + "' (-1)\n"));
    // Choosing the bitmap over the basis file is normal and must leave nothing in the log.
    EXPECT_FALSE(log.Contains("pair")) << log.GetText();
}

TEST(qztexture_file, BitmapsLoadAsRgbaInTheAskedRowOrder)
{
    qztest_tempfolder folder("qztexture_file_test");
    WriteBmp(folder.File("rgb.bmp"), 3, 2, 24);
    WriteBmp(folder.File("rgba.bmp"), 3, 2, 32);
    // file, bottom row first, alpha expected
    const std::tuple<const char*, bool, uint8_t> cases[] = {
        {"rgb.bmp", true, 255}, {"rgb.bmp", false, 255}, {"rgba.bmp", true, 200}, {"rgba.bmp", false, 200}};
    for (const auto& [name, bottomFirst, alpha] : cases)
    {
        SCOPED_TRACE(testing::Message() << name << " bottom first " << bottomFirst);
        qztexture texture = MakePlaceholder(folder.File(name));
        ASSERT_TRUE(qztexture_LoadBmp(ToPath(folder.File(name)), texture, bottomFirst));
        EXPECT_EQ(texture.type, qztexture::kTypeRgba);
        EXPECT_EQ(texture.width, 3);
        EXPECT_EQ(texture.height, 2);
        EXPECT_EQ(texture.depth, 1);
        // A bitmap has a single level, which is recorded as a mip count of 0 and not 1.
        EXPECT_EQ(texture.mip_count, 0);
        ASSERT_EQ(texture.pixel_data.count, 24u);
        for (int32_t row = 0; row < 2; ++row)
        {
            // With the bottom row first, stored row 0 is picture row 1 and stored row 1 is picture
            // row 0.
            const int32_t y = bottomFirst ? 1 - row : row; // picture row, counted from the top
            for (int32_t x = 0; x < 3; ++x)
            {
                const std::array<uint8_t, 4> rgba = Pattern(x, y);
                const uint8_t* texel = texture.pixel_data.data + 4 * (3 * row + x);
                EXPECT_EQ(texel[0], rgba[0]);
                EXPECT_EQ(texel[1], rgba[1]);
                EXPECT_EQ(texel[2], rgba[2]);
                // The 24-bit file stores no alpha, so the loader fills in 255. The 32-bit file
                // must keep its own 200.
                EXPECT_EQ(texel[3], alpha);
            }
        }
    }
}

TEST(qztexture_file, TransCompanionBesideTheBitmapGivesTheAlpha)
{
    qztest_tempfolder folder("qztexture_file_test");
    WriteBmp(folder.File("leaf.bmp"), 4, 4, 24);
    qztest_tempfolder::Write(folder.File("leaf_trans.bmp"),
                             MakeBmp(4, 4, 24,
                                     [](int32_t x, int32_t y) {
                                         // Red, green and blue differ on purpose. At x = 3, y = 3
                                         // they are 33, 0 and 99, so an alpha of 33 shows that red
                                         // alone is read; their average would be 44.
                                         return std::array<uint8_t, 4>{uint8_t(10 * x + y), 0, 99, 0};
                                     }));
    WriteBmp(folder.File("odd.bmp"), 4, 4, 24);
    // Half as wide as its bitmap. The load must still succeed, with a warning and an opaque alpha.
    WriteBmp(folder.File("odd_trans.bmp"), 2, 4, 24);

    qztexture leaf = MakePlaceholder(folder.File("leaf.bmp"));
    ASSERT_TRUE(qztexture_LoadBmp(ToPath(folder.File("leaf.bmp")), leaf, false));
    for (int32_t y = 0; y < 4; ++y)
    {
        for (int32_t x = 0; x < 4; ++x)
        {
            EXPECT_EQ(leaf.pixel_data[4 * uint64_t(4 * y + x) + 3], 10 * x + y) << x << "," << y;
            // The colour still comes from leaf.bmp; the companion changes the alpha byte only.
            EXPECT_EQ(leaf.pixel_data[4 * uint64_t(4 * y + x) + 0], x);
        }
    }

    const qztest_logcapture log;
    qztexture odd = MakePlaceholder(folder.File("odd.bmp"));
    ASSERT_TRUE(qztexture_LoadBmp(ToPath(folder.File("odd.bmp")), odd, true));
    for (uint64_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(odd.pixel_data[4 * i + 3], 255) << "a companion of another size lends no alpha";
    }
    EXPECT_TRUE(log.Contains("WARNING: alpha bitmap '" + folder.File("odd_trans.bmp") + "' is 2x4, not 4x4"))
        << log.GetText();
}

TEST(qztexture_file, FindsFilesWhateverTheirLetterCase)
{
    qztest_tempfolder folder("qztexture_case");
    std::filesystem::create_directories(folder.File("Models/Tex"));
    std::filesystem::create_directories(folder.File("twins"));
    WriteBmp(folder.File("Models/Tex/Grass.BMP"), 2, 2, 24);
    WriteBmp(folder.File("twins/Rock.bmp"), 2, 2, 24);
    // This and the file before it differ only in letter case, so the test needs a file system that
    // keeps both.
    WriteBmp(folder.File("twins/rock.bmp"), 4, 4, 24);
    // asked for, found ("" for no match)
    const std::pair<const char*, const char*> cases[] = {
        {"Models/Tex/Grass.BMP", "Models/Tex/Grass.BMP"},
        {"models/tex/Grass.BMP", "Models/Tex/Grass.BMP"},
        {"Models/Tex/GRASS.BMP", "Models/Tex/Grass.BMP"},
        {"Models/Tex/Grass.bmp", "Models/Tex/Grass.BMP"},
        {"Models/Tex/grass.png", "Models/Tex/Grass.BMP"},
        {"MODELS\\tex\\grass.bmp", "Models/Tex/Grass.BMP"},
        {"twins/rock.bmp", "twins/rock.bmp"},
        {"twins/Rock.bmp", "twins/Rock.bmp"},
        {"twins/ROCK.bmp", "twins/Rock.bmp"},
        {"Models/Tex/Gras.bmp", ""},
        {"Models/Grass.bmp", ""},
    };
    for (const auto& [name, found] : cases)
    {
        SCOPED_TRACE(name);
        qzstring_path path;
        const bool resolved = qztexture_ResolveFileName(ToPath(folder.File(name)), path);
        EXPECT_EQ(resolved, found[0] != 0);
        if (resolved)
        {
            EXPECT_EQ(ToStd(path), folder.File(found));
        }
    }
}

TEST(qztexture_file, TwoSpellingsOfOneFileShareOneTexture)
{
    qztest_tempfolder folder("qztexture_case");
    std::filesystem::create_directories(folder.File("Tex"));
    WriteBmp(folder.File("Tex/Stone.bmp"), 2, 2, 24);
    const qztest_logcapture log;
    const qztexture_ref first = qztexturecache::LoadTexture(ToPath(folder.File("tex/stone.bmp")), {});
    // The first reference is still held here, so the texture is in the cache. The folder's case,
    // the backslash and the png extension all have to be resolved before the cache lookup for the
    // two pointers to agree.
    const qztexture_ref second = qztexturecache::LoadTexture(ToPath(folder.File("TEX\\STONE.png")), {});
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(ToStd(first->name), folder.File("Tex/Stone.bmp"));
    // A near miss must fail, and its log line gives the name as it was asked for.
    EXPECT_TRUE(qztexturecache::LoadTexture(ToPath(folder.File("tex/stones.bmp")), {}).IsEmpty());
    EXPECT_TRUE(log.Contains("failed to load texture '" + folder.File("tex/stones.bmp") + "'\n")) << log.GetText();
}

// Damages a valid record in random ways and loads it through the cache. Whatever the damage, the
// load must end in a logged failure or in a texture whose pixels cover at least its first level.
TEST(qztexture_file, MutatedTtxFilesLoadOrFailWithALogLine)
{
    qztest_tempfolder folder("qztexture_mutated");
    qztexturevalue value = RgbaValue(4, 4);
    value.type = "type_rgba_s3tc_dxt5";
    value.nummipmap = 3;
    // The levels of 4, 2 and 1 texels a side each take one whole block of 16 bytes.
    value.data.Resize(16 + 16 + 16, 9);
    const std::string validPath = folder.File("valid.ttx");
    ASSERT_TRUE(WriteTtx(validPath, value));
    const std::vector<uint8_t> valid = qztest_tempfolder::Read(validPath);
    const std::string path = folder.File("mutated.ttx");
    // The seed is fixed and the generator's sequence is set by the C++ standard, so the round
    // number printed on a failure is enough to repeat it.
    std::mt19937 random(20261213);
    // Characters that shape the ttx text, plus digits and a minus sign, so that edits often hit
    // brackets, sizes and counts. Draws use sizeof(marks) - 1 to leave out the closing zero.
    const char marks[] = "<>[]/\n \r\t-0123456789";
    for (int i = 0; i < 1500; ++i)
    {
        std::vector<uint8_t> file = valid;
        const int edits = 1 + int(random() % 6);
        // Stops as soon as an edit leaves the file empty, since the position is drawn modulo its
        // size and a modulo by zero is undefined.
        for (int e = 0; e < edits && !file.empty(); ++e)
        {
            const size_t at = random() % file.size();
            switch (random() % 5)
            {
            case 0:
                file[at] = uint8_t(random());
                break;
            case 1:
                file[at] = uint8_t(marks[random() % (sizeof(marks) - 1)]);
                break;
            case 2:
                // Removes 1 to 16 bytes, cut off at the end of the file. At 95 in a file of 100
                // bytes, a draw of 9 gives an end of 105, which becomes 100, so five bytes go.
                file.erase(file.begin() + long(at), file.begin() + long(std::min(file.size(), at + 1 + random() % 16)));
                break;
            case 3:
                file.insert(file.begin() + long(at), uint8_t(marks[random() % (sizeof(marks) - 1)]));
                break;
            default:
                // Cuts the file off at this position; position 0 leaves it empty.
                file.resize(at);
                break;
            }
        }
        qztest_tempfolder::Write(path, file);
        const qztest_logcapture log;
        // The path is the same in every round. The reference dies at the end of each round, which
        // takes the texture out of the cache, so the next round reads the newly written file.
        const qztexture_ref texture = qztexturecache::LoadTexture(ToPath(path), qztexture_loadoptions::KeepPixels());
        if (texture.IsEmpty())
        {
            // An empty file counts as absent, so its log line is not checked. The searched text
            // stops before the closing quote and therefore fits a failure with or without a code
            // after the path.
            ASSERT_TRUE(file.empty() || log.Contains("failed to load texture '" + path)) << i << log.GetText();
        }
        else
        {
            // The size is worked out from the sizes and type the texture ended up with, not from
            // those of the valid record, as an edit may have changed them.
            ASSERT_GE(texture->pixel_data.count,
                      qztexture_GetImageSize64(texture->width, texture->height, texture->type))
                << i;
        }
    }
}
