/*
 * Builds scenes on a renderer that records meshes, textures, draws and pipeline states, then
 * checks what the sky creates and how it is drawn. skyscene supplies the working folder with
 * chosen textures, the renderer and its context; nightscene adds a scene with a dome, sky and
 * sprites in known directions. Files and failure switches must be in place before the scene is
 * built, since it loads what it needs then or in InitSunAndMoon. The dome tests read the recorded
 * draws by position: sky, stars, moon, sun.
 */
#include "core/numerics/qz_time_utc.h"
#include "core/numerics/qzmatrix3d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/qzscene.h"
#include "scene/qzscene_sceneryscene.h"
#include "scene/qzscene_skytesting.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_sphere.h"
#include "scene/sky/qzscene_startable.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kDegToRad = std::numbers::pi / 180.0;

// A working folder whose texture/ holds the named test textures; the previous working folder comes back after.
class texturefolder
{
public:
    // Names come without an extension. A file that cannot be copied is reported here, rather than
    // showing up later as a scene without its texture.
    explicit texturefolder(const std::vector<std::string>& names)
        : m_Folder("qzscene_skydome_test")
    {
        std::error_code error;
        std::filesystem::create_directories(m_Folder.GetPath() / "texture", error);
        for (const std::string& name : names)
        {
            const std::string file = name + ".bmp";
            std::filesystem::copy_file(std::filesystem::path(QZ_TEST_ASSETS_DIR) / "texture" / file,
                                       m_Folder.GetPath() / "texture" / file, error);
            EXPECT_FALSE(error) << file << ": " << error.message();
        }
        // The old folder is noted before the switch, as the destructor needs it to go back.
        m_Previous = std::filesystem::current_path(error);
        std::filesystem::current_path(m_Folder.GetPath(), error);
    }

    ~texturefolder()
    {
        std::error_code error;
        // Runs before m_Folder is destroyed, so the process is no longer inside the folder at that
        // point. The overload with an error code is used because a destructor must not throw.
        std::filesystem::current_path(m_Previous, error);
    }

private:
    qztest_tempfolder m_Folder;
    std::filesystem::path m_Previous;
};

// The order of the members matters: the textures are in place first, and the renderer exists
// before current takes its address. Destruction runs the other way round.
struct skyscene
{
    explicit skyscene(const std::vector<std::string>& names = {})
        : folder(names)
    {
    }

    texturefolder folder;
    qzscene_skyrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state ctx{qzstring_u8("global")};
};

std::string ShaderOf(const qztest_nullrenderer::draw_record& draw)
{
    return draw.shader_name;
}

// The 3 × 3 uniform at the start of a draw's uniform bytes: three float columns 16 bytes apart.
double MatrixElement(const qztest_nullrenderer::draw_record& draw, int row, int column)
{
    // The uniforms are plain bytes, so the float is copied out instead of read through a cast
    // pointer. Row 2 of column 2 starts at byte 16 * 2 + 4 * 2 = 40.
    float value = 0.0f;
    std::memcpy(&value, draw.uniforms.data() + 16 * column + 4 * row, sizeof value);
    return value;
}
} // namespace

TEST(qzscene, BuildsTheStarFieldFromTheTable)
{
    skyscene s;
    qztest_logcapture log;
    qzscene scene(&s.ctx);
    EXPECT_NE(log.GetText().find("number of stars = 1572\n"), std::string::npos) << log.GetText();
    const qzscene_skyrenderer::mesh_record* stars = s.renderer.FindMesh("stars_vb");
    ASSERT_NE(stars, nullptr);
    // Nine floats of 4 bytes: three for the direction, four in between, and two for the corner.
    EXPECT_EQ(stars->format.stride, 36u);
    EXPECT_EQ(stars->primitive, 1) << "triangles";
    // Four vertices and six indices for each of the 1572 stars, 6288 and 9432. ASSERT stops the
    // test here on a mismatch, because the loops below index these arrays.
    ASSERT_EQ(stars->vertices.size(), 6288u * 9);
    ASSERT_EQ(stars->indices.size(), 9432u);
    for (uint32_t star = 0; star < 1572; ++star)
    {
        const uint32_t v = 4 * star;
        // Two triangles that share the diagonal from corner 0 to corner 3. With the corners listed
        // below both turn the same way, so culling would treat them alike.
        const uint32_t expected[] = {v, v + 1, v + 3, v, v + 3, v + 2};
        for (int k = 0; k < 6; ++k)
        {
            ASSERT_EQ(stars->indices[6 * star + k], expected[k]) << "star " << star;
        }
        // The first three floats are a unit vector, so a star carries a direction and no distance.
        const float* d = stars->vertices.data() + 9 * v;
        ASSERT_NEAR(std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]), 1.0, 1e-6);
    }
    // The corners of the first star, at offset 28 of each vertex.
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int k = 0; k < 4; ++k)
    {
        // Byte offset 28 is float 7 of the vertex, so floats 7 and 8 hold the corner.
        EXPECT_EQ(stars->vertices[9 * k + 7], corners[k][0]);
        EXPECT_EQ(stars->vertices[9 * k + 8], corners[k][1]);
    }
}

