/*
 * Checks the shader classes for sky, flares, lights, HDR passes, ground, objects and water against
 * expectations written by hand. One table-driven test builds a shader per row and compares its
 * name, source file, defines, uniforms, inputs and samplers. The other tests each look at one
 * behaviour, such as a sampler that the renderer excludes or the bytes and bindings that a setter
 * leaves behind. The setter tests follow one order: give the shader its description, call the
 * setter, then read back the uniform buffer and the texture set. Textures are stood in for by fake
 * pointers, which are enough to tell bindings apart.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzrenderer.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/qzxglshader_testing.h"
#include "xgl/shaders/object/qzxglshader_flare.h"
#include "xgl/shaders/object/qzxglshader_object_cddd.h"
#include "xgl/shaders/object/qzxglshader_object_cxdd.h"
#include "xgl/shaders/object/qzxglshader_object_cxxd.h"
#include "xgl/shaders/object/qzxglshader_object_cxxx.h"
#include "xgl/shaders/object/qzxglshader_object_cxxx_refr.h"
#include "xgl/shaders/object/qzxglshader_point_light.h"
#include "xgl/shaders/object/qzxglshader_point_light_oc.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr0.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr1.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_cirrus.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_mcumulus.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_scumulus.h"
#include "xgl/shaders/sky/qzxglshader_sky_sky.h"
#include "xgl/shaders/sky/qzxglshader_sky_stars.h"
#include "xgl/shaders/sky/qzxglshader_sky_sun_and_moon.h"
#include "xgl/shaders/terrain/qzxglshader_ground_decal.h"
#include "xgl/shaders/terrain/qzxglshader_ground_general.h"
#include "xgl/shaders/terrain/qzxglshader_ground_general_refr.h"
#include "xgl/shaders/water/qzxglshader_water_ocean.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_reflection.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_refraction.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_splash.h"
#include "xgl/shaders/water/qzxglshader_water_splash.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace qzxglshader_testing;

// Returns a factory that builds the shader only when it is called, so a table row can hold it
// before the shader exists. The lambda captures by value because the parameters of Make are gone
// by the time a row runs. T has to be named at the call, as it can't be deduced from the
// arguments.
template <typename T, typename... Args> std::function<std::unique_ptr<qzxglshader>()> Make(Args... args)
{
    return [=] { return std::make_unique<T>(args...); };
}

// The component counts 4-byte floats from the start of the uniform, padding included, so the
// second column of a std140 mat3 starts at component 4, not 3. Neither index is checked here, so
// run PrepareSceneShader first and pass a uniform that the shader declares.
float FloatAt(qzxglshader& shader, uint32_t uniform, uint32_t component)
{
    // memcpy reads the bytes without treating the byte pointer as a float pointer, so alignment
    // and aliasing don't matter.
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[uniform] + 4 * component, 4);
    return value;
}

// Feeds the shader the description it reports about itself. The tests do this before any setter
// runs, and the uniform numbers they use afterwards follow the order of that description.
void PrepareSceneShader(qzxglshader& shader)
{
    D description;
    shader.SetDescription(Describe(shader, description));
}

// Makes a different pointer for each small n, for instance address 48 for Fake(3). No object lives
// there, so the result may be stored and compared but not dereferenced. Fake(0) comes out as null,
// which the water test passes as the texture of index 0.
qztexture* Fake(uintptr_t n)
{
    return reinterpret_cast<qztexture*>(n * 16);
}
} // namespace

TEST(qzxglshader_interface, SkyHdrAndSceneryClassesDescribeTheirRows)
{
    // The lists are compared whole, so order counts as well as content: the same samplers declared
    // in another order fail the row. Name and file are separate because several shaders share one
    // source and differ in their defines, as the four water_ocean rows do.
    struct row
    {
        std::function<std::unique_ptr<qzxglshader>()> make;
        const char* name;
        const char* file;
        std::vector<std::string> defines;
        std::vector<std::string> uniforms; // name:type[count]stage
        std::vector<std::pair<int, int>> inputs;
        std::vector<std::string> samplers; // index:stages
    };

    using drawcallback = qzxglshader_withcallback::drawcallback;
    // The ten samplers that the ground_general and ground_general_refr rows share. The copies
    // below append 43 and 44, or 18, at the end, which keeps them in the ascending order that the
    // comparison expects.
    const std::vector<std::string> ground = {"2:2", "3:2", "4:2", "5:2", "6:2", "7:2", "8:2", "9:2", "10:2", "12:2"};
    std::vector<std::string> groundShadowed = ground;
    groundShadowed.insert(groundShadowed.end(), {"43:2", "44:2"});
    std::vector<std::string> groundCaustics = ground;
    groundCaustics.push_back("18:2");
    const std::vector<std::string> water = {"spacepos_offset:3[1]1",      "water_wave_time:3[1]2",
                                            "water_wave_weights1:4[1]2",  "water_wave_weights2:4[1]2",
                                            "splash_area_position:3[1]2", "splash_area_size:2[1]2",
                                            "zenith_color:4[1]2"};
    // The plain ocean row has no splash define, so this list leaves out water[4] and water[5], the
    // two splash area uniforms. It picks by position, so an entry inserted into water changes what
    // lands here.
    const std::vector<std::string> ocean = {water[0], water[1], water[2], water[3], water[6]};
    const std::vector<std::string> waterTail = {"3:2", "4:2", "5:2", "6:2", "7:2", "43:2", "44:2"};
    // Puts a variant's own low samplers in front of the seven that the ocean variants share. The
    // list is taken by value, so the insert works on a copy. Passing 0 and 2 gives nine entries:
    // 0, 2, 3 to 7, 43 and 44. An empty list gives the shared tail alone.
    const auto withLow = [&](std::vector<std::string> low)
    {
        low.insert(low.end(), waterTail.begin(), waterTail.end());
        return low;
    };
    const std::vector<std::pair<int, int>> pnt = {{0, 3}, {1, 3}, {4, 2}};
    const std::vector<std::pair<int, int>> pnt2 = {{0, 3}, {1, 3}, {4, 2}, {5, 2}};
    const std::vector<std::pair<int, int>> pnt3 = {{0, 3}, {1, 3}, {4, 2}, {5, 2}, {6, 2}};
    const std::vector<std::pair<int, int>> cloud = {{0, 3}, {2, 4}, {4, 4}, {5, 4}};
    const std::vector<std::string> cxxx = {"12:2", "14:2", "43:2", "44:2"};
    // The same list with 13 slotted in at its ascending place, for the rows built with the normal
    // map flag that also keep 14.
    const std::vector<std::string> cxxxNm = {"12:2", "13:2", "14:2", "43:2", "44:2"};
    // clang-format off
    const row rows[] = {
        {Make<qzxglshader_sky_sky>(), "sky_sky", "sky_sky", {}, {"sky_sun_position:4[1]1", "sky_moon_position:4[1]1",
            "sky_zenith_direction:4[1]1", "sky_base_luminance:4[1]1", "sky_base_gradient:4[1]1", "sky_sun_halo:4[1]1",
            "sky_sun:4[1]1", "sky_moon:4[1]1", "sky_world_matrix_orientation:6[1]1"}, {{0, 3}}, {}},
        {Make<qzxglshader_sky_sun_and_moon>(), "sky_sun_and_moon", "sky_sun_and_moon", {},
            {"uni_disc_size:2[1]1", "uni_fade:2[1]2"}, {{0, 2}}, {"0:2"}},
        {Make<qzxglshader_sky_stars>(), "sky_stars", "sky_stars", {}, {"star_equatorial_to_horizon:6[1]1"},
            {{0, 2}, {2, 4}, {4, 3}}, {}},
        {Make<qzxglshader_sky_cloud_cirrus>(), "sky_cloud_cirrus", "sky_cloud_cirrus", {},
            {"cloud_layer_tex_offset:3[1]1", "cloud_layer_density:2[1]2", "cloud_layer_color:4[1]2"},
            {{0, 3}, {4, 3}}, {"0:2"}},
        {Make<qzxglshader_sky_cloud_scumulus>(), "sky_cloud_scumulus", "sky_cloud_scumulus", {},
            {"cloud_position:4[1]3", "cloud_size:4[1]3", "cloud_voxel_size:2[1]3", "cloud_altitude:2[1]3",
             "cloud_visibility_distance:2[1]3", "cloud_bb_type:0[1]3", "cloud_orientation:6[1]3",
             "cloud_sprite_axes:6[1]1"}, cloud, {"33:2"}},
        {Make<qzxglshader_sky_cloud_mcumulus>(), "sky_cloud_mcumulus", "sky_cloud_mcumulus", {},
            {"global_orientation:6[1]1", "cloud_sprite_axes:6[1]1"}, cloud, {"28:3", "33:3"}},
        {Make<qzxglshader_flare>(), "flare", "flare", {}, {"flare_fade_and_size:3[1]1"}, {{0, 2}}, {"0:2"}},
        {Make<qzxglshader_point_light>(), "point_light", "point_light", {},
            {"pointlight_color:5[1]1", "pointlight_size:2[1]1"}, {{0, 2}}, {"0:2"}},
        {Make<qzxglshader_point_light_oc>(), "point_light_oc", "point_light_oc", {}, {"pointlight_oc_size:2[1]1"},
            {{0, 3}}, {}},
        {Make<qzxglshader_pp_hdr0>(), "pp_hdr0", "pp_hdr0", {}, {}, {{0, 2}, {4, 4}}, {"0:2"}},
        {Make<qzxglshader_pp_hdr1>(), "pp_hdr1", "pp_hdr1", {}, {"hdr_strength:2[1]2"}, {{0, 2}, {4, 4}},
            {"0:2", "1:2", "2:2", "3:2"}},
        {Make<qzxglshader_ground_general>(false), "ground_general", "ground_general", {}, {}, pnt2, groundShadowed},
        {Make<qzxglshader_ground_general>(true), "ground_base_nm", "ground_general", {"QZ_SHADERDEFINE_NORMAL"}, {},
            pnt2, groundShadowed},
        {Make<qzxglshader_ground_general_refr>(drawcallback()), "ground_general_refr", "ground_general_refr", {},
            {"world_matrix:7[1]1"}, pnt2, groundCaustics},
        {Make<qzxglshader_ground_decal>(false), "ground_decal", "ground_decal", {}, {}, pnt, cxxx},
        {Make<qzxglshader_ground_decal>(true), "ground_decal_nm", "ground_decal", {"QZ_SHADERDEFINE_NORMAL"}, {}, pnt,
            cxxxNm},
        {Make<qzxglshader_object_cddd>(), "object_cddd", "object_cddd", {}, {}, pnt3,
            {"12:2", "14:2", "21:2", "22:2", "23:2", "24:2", "25:2", "43:2", "44:2"}},
        {Make<qzxglshader_object_cxdd>(), "object_cxdd", "object_cxdd", {}, {}, pnt3,
            {"12:2", "13:2", "14:2", "21:2", "25:2", "43:2", "44:2"}},
        {Make<qzxglshader_object_cxxd>(), "object_cxxd", "object_cxxd", {}, {}, pnt2,
            {"12:2", "13:2", "14:2", "21:2", "43:2", "44:2"}},
        {Make<qzxglshader_object_cxxx>(false), "object_cxxx", "object_cxxx", {}, {}, pnt, cxxx},
        {Make<qzxglshader_object_cxxx>(true), "object_cxxx_nm", "object_cxxx", {"QZ_SHADERDEFINE_NORMAL"}, {}, pnt,
            cxxxNm},
        {Make<qzxglshader_object_cxxx>(false, false), "object_cxxx_ns", "object_cxxx", {"QZ_SHADERDEFINE_NO_SPECULAR"},
            {}, pnt, {"12:2", "43:2", "44:2"}},
        {Make<qzxglshader_object_cxxx>(true, false), "object_cxxx_nm_ns", "object_cxxx",
            {"QZ_SHADERDEFINE_NORMAL", "QZ_SHADERDEFINE_NO_SPECULAR"}, {}, pnt, {"12:2", "13:2", "43:2", "44:2"}},
        {Make<qzxglshader_object_cxxx_refr>(drawcallback()), "object_cxxx_refr", "object_cxxx_refr", {},
            {"world_matrix:7[1]1"}, pnt, {"12:2", "18:2", "43:2", "44:2"}},
        {Make<qzxglshader_water_ocean_reflection>(), "water_ocean_reflection", "water_ocean",
            {"QZ_SHADERDEFINE_WATER_REFLECTION", "QZ_SHADERDEFINE_WATER_REFRACTION", "QZ_SHADERDEFINE_WATER_SPLASH"},
            water, {{0, 2}}, withLow({"0:2", "1:2", "2:2"})},
        {Make<qzxglshader_water_ocean_refraction>(), "water_ocean_refraction", "water_ocean",
            {"QZ_SHADERDEFINE_WATER_REFRACTION", "QZ_SHADERDEFINE_WATER_SPLASH"}, water, {{0, 2}},
            withLow({"0:2", "2:2"})},
        {Make<qzxglshader_water_ocean_splash>(), "water_ocean_splash", "water_ocean", {"QZ_SHADERDEFINE_WATER_SPLASH"},
            water, {{0, 2}}, withLow({"2:2"})},
        {Make<qzxglshader_water_ocean>(), "water_ocean", "water_ocean", {}, ocean, {{0, 2}}, withLow({})},
        {Make<qzxglshader_water_splash>(), "water_splash", "water_splash", {}, {"splash_velocity:3[1]2"}, {{0, 2}},
            {"0:2"}},
    };
    // clang-format on
    for (const row& expected : rows)
    {
        // All rows run through the same lines, so a failure needs the row's name to be traced
        // back.
        SCOPED_TRACE(expected.name);
        // The shader is built here and destroyed at the end of the pass, so at most one row's
        // shader is alive at a time.
        const std::unique_ptr<qzxglshader> shader = expected.make();
        EXPECT_EQ(Text(shader->GetName()), expected.name);
        EXPECT_EQ(Text(shader->GetFileName()), expected.file);
        // Defines are compared in order too: the object_cxxx row built with (true, false) expects
        // the normal define before the no-specular one.
        EXPECT_EQ(Defines(*shader), expected.defines);
        EXPECT_FALSE(shader->IsDepthOnly());
        D description;
        Describe(*shader, description);
        EXPECT_EQ(Uniforms(description), expected.uniforms);
        EXPECT_EQ(Inputs(description), expected.inputs);
        EXPECT_EQ(SamplerStages(description), expected.samplers);
    }
}

// Marks index 13 as unusable and builds two shaders with their normal map flag on. Index 13 must
// vanish from the samplers, leaving 12, 14, 43 and 44, while the name keeps its _nm part, so the
// name tells what was asked for and not what is sampled.
TEST(qzxglshader_object_cxxx, NormalMapFormKeepsItsNameWhenTheRendererExcludesTheNormalMap)
{
    qztest_nullrenderer renderer;
    renderer.AddUnusableTextureIndex(13);
    // The current renderer is global, so the old one is put back at the end. Keep to EXPECT until
    // then: a failing ASSERT would return early and leave the global pointing at a destroyed
    // local.
    qzrenderer* const previous = qzrenderer::GetCurrent();
    qzrenderer::SetCurrent(&renderer);
    // Built after SetCurrent, so the exclusion is already in force both for the constructors and
    // for Describe.
    const std::unique_ptr<qzxglshader> shaders[] = {std::make_unique<qzxglshader_object_cxxx>(true),
                                                    std::make_unique<qzxglshader_ground_decal>(true)};
    for (const std::unique_ptr<qzxglshader>& shader : shaders)
    {
        SCOPED_TRACE(Text(shader->GetName()));
        D description;
        Describe(*shader, description);
        EXPECT_EQ(Samplers(description), (std::vector<uint32_t>{12, 14, 43, 44}));
        EXPECT_NE(Text(shader->GetName()).find("_nm"), std::string::npos);
    }
    qzrenderer::SetCurrent(previous);
}

// Every SetTexture call must write the disc size and the fade again, not just the first one, and
// must replace the bound texture.
TEST(qzxglshader_sky_sun_and_moon, SetTextureRestoresDiscSizeAndFade)
{
    qzxglshader_sky_sun_and_moon shader;
    PrepareSceneShader(shader);
    shader.SetTexture(Fake(1));
    // Overwrites the disc size with 7.5, so the 2.0 read below can only come from the second
    // SetTexture call.
    qzxglshader_uniformwriter(shader).Float(0, 7.5);
    shader.SetTexture(Fake(2));
    EXPECT_EQ(FloatAt(shader, 0, 0), 2.0f);
    EXPECT_EQ(FloatAt(shader, 1, 0), 0.4f);
    // Two calls still leave one binding. ASSERT ends the test if the count is wrong, before
    // GetBinding(0) is asked for an entry that may not be there.
    ASSERT_EQ(shader.GetTextureSet().GetCount(), 1u);
    EXPECT_EQ(shader.GetTextureSet().GetBinding(0).index, 0u);
    EXPECT_EQ(shader.GetTextureSet().GetBinding(0).texture, Fake(2));
}

// A fade of 0 must not make the setter return early: the size still lands in the component after
// the fade, and the texture is still bound.
TEST(qzxglshader_flare, ZeroFadeStillBindsAndWritesTheSize)
{
    qzxglshader_flare shader;
    PrepareSceneShader(shader);
    shader.SetTextureAndFadeSize(Fake(3), 0.0, 1.25);
    EXPECT_EQ(FloatAt(shader, 0, 0), 0.0f);
    EXPECT_EQ(FloatAt(shader, 0, 1), 1.25f);
    ASSERT_EQ(shader.GetTextureSet().GetCount(), 1u);
    EXPECT_EQ(shader.GetTextureSet().GetBinding(0).texture, Fake(3));
}

TEST(qzxglshader_sky_sky, SetSkyUniformsWritesEveryValueAtItsOffset)
{
    qzxglshader_sky_sky shader;
    PrepareSceneShader(shader);
    qzvector3d v[8];
    for (int i = 0; i < 8; ++i)
    {
        // The fractions .1, .2 and .3 keep all 24 values different, so swapped arguments or
        // components show up. For example v[2] is 3.1, 4.2, 5.3.
        v[i] = {1.1 + i, 2.2 + i, 3.3 + i};
    }
    qzmatrix3d orientation;
    for (int i = 0; i < 9; ++i)
    {
        orientation.m[i] = 0.5 + i;
    }
    shader.SetSkyUniforms(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], orientation);
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Under std140 a vec3 is aligned to 16 bytes, so each of these eight starts 16 after the
        // last although its data takes only 12.
        EXPECT_EQ(shader.GetUniformOffsets()[i], int32_t(16 * i));
        EXPECT_EQ(FloatAt(shader, i, 0), float(v[i].x));
        EXPECT_EQ(FloatAt(shader, i, 2), float(v[i].z));
    }
    // Each column of a std140 mat3 is padded to four floats. m[3], here 3.5, is therefore found at
    // component 4, and component 3 is padding.
    EXPECT_EQ(FloatAt(shader, 8, 4), float(orientation.m[3])) << "second group of the mat3 at +16";
}

// Runs the writers of three ocean variants with the same values. Each must bind only the textures
// it takes, followed by the extra set in ascending index order, and must put the seven uniforms at
// the same offsets.
TEST(qzxglshader_water_ocean_reflection, WritersBindTheirTexturesThenTheExtraSetSorted)
{
    qzxgltexture_set extra;
    extra.Add(43, Fake(43));
    extra.Add(44, Fake(44));
    // Every number here is different, so two arguments passed on in the wrong order can't cancel
    // out.
    const qzvector2d offset{1.5, 2.5}, time{3.5, 4.5}, area{5.5, 6.5};
    const qzvector3d weights1{0.1, 0.2, 0.3}, weights2{0.4, 0.5, 0.6}, zenith{0.7, 0.8, 0.9};
    qzxglshader_water_ocean_reflection reflection;
    qzxglshader_water_ocean_refraction refraction;
    qzxglshader_water_ocean_splash splash;

    // The writers have different parameter lists, so each call is wrapped in a lambda without
    // arguments. The shader is held by reference and must outlive the case, which holds as both
    // are locals of this test and the shaders are declared first.
    struct writercase
    {
        qzxglshader& shader;
        std::function<void()> write;
        std::vector<uint32_t> indices;
    };

    const writercase cases[] = {
        {reflection,
         [&]
         {
             reflection.WriteDrawUniforms(offset, time, weights1, weights2, zenith, Fake(0), Fake(1), Fake(2), area,
                                          7.5, Fake(3), Fake(4), Fake(5), Fake(6), Fake(7), extra);
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 43, 44}},
        {refraction,
         [&]
         {
             refraction.WriteDrawUniforms(offset, time, weights1, weights2, zenith, Fake(0), Fake(2), area, 7.5,
                                          Fake(3), Fake(4), Fake(5), Fake(6), Fake(7), extra);
         },
         {0, 2, 3, 4, 5, 6, 7, 43, 44}},
        {splash,
         [&]
         {
             splash.WriteDrawUniforms(offset, time, weights1, weights2, zenith, Fake(2), area, 7.5, Fake(3), Fake(4),
                                      Fake(5), Fake(6), Fake(7), extra);
         },
         {2, 3, 4, 5, 6, 7, 43, 44}},
    };
    for (const writercase& test : cases)
    {
        SCOPED_TRACE(Text(test.shader.GetName()));
        // Must come before the write, since the uniform offsets read below belong to the
        // description set here.
        PrepareSceneShader(test.shader);
        test.write();
        const qzxgltexture_set& set = test.shader.GetTextureSet();
        // Stops on a wrong count, so the loop can't run past the end of test.indices.
        ASSERT_EQ(set.GetCount(), test.indices.size());
        for (uint32_t i = 0; i < set.GetCount(); ++i)
        {
            EXPECT_EQ(set.GetBinding(i).index, test.indices[i]);
            // Every lambda passes Fake(n) for index n, so the index alone tells which pointer to
            // expect. Index 0 expects null, and that binding still counts.
            EXPECT_EQ(set.GetBinding(i).texture, Fake(test.indices[i])) << "the argument of its index";
        }
        // std140: vec2 at 0, vec2 at 8, vec3 at 16 and 32, vec2 at 48, float at 56, vec3 at 64.
        const int32_t offsets[] = {0, 8, 16, 32, 48, 56, 64};
        // Short rows are filled up with zeros, which are not compared, because components gives
        // the number of real values in each row.
        const float expected[][3] = {{1.5f, 2.5f}, {3.5f, 4.5f}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f},
                                     {5.5f, 6.5f}, {7.5f},       {0.7f, 0.8f, 0.9f}};
        const uint32_t components[] = {2, 2, 3, 3, 2, 1, 3};
        for (uint32_t u = 0; u < 7; ++u)
        {
            // The last offset shows the padding: the float at 56 ends at 60, and the vec3 after it
            // moves up to the next multiple of 16, which is 64.
            EXPECT_EQ(test.shader.GetUniformOffsets()[u], offsets[u]) << u;
            for (uint32_t c = 0; c < components[u]; ++c)
            {
                EXPECT_EQ(FloatAt(test.shader, u, c), expected[u][c]) << u << "." << c;
            }
        }
    }
}
