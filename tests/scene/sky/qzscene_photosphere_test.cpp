/*
 * Checks a photo panorama laid on a sphere of tiles, from file names to draw calls. Tiles are
 * numbered by column, index = column × rows + row, and the loader, the sphere and the index ranges
 * share that numbering. LoadPhotoSphere fills the tile textures, IsTileDrawn picks tiles by view
 * direction and texture type, DrawTiles issues one index range per picked tile, and
 * DrawPhotoSphereShadows draws shadow receivers before the photo. Small helpers write bitmaps and
 * make textures and cameras, and a recording renderer keeps what the draws asked for. Tests that
 * use that renderer make it current before they build the scene or the sphere.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/threads/qzsysthread_parallel_for.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/qzscene.h"
#include "scene/qzscene_skytesting.h"
#include "scene/qzscene_testing.h"
#include "scene/sky/qzscene_phototileloader.h"
#include "scene/sky/qzscene_sphere.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The length is passed along with the characters, so an empty text becomes a string of length
// zero, which the refusal test uses as a name.
qzstring PhotoText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

qzstring_path PhotoPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// Each character is cut down to one char, so text comes through unchanged only where its
// characters fit. The tile names compared here are plain letters and digits.
std::string PhotoNarrow(const qzstring_path& path)
{
    std::string text;
    for (uint64_t i = 0; i < path.GetLength(); ++i)
    {
        text.push_back(char(path[i]));
    }
    return text;
}

// A 24-bit bitmap of one colour, width × 4 texels.
void WritePhotoTileBitmap(const std::string& file, int32_t width, uint8_t red, uint8_t green, uint8_t blue)
{
    const int32_t height = 4;
    // Bitmap rows are padded to a multiple of four bytes. Width 8 gives (24 + 3) / 4 * 4 = 24 with
    // no padding, while a width of 5 would give (15 + 3) / 4 * 4 = 16, one byte of padding.
    const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t dataBytes = uint32_t(rowBytes * height);
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill matters: header
    // fields not set below stay zero, among them the compression field, which marks the pixels as
    // uncompressed.
    std::vector<uint8_t> bytes(54 + dataBytes, 0);
    // Writes the low byte first, as the format wants, whatever the byte order of the machine. It
    // also allows for fields at offsets that are not multiples of four, such as the file size at
    // 2.
    const auto put32 = [&bytes](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    // A positive height means the rows run from bottom to top. With one colour for the whole
    // picture the row order does not show.
    put32(22, uint32_t(height));
    // Planes and bits per pixel are 16-bit fields. Their values fit in the low byte, and the high
    // byte is already zero.
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, dataBytes);
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t at = 54 + size_t(y * rowBytes + x * 3);
            // A 24-bit bitmap stores blue first, so the order is the reverse of the parameters.
            bytes[at] = blue;
            bytes[at + 1] = green;
            bytes[at + 2] = red;
        }
    }
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the function returns and can be loaded at once.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The recording renderer with the stencil values and the index ranges of the mesh draws.
class photorenderer : public qzscene_skyrenderer
{
public:
    void gl_StencilWrite(qzrenderer_state* ctx, uint8_t reference) override
    {
        qzscene_skyrenderer::gl_StencilWrite(ctx, reference);
        stencil.push_back("write " + std::to_string(reference));
    }

    void gl_StencilTest(qzrenderer_state* ctx, uint8_t reference, bool equal) override
    {
        qzscene_skyrenderer::gl_StencilTest(ctx, reference, equal);
        stencil.push_back((equal ? "equal " : "not ") + std::to_string(reference));
    }

    void gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count,
                     uint32_t first) override
    {
        qzscene_skyrenderer::gl_DrawMesh(ctx, shader, mesh, count, first);
        ranges.emplace_back(count, first);
    }

    // Writes and tests go into one list, so a comparison also checks their order, for example
    // "write 64" followed by "not 32".
    std::vector<std::string> stencil;
    // Index count first, then the first index, one pair per mesh draw in the order drawn.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

// The caller chooses the type because the tile choice depends on it: with alpha only, an RGBA tile
// is kept and an RGB one is skipped.
qztexture_ref MakePhotoTexture(const std::string& name, int32_t type)
{
    const qzstring_path path = PhotoPath(name);
    return qztexturecache::CreateTexture(path, type, qztexture::kTarget2d, 4, 4, 1, nullptr, true, 0, 0, 0, 0.0f, true,
                                         false);
}

// A camera at the origin looking along the direction, z up.
qzcamera MakePhotoCamera(const qzvector3d& direction, double windowWidth)
{
    qzcamera camera;
    camera.SetView(direction, qzvector3d{0.0, 0.0, 1.0}, qzvector3d{}, -windowWidth / 2.0, windowWidth / 2.0,
                   -windowWidth / 2.0, windowWidth / 2.0, 0.1, 100000.0);
    return camera;
}

// Turns from +x towards +y: (1, 0, 0) by 90 degrees gives (0, 1, 0). The z part is unchanged, so a
// level direction stays level.
qzvector3d TurnedAboutZ(const qzvector3d& v, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return qzvector3d{v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
}
} // namespace

TEST(qzscene_phototileloader, TileNamesSpellColumnAndRowWithOneCharacterEach)
{
    // Digits run from 0 to 9 and then a to z, so column 11 is "b" and 35 is "z". One character per
    // index allows 36 columns and 36 rows at most, which is why a count of 37 is refused on
    // loading.
    const struct
    {
        int32_t column;
        int32_t row;
        const char* name;
    } cases[] = {
        {11, 3, "field/panob3c"}, {0, 0, "field/pano00c"}, {9, 10, "field/pano9ac"}, {35, 35, "field/panozzc"}};

    for (const auto& test : cases)
    {
        EXPECT_EQ(PhotoNarrow(qzscene_phototileloader::MakeTileName(PhotoPath("field/"), PhotoText("pano"), test.column,
                                                                    test.row)),
                  test.name);
    }
}

TEST(qzscene_phototileloader, ParallelLoadingFillsEverySlotAsSerialLoadingDoes)
{
    qztest_tempfolder folder("qzscene_phototiles");
    constexpr int32_t kTileX = 8;
    constexpr int32_t kTileY = 4;
    for (int32_t i = 0; i < kTileX * kTileY; ++i)
    {
        // Leaves out tiles 3, 10, 17, 24 and 31, so the comparison also covers slots whose file is
        // not there.
        if (i % 7 == 3)
        {
            continue; // missing tiles stay empty
        }
        const std::string name =
            "pano" +
            PhotoNarrow(qzscene_phototileloader::MakeTileName(PhotoPath(""), PhotoText(""), i / kTileY, i % kTileY)) +
            ".bmp";
        // The width varies with the index, from 4 to 20 texels, so that a tile loaded into the
        // wrong slot can show in the width as well as in the name.
        WritePhotoTileBitmap(folder.File(name), 4 * (1 + i % 5), uint8_t(i * 7), uint8_t(255 - i), 40);
    }
    const qzstring_path path = PhotoPath(folder.GetPath().string() + "/");
    const qzstring name = PhotoText("pano");

    const auto load = [&](bool parallel)
    {
        std::vector<std::pair<std::string, int32_t>> slots;
        qzlist<qztexture_ref> textures;
        // The list gets its full size before any tile is loaded. The parallel loop then has a slot
        // waiting for each index, and the list need not grow while several threads write to it.
        textures.Resize(kTileX * kTileY);
        // The job holds pointers to the list, the folder and the name, so these have to stay alive
        // until the loop below is done.
        const qzscene_phototileloader job{&textures, kTileY, &path, &name};
        if (parallel)
        {
            qzsysthread_parallel_for::DoWork(textures.count, 8, [&job](uint64_t i) { job.LoadTile(i); });
        }
        else
        {
            for (uint64_t i = 0; i < textures.count; ++i)
            {
                job.LoadTile(i);
            }
        }
        for (const qztexture_ref& texture : textures)
        {
            // An empty slot becomes an empty name and width 0, so a missing tile has to be missing
            // from both runs to compare equal.
            slots.emplace_back(texture ? PhotoNarrow(texture->name) : std::string(), texture ? texture->width : 0);
        }
        return slots;
    };
    qztest_logcapture log; // the missing tiles' lines
    const auto serial = load(false);
    const auto parallel = load(true);
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(serial[3].first, "") << "tile 3 has no file";
    EXPECT_NE(serial[11].first.find("pano23c"), std::string::npos) << "column 2 row 3 is tile 11";
    // Tile 12 has 12 % 5 = 2, so its file is 4 × 3 = 12 texels wide.
    EXPECT_EQ(serial[12].second, 4 * (1 + 12 % 5));
}

TEST(qzscene_photosphere, TileTexturesAreMadeOnTheLoadingThreadAfterTheParallelLoop)
{
    qztest_tempfolder folder("qzscene_phototextures");
    for (int32_t i = 0; i < 8; ++i)
    {
        // Four columns of two rows: tile 5 is column 5 / 2 = 2, row 5 % 2 = 1, in the file
        // "spy21c.bmp".
        const std::string name =
            PhotoNarrow(qzscene_phototileloader::MakeTileName(PhotoPath(""), PhotoText("spy"), i / 2, i % 2));
        WritePhotoTileBitmap(folder.File(name + ".bmp"), 8, uint8_t(30 * i), 90, 120);
    }
    // The spy would let any thread create (so a loader that ignored the deferral would show), and notes the
    // threads that did.
    photorenderer renderer;
    renderer.can_create_here = true;
    // The callback may run on several threads at once if textures are created inside the parallel
    // loop, so the list of creators needs the lock for the test to report that properly.
    std::mutex lock;
    std::vector<std::thread::id> creators;
    renderer.on_create = [&](qztexture&)
    {
        std::lock_guard<std::mutex> guard(lock);
        creators.push_back(std::this_thread::get_id());
    };
    // Made after the renderer and before the scene, so the scene is destroyed first, while the
    // renderer is still in place.
    qztest_currentrenderer current(&renderer);
    qzscene scene(nullptr);
    const qzvector4d grey{0.5, 0.5, 0.5, 1.0};
    ASSERT_TRUE(scene.LoadPhotoSphere(PhotoText("spy"), PhotoPath(folder.GetPath().string() + "/"), qzmatrix4d(), 4, 2,
                                      100.0, qzvector3d{}, qzvector3d{}, grey, grey, grey, grey, grey, grey));
    ASSERT_EQ(scene.photo_spheres[0].tiles.count, 8u);
    for (const qzscene_spheretile& tile : scene.photo_spheres[0].tiles)
    {
        EXPECT_FALSE(tile.texture.IsEmpty());
    }
    // Exactly one creation per tile. A second creation of the same tile would show here even if it
    // ran on the right thread.
    EXPECT_EQ(creators.size(), 8u);
    for (const std::thread::id& id : creators)
    {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(qzscene_photosphere, LoadRefusesTileCountsAndNamesOutsideTheFolder)
{
    const struct
    {
        const char* name;
        int32_t tile_x;
        int32_t tile_y;
    } cases[] = {{"pano", 0, 4},   {"pano", 8, 0},      {"pano", 37, 4},   {"pano", 8, 37},
                 {"pano", -1, 4},  {"/etc/pano", 8, 4}, {"../pano", 8, 4}, {"a/../pano", 8, 4},
                 {"c:pano", 8, 4}, {"", 8, 4},          {"\\pano", 8, 4}};

    // One scene serves all the cases, so a sphere left behind by a refused load would also fail
    // the counts of the cases after it.
    qzscene scene(nullptr);
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Tells apart cases that share a name: 37 and 4 print as 3704, 8 and 37 as 837.
        SCOPED_TRACE(test.tile_x * 100 + test.tile_y);
        qztest_logcapture log;
        const qzvector4d colour{0.5, 0.5, 0.5, 1.0};
        EXPECT_FALSE(scene.LoadPhotoSphere(PhotoText(test.name), PhotoPath("scenery/"), qzmatrix4d(), test.tile_x,
                                           test.tile_y, 5000.0, qzvector3d{}, qzvector3d{}, colour, colour, colour,
                                           colour, colour, colour));
        EXPECT_TRUE(log.Contains("refused")) << log.GetText();
        EXPECT_EQ(scene.photo_spheres.count, 0u);
        EXPECT_EQ(scene.photo_sphere_count, 0u);
    }
}

TEST(qzscene_photosphere, LoadKeepsTheSphereItsLightAndLogsTwoLines)
{
    photorenderer renderer;
    qztest_currentrenderer current(&renderer);
    qzscene scene(nullptr);
    qztest_logcapture log;
    // The panorama's axes turned a quarter about z; the translation of the transform is not the sphere's centre.
    qzmatrix4d transform = qzmatrix4d::FromAxisAngle(std::numbers::pi / 2.0, qzvector3d{0.0, 0.0, 1.0});
    // Neither value may survive: element 3 has to come back as 0, and element 12 as the x of the
    // centre, 1, instead of 99.
    transform.m[3] = 7.0;
    transform.m[12] = 99.0;
    // The colours differ from one another so that swapped arguments show: the first returns as
    // ambient, the third as diffuse and the fifth as the sphere's ambient. Missing tile files do
    // not fail the load, they leave empty tiles.
    ASSERT_TRUE(scene.LoadPhotoSphere(PhotoText("nothing"), PhotoPath("no-such-folder/"), transform, 8, 4, 5000.0,
                                      qzvector3d{1.0, 2.0, 3.0}, qzvector3d{4.0, 5.0, 6.0},
                                      qzvector4d{0.1, 0.2, 0.3, 1.0}, qzvector4d{0.4, 0.4, 0.4, 1.0},
                                      qzvector4d{0.9, 0.9, 0.9, 1.0}, qzvector4d{0.8, 0.8, 0.8, 1.0},
                                      qzvector4d{0.25, 0.25, 0.25, 1.0}, qzvector4d{0.0, 3.0, 4.0, 7.0}));
    ASSERT_EQ(scene.photo_spheres.count, 1u);
    EXPECT_EQ(scene.photo_sphere_count, 1u);
    const qzscene_photosphere& sphere = scene.photo_spheres[0];
    EXPECT_EQ(sphere.tiles.count, 32u);
    EXPECT_TRUE(sphere.tiles[0].texture.IsEmpty()) << "no files: empty tiles";
    EXPECT_EQ(sphere.sub_x, 29);
    EXPECT_EQ(sphere.sub_y, 29);
    EXPECT_EQ(sphere.model_matrix.m[3], 0.0);
    EXPECT_EQ(sphere.model_matrix.m[12], 1.0);
    EXPECT_EQ(sphere.model_matrix.m[14], 3.0);
    EXPECT_EQ(sphere.model_matrix.m[15], 1.0);
    EXPECT_NEAR(sphere.model_matrix.m[1], 1.0, 1e-12) << "x axis turned to +y";
    EXPECT_EQ(sphere.sphere_matrix.m[12], 1.0);
    EXPECT_EQ(sphere.view_position.y, 5.0);
    // The direction (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8), while the given w of 7 is
    // replaced by 1. The comparison is exact: 3 / 5 yields 0.6, but 3 multiplied by 0.2 differs in
    // the last digit.
    EXPECT_EQ(sphere.light_direction.y, 0.6);
    EXPECT_EQ(sphere.light_direction.z, 0.8);
    EXPECT_EQ(sphere.light_direction.w, 1.0);
    EXPECT_EQ(sphere.sphere_ambient_colour.x, 0.25);
    EXPECT_NE(renderer.FindMesh("sphere_info_vb"), nullptr);
    // The log writes a vector as its components in parentheses.
    EXPECT_TRUE(log.Contains("qzscene:                 (8x4) (29x29) (r=5000.00) (sp=(1.00 2.00 3.00)) "
                             "(vp=(4.00 5.00 6.00)) (ambient=(0.10 0.20 0.30 1.00)) (diffuse=(0.90 0.90 0.90 1.00)) "
                             "(sphereambient=(0.25 0.25 0.25 1.00))\n"))
        << log.GetText();

    qzlist<int32_t> none;
    scene.ClearScenery(none);
    EXPECT_EQ(scene.photo_spheres.count, 0u);
    EXPECT_EQ(scene.photo_sphere_count, 0u);
}

TEST(qzscene_sphere, TilesAreChosenByTheirDirectionAndTexture)
{
    // 36 × 18 tiles of 10 degrees: tile 9 × 18 + 8 is centred at azimuth 360 - 100 + 5 - 90 = 175 degrees,
    // polar 85 degrees.
    qzlist<qztexture_ref> textures;
    for (int32_t i = 0; i < 36 * 18; ++i)
    {
        // Even tiles get alpha and odd ones do not. Tile 170, the one looked at, is therefore RGBA
        // and its neighbour 171 is RGB.
        textures.PushBack(MakePhotoTexture("photo_choice_" + std::to_string(i),
                                           i % 2 == 0 ? qztexture::kTypeRgba : qztexture::kTypeRgbS3tcDxt1));
    }
    qzscene_sphere sphere;
    sphere.BuildTiles(1000.0, 36, 18, qzmatrix4d(), textures);
    const uint64_t tile = 9 * 18 + 8;
    const qzvector3d centre = sphere.tiles[tile].direction;
    // The tile's centre lies 5 degrees above the horizon. Dropping z gives a level view, so the
    // turns below change only the sideways angle.
    const qzvector3d level = TurnedAboutZ(qzvector3d{centre.x, centre.y, 0.0}, 0.0);

    // A window 0.2 wide (f = 0.1); the side margin 1.3 tan 10° + 0.1 = 0.329.
    const struct
    {
        const char* what;
        double turn; // degrees the camera looks away from the tile, about z
        bool alphaOnly;
        uint64_t tileIndex;
        bool drawn;
    } cases[] = {
        {"facing the camera", 0.0, false, tile, true},
        {"behind the camera", 180.0, false, tile, false},
        {"just outside the view, within the margin", 12.0, false, tile, true},
        {"beside the view beyond the margin", 30.0, false, tile, false},
        {"alpha only keeps an RGBA tile", 0.0, true, tile, true},
        {"alpha only skips an RGB tile", 0.0, true, tile + 1, false},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        const qzcamera camera = MakePhotoCamera(TurnedAboutZ(level, test.turn), 0.2);
        EXPECT_EQ(sphere.IsTileDrawn(camera, test.tileIndex, test.alphaOnly), test.drawn);
    }
    // The 12-degree case really lies outside the view: tan 12° > f.
    EXPECT_GT(std::tan(12.0 * std::numbers::pi / 180.0), 0.1);
}

TEST(qzscene_sphere, DrawnTilesTakeTheirIndexRangesFromAllTilesBefore)
{
    // The mesh is laid out differently with and without restart indices, and the ranges have to
    // fit both layouts.
    for (bool restart : {true, false})
    {
        SCOPED_TRACE(restart);
        photorenderer renderer;
        renderer.restart = restart;
        qztest_currentrenderer current(&renderer);
        qzlist<qztexture_ref> textures;
        for (int32_t i = 0; i < 32; ++i)
        {
            textures.PushBack(MakePhotoTexture("photo_range_" + std::to_string(i), qztexture::kTypeRgba));
        }
        qzscene_sphere sphere;
        sphere.BuildTiles(1000.0, 8, 4, qzmatrix4d(), textures);
        qzscene_testing::programshader a("photosphere_rgb", {}, {0});
        qzscene_testing::programshader b("photosphere_am", {}, {0});
        qzrenderer_state ctx(qzstring_u8("photo"));
        const qzcamera camera = MakePhotoCamera(qzvector3d{1.0, 0.0, 0.0}, 2.0);
        EXPECT_FALSE(sphere.DrawTiles(&ctx, camera, true, false, a, b));
        // Each of the 29 rows is a strip of 2 × 30 = 60 indices. With restart, one more index
        // separates the rows, giving 61 × 29 - 1 = 1768. Without it, two joining indices do,
        // giving 62 × 29 - 2 = 1796. The last row needs no separator.
        const uint32_t count = restart ? (2 * 29 + 3) * 29 - 1 : (2 * 29 + 4) * 29 - 2;
        ASSERT_FALSE(renderer.ranges.empty());
        for (const auto& [drawnCount, first] : renderer.ranges)
        {
            EXPECT_EQ(drawnCount, count);
            // Skipped tiles keep their place in the index buffer, so tile t starts at t × count:
            // tile 3 at 5304 with restart. Counting only the drawn tiles would show the wrong part
            // of the sphere.
            EXPECT_EQ(first % count, 0u);
            const uint64_t t = first / count;
            EXPECT_TRUE(sphere.IsTileDrawn(camera, t, false)) << t;
        }
        // Asks the same choice function for each tile, so the number of draws is tied to the rule
        // and not to a fixed figure.
        uint64_t expected = 0;
        for (uint64_t t = 0; t < 32; ++t)
        {
            expected += sphere.IsTileDrawn(camera, t, false) ? 1 : 0;
        }
        EXPECT_EQ(renderer.ranges.size(), expected);
        EXPECT_LT(expected, 32u) << "the tiles behind are left out";
        for (const auto& draw : renderer.draws)
        {
            EXPECT_EQ(draw.shader, &a);
        }
    }
}

TEST(qzscene_photosphere, ShadowPassesDrawTheirReceiversThenThePhoto)
{
    const struct
    {
        bool alpha;
        int32_t kindList;
        bool blendedList;
        std::vector<std::string> stencil;
        // Compared byte by byte further down, so every field of the state takes part, not just
        // those that differ between the two cases.
        qzrenderer_pipelinestate photoState;
        uint64_t tiles; // of the two tiles, the upper one with alpha
    } cases[] = {
        {false, 1, false, {"write 64", "not 32"}, {{1, 0, 5, 0, 1, 0}, 2, 1, 1, 0}, 2},
        {true, 2, true, {"write 128", "equal 128"}, {{1, 0, 5, 7, 4, 7}, 2, 1, 1, 0}, 1},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.alpha);
        photorenderer renderer;
        qztest_currentrenderer current(&renderer);
        qzscene scene(nullptr);
        const qzvector4d grey{0.5, 0.5, 0.5, 1.0};
        // One column of two tiles centred at azimuth 90 degrees, above and below the horizon.
        ASSERT_TRUE(scene.LoadPhotoSphere(PhotoText("none"), PhotoPath("nowhere/"), qzmatrix4d(), 1, 2, 100.0,
                                          qzvector3d{}, qzvector3d{}, grey, grey, grey, grey,
                                          qzvector4d{0.2, 0.3, 0.4, 1.0}, grey));
        qzscene_photosphere& sphere = scene.photo_spheres[0];
        for (uint64_t t = 0; t < 2; ++t)
        {
            // The load found no files, so the textures are put in by hand: the upper tile with
            // alpha, the lower one without. That is why the alpha case draws one tile and the
            // other draws two.
            sphere.tiles[t].texture = MakePhotoTexture("photo_shadow_" + std::to_string(t),
                                                       t == 0 ? qztexture::kTypeRgba : qztexture::kTypeRgbS3tcDxt1);
        }
        qzscene_drawlists lists;
        lists.Init();
        qzxglpatch patch = qzscene_testing::MakePatch();
        std::shared_ptr<qzxglmeshdata> meshData;
        ASSERT_TRUE(qzxglmeshdata_AddPatch(patch, meshData, false));
        qzscene_testing::probeobject receiver(nullptr);
        // The entry is given the addresses of the receiver and the patch, so both are locals that
        // live through the draw below.
        lists.AddDrawEntry(test.kindList, test.blendedList ? 1 : 0, &receiver, receiver.transform, 0.0, &patch,
                           patch.shader_ids, 0);
        // Looking along +y, the tiles' side, through a wide window.
        qzcamera camera = MakePhotoCamera(qzvector3d{0.0, 1.0, 0.0}, 1000.0);
        qzrenderer_state ctx(qzstring_u8("photo"));
        scene.DrawPhotoSphereShadows(&ctx, camera, qzscene_passmask::kMainViewPhoto, sphere, test.alpha, lists);

        EXPECT_EQ(renderer.stencil, test.stencil);
        ASSERT_EQ(renderer.color_masks.size(), 3u);
        // The receivers write alpha alone, then the photo writes colour without touching that
        // alpha. The third mask opens all four channels again, otherwise later draws would stay
        // masked.
        EXPECT_EQ(renderer.color_masks[0], (std::array<bool, 4>{false, false, false, true}));
        EXPECT_EQ(renderer.color_masks[1], (std::array<bool, 4>{true, true, true, false}));
        EXPECT_EQ(renderer.color_masks[2], (std::array<bool, 4>{true, true, true, true}));
        // Two states for up to three draws: the photo's tiles share one state, so the second entry
        // stands for all of them.
        ASSERT_EQ(renderer.draw_states.size(), 2u);
        EXPECT_EQ(renderer.draw_states[0].depth_write_disabled, test.alpha ? 1 : 0) << "receivers";
        EXPECT_EQ(renderer.draw_states[0].cull_mode, 0);
        const qzrenderer_pipelinestate& photo = renderer.draw_states[1];
        EXPECT_EQ(std::memcmp(&photo, &test.photoState, sizeof photo), 0);
        ASSERT_GE(renderer.draws.size(), 1u);
        EXPECT_EQ(renderer.draws[0].shader_name, "photosphere_vsm");
        EXPECT_TRUE(renderer.draws[0].textures.empty()) << "no shadow map: no shadow textures";
        uint64_t photoDraws = 0;
        for (const auto& draw : renderer.draws)
        {
            photoDraws += draw.shader_name == "photosphere_am" ? 1 : 0;
        }
        EXPECT_EQ(photoDraws, test.tiles);
    }
}

TEST(qzscene_photosphere, ShadowAlphaMinimumComesFromTheMeshOnlyWithItsFlag)
{
    // A receiver named "_noshadow" carries 1 (the scene's add operation sets it), one that catches shadows 0.
    qzscene_object_mesh mesh(nullptr, qzmatrix4d(), 2, false, 0, false);
    mesh.shadow_param = 1.0f;
    qzscene_object_mesh casting(nullptr, qzmatrix4d(), 2, false, 0, false);
    casting.shadow_param = 0.0f;
    const qzscene_testing::probeobject other(nullptr);

    const struct
    {
        const qzscene_object* object;
        bool flag;
        double expected;
    } cases[] = {
        {&mesh, true, 1.0}, {&mesh, false, 1.0}, {&casting, false, 1.0}, {&casting, true, 0.0}, {&other, true, 1.0}};

    for (const auto& test : cases)
    {
        EXPECT_EQ(qzscene::PhotoShadowAlphaMin(test.object, test.flag), test.expected);
    }
}

TEST(qzscene_photosphere, CollisionViewTintsByTheNameRules)
{
    const struct
    {
        const char* name;
        float r, g, b;
    } cases[] = {{"ground", 0, 0, 0}, {"Fence_NoCollision", 1, 0, 0}, {"trees_alphamap_noshadow", 0, 1, 1}};

    for (const auto& test : cases)
    {
        const qzdebugdraw_colour tint = qzscene::GetPhotoDebugTint(qzstring_u8::ConstructFromCString(test.name));
        EXPECT_EQ(tint.r, test.r);
        EXPECT_EQ(tint.g, test.g);
        EXPECT_EQ(tint.b, test.b);
        // The tint's alpha is the same for each name, also for "ground", whose colour is plain
        // black because no rule applies to it.
        EXPECT_EQ(tint.a, 0.5f);
    }
}