TEST(qzscene, StarTableHoldsTheBrightSky)
{
    // Published J2000 positions and visual magnitudes.
    const struct
    {
        const char* name;
        double magnitude;
        double declination; // degrees
        double hours;       // right ascension
    } published[] = {
        {"Sirius", -1.46, -16.716, 6.7525}, {"Canopus", -0.74, -52.696, 6.3992}, {"Arcturus", -0.05, 19.182, 14.2610},
        {"Vega", 0.03, 38.784, 18.6156},    {"Rigel", 0.13, -8.202, 5.2423},     {"Deneb", 1.25, 45.280, 20.6905},
    };

    for (const auto& star : published)
    {
        SCOPED_TRACE(star.name);
        const double de = star.declination * kDegToRad;
        // An hour of right ascension is 15 degrees: 6.7525 h for Sirius is about 101.29 degrees.
        const double ra = star.hours * 15.0 * kDegToRad;
        bool found = false;
        for (int32_t row = 0; row < qzscene_kStarTableRows - 1 && !found; ++row)
        {
            const qzscene_star& entry = qzscene_startable[row];
            // Cosine of the angle between two points on a sphere, with the table's angles in
            // radians. Rounding may lift it just above 1 for a close match, so it is capped before
            // acos.
            const double c = std::sin(de) * std::sin(entry.declination) +
                             std::cos(de) * std::cos(entry.declination) * std::cos(ra - entry.right_ascension);
            // 0.01 radian is about 0.57 degrees. Position and magnitude must both fit in the same
            // row, so a faint neighbour does not count as the star.
            found = std::acos(std::min(1.0, c)) < 0.01 && std::fabs(entry.magnitude - star.magnitude) <= 0.05;
        }
        EXPECT_TRUE(found);
    }
    // clang-format off
    const qzscene_star first[] = {{4.5, 0.268402, 1.50081, 255, 235, 209, 0.000006, 0.0},
                                  {2.1, 0.474787, 1.553846, 255, 255, 249, 0.000013, 0.0},
                                  {4.6, 2.487631, 1.423318, 255, 210, 161, -0.000001, 0.0}};
    // clang-format on
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(qzscene_startable[row].magnitude, first[row].magnitude);
        EXPECT_EQ(qzscene_startable[row].right_ascension, first[row].right_ascension);
        EXPECT_EQ(qzscene_startable[row].declination, first[row].declination);
        EXPECT_EQ(qzscene_startable[row].red, first[row].red);
        EXPECT_EQ(qzscene_startable[row].right_ascension_rate, first[row].right_ascension_rate);
    }
    double brightest = 0.0;
    double faintest = 0.0;
    // A lower magnitude is a brighter star, so the minimum is the brightest. The last row is left
    // out because its 9999 would become the faintest.
    for (int32_t row = 0; row < qzscene_kStarTableRows - 1; ++row)
    {
        brightest = std::min(brightest, qzscene_startable[row].magnitude);
        faintest = std::max(faintest, qzscene_startable[row].magnitude);
    }
    EXPECT_GE(brightest, -1.6);
    EXPECT_LE(faintest, 5.0);
    // The last row is an end marker and not a star, which is why the loops above stop one row
    // early.
    EXPECT_EQ(qzscene_startable[qzscene_kStarTableRows - 1].magnitude, 9999.0);
}

