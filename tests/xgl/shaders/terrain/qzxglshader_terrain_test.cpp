/*
 * Pins down the shader classes for terrain and trees: which name, file, defines and samplers each
 * variant gets, which uniforms and inputs it declares, and what its writer leaves behind. Most
 * checks build a shader, let it describe itself and compare the result with a hand-written table
 * row. The current renderer matters at construction, since its list of unusable texture indices is
 * consulted there, so the tests that exclude an index install the renderer first. One test also
 * loads two variants through a caching renderer to see that they end up on the same program, and
 * the last one inspects texture bindings and raw uniform bytes.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/qzxglshader_testing.h"
#include "xgl/shaders/object/qzxglshader_object_tree.h"
#include "xgl/shaders/object/qzxglshader_object_tree_depth.h"
#include "xgl/shaders/qzxglshader_programlist.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_bldg.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_bldg_ba.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_bldgag.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_decal.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_landmark_font.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_navigation_guide.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_animated.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_animated_depth.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_cddd.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_pointlights.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rf.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rf2.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g0d0d0d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d0d0d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d1d0d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d1d1d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d1d1d1.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_traffic.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_traffic_info.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace qzxglshader_testing;
using drawcallback = qzxglshader_withcallback::drawcallback;

// The exact define texts; rows list them in the order specular, reflection, normal, and that order
// is part of the comparison.
constexpr const char* kSpecular = "QZ_SHADERDEFINE_SPECULAR";
constexpr const char* kReflection = "QZ_SHADERDEFINE_REFLECTION";
constexpr const char* kNormal = "QZ_SHADERDEFINE_NORMAL";
constexpr const char* kTree2D = "USE_2D_TEXTURE_FOR_TREE_DATA";

// Spells samplers as "index:stage" with stage 2, so {12, 19} becomes "12:2", "19:2". The order of
// the indices matters, because whole lists are compared.
std::vector<std::string> Fragment(std::vector<int> indices)
{
    std::vector<std::string> samplers;
    for (int index : indices)
    {
        samplers.push_back(std::to_string(index) + ":2");
    }
    return samplers;
}

// Gives a distinct non-null pointer for each n from 1 upwards, for instance 0x10 for 1. It points
// at no object and is good only for being stored and compared.
qztexture* FakeTexture(uintptr_t n)
{
    return reinterpret_cast<qztexture*>(n * 16);
}

// Reads one float back from the shader's buffer. The uniform counts in declaration order and the
// component in steps of four bytes, so component 12 of a matrix lies 48 bytes behind its offset.
// The shader must have received its description before.
float TerrainUniformFloat(qzxglshader& shader, uint32_t uniform, uint32_t component = 0)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[uniform] + 4 * component, 4);
    return value;
}

// Gives the shader its offsets and its buffer. Until this has run there is nothing for a writer to
// fill or for a test to read.
void PrepareTerrainShader(qzxglshader& shader)
{
    D description;
    shader.SetDescription(Describe(shader, description));
}
} // namespace

// The variant rules: the constructor argument and the renderer's excluded indices choose the shader name and the
// defines (the OpenGL file stays the base name) and the declared samplers.
TEST(qzxglshader_terrain_bldg, VariantsChooseNameDefinesAndSamplers)
{
    struct row
    {
        const char* label;
        // A factory rather than a finished shader: the constructor reads the renderer's unusable
        // indices, so it may run only after the row's exclusions are in place.
        std::function<std::unique_ptr<qzxglshader>()> make;
        // Texture indices the renderer reports as unusable while this row's shader is built.
        std::vector<int32_t> excluded;
        const char* name;
        // Stays the base name for every variant, while the name above carries the suffixes.
        const char* file;
        std::vector<std::string> defines;
        std::vector<std::string> samplers;
    };

    // Each helper returns a closure that holds its argument by value, since it is called long
    // after the helper has returned.
    const auto bldg = [](int32_t v)
    { return [v] { return std::make_unique<qzxglshader_terrain_bldg>(v, drawcallback()); }; };
    const auto ba = [](int32_t v)
    { return [v] { return std::make_unique<qzxglshader_terrain_bldg_ba>(v, drawcallback()); }; };
    const auto decal = [](bool f)
    { return [f] { return std::make_unique<qzxglshader_terrain_decal>(f, drawcallback()); }; };
    const auto rwy1 = [](bool f)
    { return [f] { return std::make_unique<qzxglshader_terrain_rwy_t1g1d0d0d0>(f, drawcallback()); }; };
    const auto rwy2 = [](bool f)
    { return [f] { return std::make_unique<qzxglshader_terrain_rwy_t1g1d1d0d0>(f, drawcallback()); }; };
    const auto cddd = [] { return std::make_unique<qzxglshader_terrain_obj_cddd>(drawcallback()); };
    // The counterpart of Fragment for samplers visible to both stages, written as stage 3.
    const auto vf = [](std::vector<int> indices)
    {
        std::vector<std::string> samplers;
        for (int index : indices)
        {
            samplers.push_back(std::to_string(index) + ":3");
        }
        return samplers;
    };

    // In the building rows specular brings sampler 14, reflection 16, either of them 17, and the
    // normal map 13. Variant 4 without index 13 falls back to exactly what variant 3 gives, and
    // values outside the known range (0, 5, -1) give the plain shader. For terrain_bldg_ba, 4 is
    // already outside. The object class ties its normal define to index 23 and keeps its name when
    // that is missing. The tree classes swap samplers 28 and 29 for 30 and 31 with the 2D data,
    // and an excluded 13 does not touch them.
    const row rows[] = {
        {"bldg 4",
         bldg(4),
         {},
         "terrain_bldg_rm_sm_nm",
         "terrain_bldg",
         {kSpecular, kReflection, kNormal},
         Fragment({12, 13, 14, 16, 17, 19, 43, 44})},
        {"bldg 4 without 13",
         bldg(4),
         {13},
         "terrain_bldg_rm_sm",
         "terrain_bldg",
         {kSpecular, kReflection},
         Fragment({12, 14, 16, 17, 19, 43, 44})},
        {"bldg 3",
         bldg(3),
         {},
         "terrain_bldg_rm_sm",
         "terrain_bldg",
         {kSpecular, kReflection},
         Fragment({12, 14, 16, 17, 19, 43, 44})},
        {"bldg 2", bldg(2), {}, "terrain_bldg_rm", "terrain_bldg", {kReflection}, Fragment({12, 16, 17, 19, 43, 44})},
        {"bldg 1", bldg(1), {}, "terrain_bldg_sm", "terrain_bldg", {kSpecular}, Fragment({12, 14, 17, 19, 43, 44})},
        {"bldg 0", bldg(0), {}, "terrain_bldg", "terrain_bldg", {}, Fragment({12, 19, 43, 44})},
        {"bldg 5", bldg(5), {}, "terrain_bldg", "terrain_bldg", {}, Fragment({12, 19, 43, 44})},
        {"bldg -1", bldg(-1), {}, "terrain_bldg", "terrain_bldg", {}, Fragment({12, 19, 43, 44})},
        {"bldg_ba 3",
         ba(3),
         {},
         "terrain_bldg_ba_rm_sm",
         "terrain_bldg_ba",
         {kSpecular, kReflection},
         Fragment({12, 14, 16, 17, 19, 43, 44})},
        {"bldg_ba 4", ba(4), {}, "terrain_bldg_ba", "terrain_bldg_ba", {}, Fragment({12, 19, 43, 44})},
        {"obj_cddd",
         cddd,
         {},
         "terrain_obj_cddd_sm",
         "terrain_obj_cddd",
         {kSpecular, kNormal},
         Fragment({12, 14, 19, 21, 22, 23, 24, 25, 43, 44})},
        {"obj_cddd without 23",
         cddd,
         {23},
         "terrain_obj_cddd_sm",
         "terrain_obj_cddd",
         {kSpecular},
         Fragment({12, 14, 19, 21, 22, 24, 25, 43, 44})},
        {"decal nm",
         decal(true),
         {},
         "terrain_decal_nm",
         "terrain_decal",
         {kNormal},
         Fragment({12, 13, 14, 22, 23, 24, 43, 44})},
        {"decal nm without 13",
         decal(true),
         {13},
         "terrain_decal",
         "terrain_decal",
         {},
         Fragment({12, 14, 22, 24, 43, 44})},
        {"decal", decal(false), {}, "terrain_decal", "terrain_decal", {}, Fragment({12, 14, 22, 24, 43, 44})},
        {"rwy d0 nm",
         rwy1(true),
         {},
         "terrain_rwy_t1g1d0d0d0_nm",
         "terrain_rwy_t1g1d0d0d0",
         {kNormal},
         Fragment({12, 13, 14, 40, 41, 43, 44})},
        {"rwy d1 nm without 13",
         rwy2(true),
         {13},
         "terrain_rwy_t1g1d1d0d0",
         "terrain_rwy_t1g1d1d0d0",
         {},
         Fragment({12, 14, 21, 40, 41, 43, 44})},
        {"rwy d1d1d0",
         [] { return std::make_unique<qzxglshader_terrain_rwy_t1g1d1d1d0>(drawcallback()); },
         {},
         "terrain_rwy_t1g1d1d1d0",
         "terrain_rwy_t1g1d1d1d0",
         {},
         Fragment({12, 13, 14, 21, 22, 23, 24, 40, 41, 43, 44})},
        {"rwy d1d1d1",
         [] { return std::make_unique<qzxglshader_terrain_rwy_t1g1d1d1d1>(drawcallback()); },
         {},
         "terrain_rwy_t1g1d1d1d1",
         "terrain_rwy_t1g1d1d1d1",
         {},
         Fragment({12, 14, 21, 22, 23, 24, 25, 40, 41, 43, 44})},
        {"tree 2d",
         [] { return std::make_unique<qzxglshader_terrain_tree>(true); },
         {},
         "terrain_tree_td2d",
         "terrain_tree",
         {kTree2D},
         vf({30, 31, 32})},
        {"tree",
         [] { return std::make_unique<qzxglshader_terrain_tree>(false); },
         {},
         "terrain_tree",
         "terrain_tree",
         {},
         vf({28, 29, 32})},
        {"object_tree 2d without 13",
         [] { return std::make_unique<qzxglshader_object_tree>(true); },
         {13},
         "object_tree_td2d",
         "object_tree",
         {kTree2D},
         vf({30, 31, 32})},
        {"object_tree_depth 2d",
         [] { return std::make_unique<qzxglshader_object_tree_depth>(true); },
         {},
         "object_tree_depth_td2d",
         "object_tree_depth",
         {kTree2D},
         vf({30, 31, 32})},
    };
    for (const row& expected : rows)
    {
        SCOPED_TRACE(expected.label);
        // A fresh renderer for every row, so the exclusions of one row cannot leak into the next.
        qztest_nullrenderer renderer;
        for (int32_t index : expected.excluded)
        {
            renderer.AddUnusableTextureIndex(index);
        }
        // Installed before the factory runs, because the constructor receives no renderer and
        // consults the current one.
        const qztest_currentrenderer current(&renderer);
        const std::unique_ptr<qzxglshader> shader = expected.make();
        EXPECT_EQ(Text(shader->GetName()), expected.name);
        EXPECT_EQ(Text(shader->GetFileName()), expected.file);
        // Compares the whole list, so an additional define or a different order fails as well.
        EXPECT_EQ(Defines(*shader), expected.defines);
        D description;
        Describe(*shader, description);
        EXPECT_EQ(SamplerStages(description), expected.samplers);
    }
}

// The usability test is made once, when the shader is built: a later change of the renderer's list does not turn a
// normal-map class back on, and the stored variant of terrain_bldg stays 4.
TEST(qzxglshader_terrain_decal, StoresTheEffectiveFlagAtConstruction)
{
    qztest_nullrenderer renderer;
    renderer.AddUnusableTextureIndex(13);
    const qztest_currentrenderer current(&renderer);
    qzxglshader_terrain_decal decal(true, drawcallback());
    qzxglshader_terrain_bldg bldg(4, drawcallback());
    EXPECT_FALSE(decal.HasNormalMap());
    // The variant getter reports the number passed in, even though the normal map is off; the
    // effective choice shows in the name, the defines and the samplers.
    EXPECT_EQ(bldg.GetVariant(), 4);
    qztest_nullrenderer full;
    // From here on the current renderer has no exclusions. The two guards are destroyed in reverse
    // order, each before the renderer it refers to.
    const qztest_currentrenderer later(&full);
    D description;
    Describe(decal, description);
    // Neither 13 nor 23 returns, although the renderer that is current during the description
    // would allow both.
    EXPECT_EQ(Samplers(description), (std::vector<uint32_t>{12, 14, 22, 24, 43, 44}));
    EXPECT_EQ(Text(decal.GetName()), "terrain_decal");
}

// Variant 3 and variant 4 without the normal texture have one name and one define list, so they share a program.
TEST(qzxglshader_terrain_bldg, Variant3AndVariant4WithoutNormalsShareOneProgram)
{
    for (const auto rendererKind : {qzrenderer::kind::opengl, qzrenderer::kind::vulkan})
    {
        qzxglshader_cacherenderer renderer(rendererKind);
        // Excluding index 13 before construction is what makes variant 4 take the name and defines
        // of variant 3.
        renderer.AddUnusableTextureIndex(13);
        const qztest_currentrenderer current(&renderer);
        qzxglshader_terrain_bldg three(3, drawcallback());
        qzxglshader_terrain_bldg four(4, drawcallback());
        ASSERT_TRUE(three.Load());
        ASSERT_TRUE(four.Load());
        // Comparing the record pointers proves that the program is shared; two separately built
        // programs with equal contents would differ here.
        EXPECT_EQ(three.GetProgram().GetRecord(), four.GetProgram().GetRecord());
        EXPECT_EQ(renderer.builds.load(), 1);
        // The count takes no renderer argument, so the second pass can see 1 only if the program
        // of the first pass has already left the list.
        EXPECT_EQ(qzxglshader_GetProgramCount(), 1u);
        // Created after both loads, so the captured text starts with the dump.
        qztest_logcapture log;
        qzxglshader_DumpPrograms();
        // Two shaders on one program still give a single line in the dump, with one common
        // reference count.
        EXPECT_EQ(log.Count("refcount=  3"), 1) << log.GetText();
    }
}

// Every class of the group declares its interface table: uniforms (name:type[count]stage), inputs and depth-only.
TEST(qzxglshader_terrain_bldg, EveryTerrainClassDescribesItsInterface)
{
    struct row
    {
        std::function<std::unique_ptr<qzxglshader>()> make;
        // In declaration order. "terrain_texture_info:5[128]2", for instance, is type 5 with 128
        // elements in stage 2.
        std::vector<std::string> uniforms;
        // Compared in the order the class declares them, not sorted: the runway rows end with {3,
        // 1} after higher first numbers.
        std::vector<std::pair<int, int>> inputs;
        std::vector<std::string> samplers;
        // Defaults to false, so the rows of the depth classes are the ones that set it.
        bool depth = false;
    };

    const std::vector<std::string> runway = {"qz_terrain_object_global_east:4[1]1",
                                             "qz_terrain_object_global_north:4[1]1",
                                             "qz_terrain_object_wg_position_scale:5[1]1",
                                             "qz_terrain_texture_wg_base_and_size:5[1]1",
                                             "world_matrix_orientation:6[1]1",
                                             "base_color:5[1]2",
                                             "terrain_texture_info:5[128]2"};
    std::vector<std::string> runwayNoBase = runway;
    // Position 5 is base_color. Adding or moving an entry ahead of it in the list above would make
    // this erase the wrong uniform.
    runwayNoBase.erase(runwayNoBase.begin() + 5);
    // The depth class uses entries 0, 1 and 3. Without the visibility entry, its tile data base is
    // uniform 2, while in the colour class it is uniform 3.
    const std::vector<std::string> tree = {"tree_tile_world_matrix:7[1]1", "tree_tile_center_global_up:4[1]1",
                                           "tree_maximum_visibility:2[1]1", "tree_tile_data_base:0[1]1"};
    const row rows[] = {
        {[] { return std::make_unique<qzxglshader_terrain_bldg>(0, drawcallback()); },
         {"texcoord_scaling:5[1]1"},
         {{0, 3}, {1, 3}, {4, 2}},
         Fragment({12, 19, 43, 44})},
        {[] { return std::make_unique<qzxglshader_terrain_obj_cddd>(drawcallback()); },
         {},
         {{0, 3}, {1, 3}, {4, 2}, {5, 2}, {6, 2}},
         Fragment({12, 14, 19, 21, 22, 23, 24, 25, 43, 44})},
        {[] { return std::make_unique<qzxglshader_terrain_bldgag>(); },
         {},
         {{0, 3}, {1, 3}, {4, 3}},
         Fragment({33, 39, 43, 44})},
        {[] { return std::make_unique<qzxglshader_terrain_rwy_t1g0d0d0d0>(drawcallback()); },
         runwayNoBase,
         {{0, 3}, {1, 3}},
         Fragment({40, 41, 43, 44})},
        {[] { return std::make_unique<qzxglshader_terrain_rwy_t1g1d0d0d0>(false, drawcallback()); },
         runway,
         {{0, 3}, {1, 3}, {4, 2}, {3, 1}},
         Fragment({12, 14, 40, 41, 43, 44})},
        {[] { return std::make_unique<qzxglshader_terrain_rwy_t1g1d1d1d1>(drawcallback()); },
         runway,
         {{0, 3}, {1, 3}, {4, 2}, {5, 2}, {6, 2}, {3, 1}},
         Fragment({12, 14, 21, 22, 23, 24, 25, 40, 41, 43, 44})},
        {[] { return std::make_unique<qzxglshader_terrain_decal>(false, drawcallback()); },
         {"base_color:5[1]2"},
         {{0, 3}, {1, 3}, {4, 2}, {5, 2}},
         Fragment({12, 14, 22, 24, 43, 44})},
        {[] { return std::make_unique<qzxglshader_object_tree>(false); },
         tree,
         {{0, 3}, {4, 2}},
         {"28:3", "29:3", "32:3"}},
        {[] { return std::make_unique<qzxglshader_object_tree_depth>(false); },
         {tree[0], tree[1], tree[3]},
         {{0, 3}, {4, 2}},
         {"28:3", "29:3", "32:3"},
         true},
        {[] { return std::make_unique<qzxglshader_terrain_obj_animated>(); },
         {},
         {{0, 3}, {1, 3}, {4, 2}, {3, 4}},
         {"12:3", "19:3", "27:3", "43:3", "44:3"}},
        {[] { return std::make_unique<qzxglshader_terrain_obj_animated_depth>(); },
         {},
         {{0, 3}, {1, 3}, {3, 4}},
         {"27:1"},
         true},
        {[] { return std::make_unique<qzxglshader_terrain_traffic>(drawcallback()); },
         {"alpha:2[1]2"},
         {{0, 3}, {1, 3}, {4, 2}},
         Fragment({12, 43, 44})},
        {[] { return std::make_unique<qzxglshader_terrain_traffic_info>(); },
         {"ti_position:4[1]1", "ti_color:5[1]1", "ti_size_factor:2[1]1", "ti_max_visibility:2[1]1", "ti_shadow:2[1]1",
          "ti_transform:6[1]1"},
         {{0, 3}, {4, 3}},
         Fragment({0})},
        {[] { return std::make_unique<qzxglshader_terrain_rf>(); },
         {"uni_mixing_color:5[1]1", "uni_position:4[1]1"},
         {{0, 2}},
         Fragment({0})},
        {[] { return std::make_unique<qzxglshader_terrain_rf2>(); },
         {"terrain_object_wg_position_size:4[1]1", "terrain_texture_wg_base_and_size:4[1]1",
          "terrain_orientation_angle:2[1]1", "terrain_aspect_ratio:2[1]1", "terrain_texture_mixing_color:5[1]2",
          "terrain_texture_info:5[128]2"},
         {{0, 3}},
         Fragment({40, 41})},
        {[] { return std::make_unique<qzxglshader_terrain_navigation_guide>(); }, {"guide_color:5[1]2"}, {{0, 3}}, {}},
        {[] { return std::make_unique<qzxglshader_terrain_pointlights>(); },
         {"pointlights_world_position:4[1]1", "view_fov:2[1]1", "time_in_seconds:2[1]1", "group_data:5[16]1"},
         {{0, 2}},
         {"12:3", "26:3"}},
        {[] { return std::make_unique<qzxglshader_terrain_landmark_font>(); },
         {"landmark_color_table:5[5]1", "landmark_size_factor:2[1]1", "landmark_shadow:2[1]1",
          "landmark_transform:6[1]1"},
         {{0, 2}, {4, 3}, {5, 4}},
         Fragment({0})},
    };
    for (const row& expected : rows)
    {
        // No renderer is made current in this test, and the object class is still expected to
        // declare index 23, so construction without one switches nothing off.
        const std::unique_ptr<qzxglshader> shader = expected.make();
        // The rows have no label, so the shader's own name identifies a failure.
        SCOPED_TRACE(Text(shader->GetName()));
        D description;
        // No layout is needed here, because only the declarations are compared and no offsets are
        // read.
        shader->DescribeInterface(description);
        EXPECT_EQ(Uniforms(description), expected.uniforms);
        EXPECT_EQ(Inputs(description), expected.inputs);
        EXPECT_EQ(SamplerStages(description), expected.samplers);
        EXPECT_EQ(shader->IsDepthOnly(), expected.depth);
    }
}

// The callback classes answer their callback alone and keep the caller's set out of the shader.
TEST(qzxglshader_terrain_traffic, CallbackAloneDecidesTheBindings)
{
    int calls = 0;
    qzxglshader_terrain_traffic traffic(drawcallback(
        [&calls](qzxglshader&)
        {
            ++calls;
            return true;
        }));
    // The set is not empty, so the final count of zero shows that it was left out and not merely
    // that there was nothing to copy. The plain base class does store the set it is given.
    qzxgltexture_set set;
    set.Add(12, FakeTexture(12));
    EXPECT_TRUE(traffic.ApplyTextures(nullptr, set));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(traffic.GetTextureSet().GetCount(), 0u);
}

// Whatever the set held before and whatever was written, each call leaves three bindings by position, 5000 as the
// maximum visibility and the tile data base as int bits.
TEST(qzxglshader_object_tree, WriterBindsThreeTexturesAndWritesTheTileUniforms)
{
    qzmatrix4d world;
    for (int i = 0; i < 16; ++i)
    {
        // Quarter fractions convert to float exactly and every element differs, so a transposed or
        // shifted matrix shows: element 12 is 12.25.
        world.m[i] = 0.25 + i;
    }
    const qzvector3d up{0.1, 0.2, 0.9};
    // This is 2^24 + 1, which would round to 16777216 as a float.
    const int32_t base = 16777217; // not a float: a converted value would differ
    for (const bool treeData2D : {false, true})
    {
        SCOPED_TRACE(treeData2D);
        qzxglshader_object_tree tree(treeData2D);
        qzxglshader_object_tree_depth depth(treeData2D);
        PrepareTerrainShader(tree);
        PrepareTerrainShader(depth);
        // Four bindings, one more than the writer sets, at indices that differ from 0, 1 and 2.
        // Anything kept from this set would spoil either the count or the positions.
        qzxgltexture_set stale;
        for (uint32_t index : {5u, 28u, 32u, 43u})
        {
            stale.Add(index, FakeTexture(index));
        }
        tree.ApplyTextures(nullptr, stale);
        depth.ApplyTextures(nullptr, stale);
        // The second round shows that a repeated call replaces the bindings instead of adding to
        // them, and that the changed data base value arrives.
        for (int call = 0; call < 2; ++call)
        {
            // Overwrites the maximum visibility before each call, so the 5000 read below must have
            // been written by that call and cannot be left from an earlier one.
            qzxglshader_uniformwriter(tree).Float(2, 7.0);
            tree.WriteDrawUniforms(FakeTexture(1), FakeTexture(2), FakeTexture(3), world, up, base + call);
            depth.WriteDrawUniforms(FakeTexture(1), FakeTexture(2), FakeTexture(3), world, up, base + call);
            // The casts give both pointers the base type, without which the braced list would have
            // no common element type.
            for (qzxglshader* shader : {static_cast<qzxglshader*>(&tree), static_cast<qzxglshader*>(&depth)})
            {
                const qzxgltexture_set& set = shader->GetTextureSet();
                // Ends the test on a wrong count, because the loop below reads bindings 0 to 2.
                ASSERT_EQ(set.GetCount(), 3u);
                for (uint32_t i = 0; i < 3; ++i)
                {
                    // The bindings are numbered by position, 0 to 2, and not by the sampler
                    // indices such as 28 or 30 that the class declares.
                    EXPECT_EQ(set.GetBinding(i).index, i);
                    EXPECT_EQ(set.GetBinding(i).texture, FakeTexture(i + 1));
                }
                EXPECT_EQ(TerrainUniformFloat(*shader, 0, 12), float(world.m[12]));
                EXPECT_EQ(TerrainUniformFloat(*shader, 1, 2), float(up.z));
            }
            // Checked for the colour class alone, as the depth class declares no maximum
            // visibility.
            EXPECT_EQ(TerrainUniformFloat(tree, 2), 5000.0f);
            int32_t stored = 0;
            // Copied out as an integer, since the uniform holds the integer's own bits; reading it
            // as a float would say nothing about the value.
            std::memcpy(&stored, tree.GetUniformBuffer() + tree.GetUniformOffsets()[3], 4);
            EXPECT_EQ(stored, base + call);
            // Uniform 2 here against 3 above, because the depth class lacks the visibility entry
            // in front of it.
            std::memcpy(&stored, depth.GetUniformBuffer() + depth.GetUniformOffsets()[2], 4);
            EXPECT_EQ(stored, base + call);
        }
    }
}
