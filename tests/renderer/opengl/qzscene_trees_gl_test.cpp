/*
 * Draws a known row of plants and checks the triangle count, the picture, the texture bytes held
 * by the device and the failure path of the build. Every test runs its body through
 * WithTreesRenderer, which makes a treesrenderer current on the render thread. The drawing test
 * loads the plant textures, builds the tree data and hands the result to DrawTrees, which returns
 * pixels and a triangle count for comparison. Textures are loaded before BuildTreeData throughout,
 * and the renderer's restart answer has to be chosen before the build.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzplatform_glcontext.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_texture.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/objects/qzscene_trees.h"
#include "support/qztest_camera.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_shippedshaders.h"
#include "support/qztest_tempfolder.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The tree renderer on llvmpipe: the shipped plant textures, a handful of plants in front of the camera, drawn into
// a small target once with strips and primitive restart and once as a triangle list.
namespace
{
constexpr int32_t kTreeView = 96;

// The OpenGL back end, answering as a driver without primitive restart would when asked to.
class treesrenderer : public qzrenderer_opengl
{
public:
    // The flag can only take the ability away: while it is true the real back end still decides,
    // so a driver without restart is never reported as having it.
    bool gl_HasPrimitiveRestart() const override { return m_Restart && qzrenderer_opengl::gl_HasPrimitiveRestart(); }

    bool m_Restart = true;
};

// Creates the renderer itself because the tests need the subclass with its switch. If Init fails,
// the ASSERT leaves the inner lambda and body is not run.
void WithTreesRenderer(const std::function<void(treesrenderer&)>& body)
{
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            treesrenderer renderer;
            ASSERT_TRUE(renderer.Init(false));
            qzrenderer::SetCurrent(&renderer);
            body(renderer);
            // The renderer is a local of this lambda, so the current pointer is cleared before it
            // is destroyed. A fatal assertion in body returns from body alone and still reaches
            // this line.
            qzrenderer::SetCurrent(nullptr);
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

qzstring_path ShippedPlants()
{
    const std::string folder = std::string(QZ_SOURCE_DIR) + "/data/plants/";
    return qzstring_path::ConstructFromChars(folder.size(), folder.c_str());
}

// Five plants 4 m apart, 30 m along the axis the camera of DrawTrees looks down: y runs -8, -4, 0,
// 4, 8, and variation runs 0, 1, 2, 3, 0, so the first and last share one.
qzlist<qzscenery_plantinstance> RowOfPlants()
{
    qzlist<qzscenery_plantinstance> plants;
    for (int32_t i = 0; i < 5; ++i)
    {
        qzscenery_plantinstance plant;
        plant.x = 30.0;
        plant.y = -8.0 + 4.0 * i;
        plant.z = 0.0;
        plant.height = 6.0f;
        plant.rotation = 0.3f * float(i);
        plant.variation = i % 4;
        plants.PushBack(plant);
    }
    return plants;
}

struct drawn_trees
{
    std::vector<uint8_t> pixels;
    uint32_t triangles = 0;
};

// One pass of the trees into a fresh target cleared to blue, counting the primitives generated.
drawn_trees DrawTrees(treesrenderer& renderer, qzscene_trees& trees, int32_t pass)
{
    drawn_trees drawn;
    qzrenderer_framebuffer target;
    // EXPECT rather than ASSERT throughout this function: the fatal macros return without a value,
    // which does not compile in a function that returns one.
    EXPECT_TRUE(target.Create(nullptr, "trees_target", kTreeView, kTreeView, 1, 0, 2, 0, true, true, false, false));
    qzcamera camera = qztest_camera::Perspective({0.0, 0.0, 3.0}, {1.0, 0.0, 0.0});
    EXPECT_TRUE(trees.CollectVisibleTiles(camera));
    // CountTreePixels takes exactly this blue for background, so the two must change together.
    const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
    EXPECT_TRUE(renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, true, clear, target.viewport, "trees"));
    renderer.SetProjectionMatrix(ctx, camera.projection);
    ctx->SetCamera(camera);
    uint32_t query = 0;
    qzgl().glGenQueries(1, &query);
    // The query encloses Draw alone. It counts primitives before clipping and counts the triangles
    // of a strip singly, so strips and lists give comparable numbers whatever ends up visible.
    qzgl().glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    int32_t tiles = 0;
    uint32_t plants = 0;
    trees.Draw(ctx, camera, pass, tiles, plants);
    qzgl().glEndQuery(GL_PRIMITIVES_GENERATED);
    // Asking for GL_QUERY_RESULT waits until the count is ready, so no polling is needed.
    qzgl().glGetQueryObjectuiv(query, GL_QUERY_RESULT, &drawn.triangles);
    qzgl().glDeleteQueries(1, &query);
    // The whole row fits into one tile, in line with the 1 that BuildTreeData returns for it.
    EXPECT_EQ(tiles, 1);
    EXPECT_EQ(plants, 5u);
    renderer.gl_RenderPassEnd(ctx);
    renderer.gl_CommandBufferEnd(ctx, 0);
    int32_t width = kTreeView;
    int32_t height = kTreeView;
    qzlist<uint8_t> pixels;
    EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
    drawn.pixels.assign(pixels.begin(), pixels.end());
    return drawn;
}

// Counts pixels that differ from the clear colour in red, green or blue; alpha is ignored. An
// empty buffer gives 0.
int32_t CountTreePixels(const std::vector<uint8_t>& pixels)
{
    int32_t count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        count += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 255 ? 0 : 1;
    }
    return count;
}
} // namespace

TEST(qzscene_trees, StripsAndTrianglesDrawFourTrianglesAPlantAndTheSamePicture)
{
    WithTreesRenderer(
        [](treesrenderer& renderer)
        {
            const qztest_shippedshaders shipped;
            drawn_trees drawn[2];
            for (int32_t mode = 0; mode < 2; ++mode)
            {
                SCOPED_TRACE(mode);
                // Set before the trees are built, since the build is expected to settle on
                // primitive_mode 2 with restart and 1 without.
                renderer.m_Restart = mode == 0;
                qzscene_trees trees;
                ASSERT_TRUE(trees.LoadPlantTextures(ShippedPlants()));
                ASSERT_EQ(trees.BuildTreeData(RowOfPlants()), 1);
                EXPECT_EQ(trees.primitive_mode, mode == 0 ? 2 : 1);
                drawn[mode] = DrawTrees(renderer, trees, 1);
                // 4 triangles for each of 5 plants is 20 in both modes; a strip running on from
                // one plant into the next would raise the count.
                EXPECT_EQ(drawn[mode].triangles, 4u * 5u);
                const drawn_trees depth = DrawTrees(renderer, trees, 2);
                EXPECT_EQ(depth.triangles, 4u * 5u);
            }
            // Two blank pictures would also be equal, so this first makes sure that something was
            // drawn.
            EXPECT_GT(CountTreePixels(drawn[0].pixels), 100);
            EXPECT_TRUE(drawn[0].pixels == drawn[1].pixels);
        });
}

TEST(qzscene_trees, ArrayLayersOnTheDeviceHoldTheirSourcesLevels)
{
    WithTreesRenderer(
        [](treesrenderer& renderer)
        {
            qzscene_trees trees;
            ASSERT_TRUE(trees.LoadPlantTextures(ShippedPlants()));
            qztexture& array = *trees.plant_texture_array.Get();
            // The memory copy may go once the device has it.
            const std::vector<uint8_t> packed(array.pixel_data.begin(), array.pixel_data.end());
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), nullptr);
            // The cast yields null both for a missing object and for one of another type, so the
            // check below covers both.
            const auto* object = dynamic_cast<const qzrenderer_opengl_texture*>(array.renderer_object.get());
            ASSERT_NE(object, nullptr);
            using get_compressed = void (*)(GLenum, GLint, void*);
            auto getCompressed =
                reinterpret_cast<get_compressed>(qzplatform_glcontext::GetProcAddress("glGetCompressedTexImage"));
            ASSERT_NE(getCompressed, nullptr);
            // glGetCompressedTexImage reads whatever is bound to the target, so the array has to
            // be bound first.
            qzgl().glBindTexture(GL_TEXTURE_2D_ARRAY, object->GetTextureName());
            // The packed bytes hold all layers of level 0, then all layers of level 1, and so on;
            // offset moves on by one whole level each turn.
            uint64_t offset = 0;
            for (int32_t level = 0; level < 3; ++level)
            {
                SCOPED_TRACE(level);
                // Each level halves the size but stops at 1: a width of 256 gives 256, 128, 64,
                // and a width of 2 gives 2, 1, 1.
                const int32_t w = std::max(1, array.width >> level);
                const int32_t h = std::max(1, array.height >> level);
                const uint64_t layer = qztexture_GetImageSize64(w, h, array.type);
                // The call returns every layer of the level at once, so the buffer must have room
                // for layer size times depth.
                std::vector<uint8_t> device(layer * uint64_t(array.depth), 0);
                getCompressed(GL_TEXTURE_2D_ARRAY, level, device.data());
                // Keeps the comparison below inside the packed bytes.
                ASSERT_LE(offset + device.size(), packed.size());
                EXPECT_EQ(std::memcmp(device.data(), packed.data() + offset, device.size()), 0);
                offset += device.size();
            }
        });
}

TEST(qzscene_trees, ShadersThatCannotBeFoundStopTheBuild)
{
    WithTreesRenderer(
        [](treesrenderer&)
        {
            qztest_tempfolder empty("trees_noshaders");
            const std::string folder = empty.GetPath().string() + "/";
            qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(folder.size(), folder.c_str()));
            qzscene_trees trees;
            // The textures still load here, so the -3 below comes from the build step and not from
            // missing plants.
            ASSERT_TRUE(trees.LoadPlantTextures(ShippedPlants()));
            EXPECT_EQ(trees.BuildTreeData(RowOfPlants()), -3);
            EXPECT_EQ(trees.tiles.count, 0u);
            qzxglshader_folder::Set(qzstring_u8("shader_opengl/"));
        });
}