TEST(qzscene, GlobalCubeMapIsMadeAndItsSphereNeedsItsTexture)
{
    for (bool present : {true, false})
    {
        SCOPED_TRACE(present);
        skyscene s(present ? std::vector<std::string>{"cm_color"} : std::vector<std::string>{});
        // Declared outside the inner block, so the log also covers the destruction of the scene
        // before it is read.
        qztest_logcapture log;
        {
            qzscene scene(&s.ctx);
            // The cube map is every model's environment without one of its own: made with or without the file.
            EXPECT_EQ(s.renderer.CountCalls("gl_FramebufferCreateCubemap"), 1);
            // The sphere exists exactly when its texture file does; the cube map counted above
            // does not depend on the file.
            ASSERT_EQ(scene.global_cube_sphere != nullptr, present);
            if (present)
            {
                EXPECT_EQ(scene.global_cube_sphere->sub_x, 239);
                EXPECT_EQ(scene.global_cube_sphere->sub_y, 119);
                EXPECT_EQ(scene.global_cube_sphere->radius, 90000.0);
                ASSERT_EQ(scene.global_cube_sphere->tiles.count, 1u);
                EXPECT_FALSE(scene.global_cube_sphere->tiles[0].texture.IsEmpty());
                EXPECT_NE(s.renderer.FindMesh("sphere_info_vb"), nullptr);
            }
        }
        EXPECT_EQ(log.GetText().find("cm_color"), std::string::npos) << "no message either way";
    }
}

// The global cube sphere is drawn where the pass asks for it: its texture, blended, about the camera, no depth.
TEST(qzscene, GlobalCubeSphereIsDrawnWithItsBitAndItsTexture)
{
    for (const uint64_t mask : {qzscene_passmask::kMainView, qzscene_passmask::kGlobalCubeSphere})
    {
        SCOPED_TRACE(mask);
        skyscene s({"cm_color"});
        qzscene scene(&s.ctx);
        ASSERT_NE(scene.global_cube_sphere, nullptr);
        // Clears what building the scene may have recorded, so only the Draw call below is judged.
        s.renderer.draws.clear();
        s.renderer.draw_states.clear();
        qzcamera camera;
        // The camera stands away from the origin, so a position leaking into the modelview would
        // show up as a translation.
        camera.SetPose(qzvector3d{100.0, -50.0, 30.0}, qzvector3d{0.0, 1.0, 0.0}, qzvector3d{0.0, 0.0, 1.0});
        scene.Draw(&s.ctx, camera, mask, 0.0, 0.02, qzscene_viewinfo{});
        std::vector<const qztest_nullrenderer::draw_record*> sphere;
        for (const qztest_nullrenderer::draw_record& draw : s.renderer.draws)
        {
            // The pass may draw other things too, so the sphere is picked out by its shader name.
            if (draw.shader_name == "simple_tex0")
            {
                sphere.push_back(&draw);
            }
        }
        // With the main view mask the sphere must be missing; the checks on its texture and state
        // apply only to its own bit.
        if (mask != qzscene_passmask::kGlobalCubeSphere)
        {
            EXPECT_TRUE(sphere.empty());
            continue;
        }
        ASSERT_EQ(sphere.size(), 1u);
        ASSERT_EQ(sphere[0]->textures.size(), 1u);
        EXPECT_EQ(sphere[0]->textures[0].first, 0u);
        EXPECT_EQ(sphere[0]->textures[0].second, scene.global_cube_sphere->tiles[0].texture.Get());
        // Camera-relative: the view's rotation alone, no translation.
        for (int32_t i = 12; i < 15; ++i)
        {
            EXPECT_EQ(sphere[0]->modelview.m[i], 0.0);
        }
        ASSERT_FALSE(s.renderer.draw_states.empty());
        // Reads the last recorded state, which relies on the sphere being the final draw of this
        // pass.
        const qzrenderer_pipelinestate& state = s.renderer.draw_states.back();
        EXPECT_EQ(state.blend.blend_enabled, 1);
        EXPECT_EQ(state.blend.source_color, 4);
        EXPECT_EQ(state.blend.destination_color, 7);
        EXPECT_EQ(state.cull_mode, 2);
        EXPECT_EQ(state.depth_test_disabled, 0);
        // Depth testing stays on while writing is off, so the sphere leaves the depth buffer as it
        // was.
        EXPECT_EQ(state.depth_write_disabled, 1);
    }
}

TEST(qzscene, SunAndMoonSpritesNeedATextureAndTheirShader)
{
    const struct
    {
        std::vector<std::string> files;
        bool shader_fails;
        bool sun;
        bool moon;
        bool sprite_mesh;
    } cases[] = {
        {{"sun", "moon"}, false, true, true, true},   {{"sun"}, false, true, false, true},
        {{"moon"}, false, false, true, true},         {{}, false, false, false, false},
        {{"sun", "moon"}, true, false, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.files.size() << " files, shader fails " << c.shader_fails);
        skyscene s(c.files);
        if (c.shader_fails)
        {
            // Must be set before the scene is built, so the program fails whenever it is first
            // requested.
            s.renderer.failing_program = "sky_sun_and_moon";
        }
        qzscene scene(&s.ctx);
        scene.last_visibility = 0.3;
        scene.InitSunAndMoon(&s.ctx);
        EXPECT_EQ(scene.last_visibility, 1.0);
        // Dome and sky do not depend on the sprites: they must exist in all five cases, also
        // without files or shader.
        ASSERT_NE(scene.sky_dome, nullptr);
        ASSERT_NE(scene.sky, nullptr);
        EXPECT_NE(s.renderer.FindMesh("sphere_vb"), nullptr);
        EXPECT_EQ(!scene.sun_texture.IsEmpty(), c.sun);
        EXPECT_EQ(!scene.moon_texture.IsEmpty(), c.moon);
        const qzscene_skyrenderer::mesh_record* sprite = s.renderer.FindMesh("sunmoon_vb");
        ASSERT_EQ(sprite != nullptr, c.sprite_mesh);
        if (sprite != nullptr)
        {
            EXPECT_FALSE(sprite->indexed);
            EXPECT_EQ(sprite->primitive, 2);
            EXPECT_EQ(sprite->format.stride, 8u);
            // Corners in zigzag order, two floats each, hence the stride of 8. The first three and
            // the last three form two triangles that fill a unit square around the centre, so no
            // indices are needed.
            EXPECT_EQ(sprite->vertices, (std::vector<float>{-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f}));
        }
    }
}

// A scenery loaded away from the render thread only queues the sprites' textures; its sky set-up makes them on the
// renderer's default context.
TEST(qzscene_sceneryscene, SunAndMoonTexturesAreMadeOnTheDefaultContext)
{
    skyscene s({"sun", "moon"});
    qzscene scene(&s.ctx);
    // Stands for a thread that may not create GPU objects. The list of created textures is emptied
    // next, so it holds only what the set-up below makes.
    s.renderer.can_create_here = false;
    s.renderer.created.clear();
    qzscene_sceneryscene bridge;
    bridge.SetUpSunAndMoon(qz_time_utc{}, 8.0, 47.0);
    ASSERT_FALSE(scene.sun_texture.IsEmpty());
    ASSERT_FALSE(scene.moon_texture.IsEmpty());
    for (const qztexture* texture : {scene.sun_texture.Get(), scene.moon_texture.Get()})
    {
        const auto made = std::find(s.renderer.created.begin(), s.renderer.created.end(), texture);
        ASSERT_NE(made, s.renderer.created.end());
        // created and handles run in parallel: the entry at the texture's index is the context it
        // was made on.
        EXPECT_EQ(s.renderer.handles[size_t(made - s.renderer.created.begin())], s.renderer.GetSharedObject());
    }
}

TEST(qzscene, ClearSceneryDropsTheDomeAndTheSprites)
{
    skyscene s({"sun", "moon"});
    qzscene scene(&s.ctx);
    // Counted after the scene is built, so textures the scene itself may hold do not disturb the
    // comparison.
    const uint64_t before = qztexturecache::GetCount();
    scene.InitSunAndMoon(&s.ctx);
    EXPECT_EQ(qztexturecache::GetCount(), before + 2);
    qzlist<int32_t> none;
    scene.ClearScenery(none);
    EXPECT_EQ(scene.sky_dome, nullptr);
    EXPECT_EQ(scene.sky, nullptr);
    EXPECT_TRUE(scene.sun_texture.IsEmpty());
    EXPECT_TRUE(scene.moon_texture.IsEmpty());
    EXPECT_EQ(qztexturecache::GetCount(), before) << "the sprite textures left the cache";
    // The sprite shader's program has to go as well, not only the textures and the mesh.
    EXPECT_EQ(scene.shader_sun_and_moon.GetProgram().GetRecord(), nullptr);
    qzcamera camera;
    // With all mask bits set, drawing after the clear must record neither a draw nor a state, so a
    // missing dome is handled quietly.
    scene.DrawSkydome(&s.ctx, camera, ~0ull);
    EXPECT_TRUE(s.renderer.draws.empty());
    EXPECT_TRUE(s.renderer.render_states.empty());
}

namespace
{
// A scene with dome, sky and both sprites, the sky set for a night at the given hour.
struct nightscene : skyscene
{
    explicit nightscene(double hours, double starBrightness)
        : skyscene({"sun", "moon"})
    {
        // Creates the sky object that the following lines write to.
        scene.InitSunAndMoon(&ctx);
        scene.sky->current_date.time_hours = hours;
        scene.sky->star_brightness = starBrightness;
        // Unit vectors in clearly different directions, so the moon and sun draws can be told
        // apart by their matrices.
        scene.sky->moon_disc_direction = qzvector3d{1.0, 0.0, 0.0};
        scene.sky->sun_disc_direction = qzvector3d{0.0, 0.6, 0.8};
    }

    qzscene scene{&ctx};
};
} // namespace

TEST(qzscene, DomePassTurnsTheStarsWithTheHour)
{
    const struct
    {
        double hours;
        // The sky turns by -15 degrees an hour, a full turn a day: 6 h gives -90 and 12 h gives
        // -180.
        double angle; // degrees about z
    } cases[] = {{0.0, 0.0}, {6.0, -90.0}, {12.0, -180.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hours);
        nightscene n(c.hours, 1.0);
        qzcamera camera;
        n.scene.DrawSkydome(&n.ctx, camera, qzscene::kPassStars);
        ASSERT_EQ(n.renderer.draws.size(), 4u);
        // Draw 0 is the sky dome and draw 1 the stars; moon and sun follow.
        const qztest_nullrenderer::draw_record& stars = n.renderer.draws[1];
        ASSERT_EQ(ShaderOf(stars), "sky_stars");
        const double a = c.angle * kDegToRad;
        // Column 0 holds (cos a, sin a) and column 1 starts with -sin a, a turn about z. Checking
        // both signs tells it from a turn the other way: at 6 h element (1, 0) is -1.
        EXPECT_NEAR(MatrixElement(stars, 0, 0), std::cos(a), 1e-6);
        EXPECT_NEAR(MatrixElement(stars, 1, 0), std::sin(a), 1e-6);
        EXPECT_NEAR(MatrixElement(stars, 0, 1), -std::sin(a), 1e-6);
        EXPECT_NEAR(MatrixElement(stars, 2, 2), 1.0, 1e-6);
    }
}

TEST(qzscene, DomePassDrawsStarsOnlyWhenBrightAndAsked)
{
    const struct
    {
        double brightness;
        uint64_t mask;
        // The brightness must lie above 0.001, not at it, and the mask must hold kPassStars. The
        // third row is bright without the bit, the last has all bits but no brightness.
        bool stars;
    } cases[] = {
        {0.001, qzscene::kPassStars, false}, {0.0011, qzscene::kPassStars, true}, {1.5, 0, false}, {0.0, ~0ull, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.brightness);
        nightscene n(3.0, c.brightness);
        qzcamera camera;
        n.scene.DrawSkydome(&n.ctx, camera, c.mask);
        int starDraws = 0;
        for (const auto& draw : n.renderer.draws)
        {
            starDraws += ShaderOf(draw) == "sky_stars" ? 1 : 0;
        }
        EXPECT_EQ(starDraws, c.stars ? 1 : 0);
        // Without stars the sky, moon and sun remain, so leaving the stars out must not drop
        // anything else.
        EXPECT_EQ(n.renderer.draws.size(), c.stars ? 4u : 3u);
    }
}

TEST(qzscene, DomePassDrawsTheMoonBeforeTheSunWithoutWritingDepth)
{
    nightscene n(22.0, 1.0);
    qzcamera camera;
    // A position off the origin and a tilted view: the expected values below use only the
    // rotation, so a camera offset in the sprites would fail.
    camera.SetPose(qzvector3d{10.0, -20.0, 3.0}, qzvector3d{0.0, 1.0, 0.2}, qzvector3d{0.0, 0.0, 1.0});
    n.scene.DrawSkydome(&n.ctx, camera, qzscene::kPassStars);
    ASSERT_EQ(n.renderer.draws.size(), 4u);
    EXPECT_EQ(ShaderOf(n.renderer.draws[0]), "sky_sky");
    EXPECT_EQ(ShaderOf(n.renderer.draws[2]), "sky_sun_and_moon");
    EXPECT_EQ(ShaderOf(n.renderer.draws[3]), "sky_sun_and_moon");
    // The sprite stands 100 m along its direction from the camera, in view space.
    const auto spriteAt = [&](const qzvector3d& d)
    {
        // The view matrix is column-major, so elements 0, 4 and 8 form its first row. For the moon
        // along x the result is 100 times the first column.
        const double* r = camera.view.m;
        return qzvector3d{100.0 * (r[0] * d.x + r[4] * d.y + r[8] * d.z),
                          100.0 * (r[1] * d.x + r[5] * d.y + r[9] * d.z),
                          100.0 * (r[2] * d.x + r[6] * d.y + r[10] * d.z)};
    };
    const qzvector3d moon = spriteAt(n.scene.sky->moon_disc_direction);
    const qzvector3d sun = spriteAt(n.scene.sky->sun_disc_direction);
    // Draw 2 is the moon and draw 3 the sun. Their shader is the same, so the position is what
    // proves the order.
    EXPECT_NEAR(n.renderer.draws[2].modelview.m[12], moon.x, 1e-9);
    EXPECT_NEAR(n.renderer.draws[2].modelview.m[14], moon.z, 1e-9);
    EXPECT_NEAR(n.renderer.draws[3].modelview.m[13], sun.y, 1e-9);
    EXPECT_NEAR(n.renderer.draws[3].modelview.m[14], sun.z, 1e-9);
    ASSERT_EQ(n.renderer.render_states.size(), 4u);
    // The dome comes first and is opaque, replacing what was there; the other three add their
    // light to it.
    EXPECT_EQ(n.renderer.render_states[0].blend.blend_enabled, 0);
    for (const qzrenderer_pipelinestate& state : n.renderer.render_states)
    {
        EXPECT_EQ(state.depth_write_disabled, 1);
        EXPECT_EQ(state.depth_test_disabled, 0);
        EXPECT_EQ(state.cull_mode, 0); // counter-clockwise on screen: both sides, for either back end
    }
    // Stars, moon and sun: source alpha scales the colour and the destination keeps its full
    // weight, so they can only brighten the sky.
    for (size_t k = 1; k < 4; ++k)
    {
        const qzrenderer_blendstate& blend = n.renderer.render_states[k].blend;
        EXPECT_EQ(blend.blend_enabled, 1);
        EXPECT_EQ(blend.source_color, 4) << "source alpha";
        EXPECT_EQ(blend.destination_color, 1) << "one: additive";
        EXPECT_EQ(blend.source_alpha, 1);
        EXPECT_EQ(blend.destination_alpha, 0);
    }
}

TEST(qzscene, DomeStaysCentredOnAFarCamera)
{
    nightscene n(22.0, 1.0);
    qzcamera nearCamera;
    // Both cameras look the same way and differ only in position, so their draws should match one
    // to one.
    nearCamera.SetPose(qzvector3d{0.0, 0.0, 2.0}, qzvector3d{0.3, 1.0, 0.1}, qzvector3d{0.0, 0.0, 1.0});
    qzcamera farCamera;
    farCamera.SetPose(qzvector3d{1e7, -1e7, 1e7}, qzvector3d{0.3, 1.0, 0.1}, qzvector3d{0.0, 0.0, 1.0});
    n.scene.DrawSkydome(&n.ctx, nearCamera, qzscene::kPassStars);
    // The draws of both calls collect in one list: entries 0 to 3 belong to the near camera and 4
    // to 7 to the far one.
    n.scene.DrawSkydome(&n.ctx, farCamera, qzscene::kPassStars);
    ASSERT_EQ(n.renderer.draws.size(), 8u);
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        for (int e = 0; e < 16; ++e)
        {
            // Doubles near 1e7 are about 1.9e-9 apart, so adding the camera position and taking it
            // off again could already exceed this tolerance.
            EXPECT_NEAR(n.renderer.draws[k].modelview.m[e], n.renderer.draws[k + 4].modelview.m[e], 1e-9);
        }
    }
    // Exactly 0, as the dome's centre is the camera itself.
    EXPECT_EQ(n.renderer.draws[0].modelview.m[12], 0.0);
    // The context still holds the far camera's matrix, from the last call: the position is kept in
    // the model matrix while the modelview stays free of it.
    EXPECT_EQ(n.ctx.model.m[12], 1e7) << "the model matrix carries the camera position";
}
