#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr0.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr1.h"
#include "xgl/shaders/sky/qzxglshader_sky_sky.h"
#include "xgl/shaders/water/qzxglshader_water_ocean.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Shipped shader sources drawn on llvmpipe over a 64 x 64 corner of the window, read back.
namespace
{
constexpr int kPostSide = 64;

// A one-colour RGBA texture of 4 x 4 texels, made on the device.
std::unique_ptr<qztexture> PostConstantTexture(qzrenderer_opengl& renderer, const char* name, uint8_t r, uint8_t g,
                                               uint8_t b)
{
    qzlist<uint8_t> pixels;
    for (int t = 0; t < 16; ++t)
    {
        for (uint8_t byte : {r, g, b, uint8_t(255)})
        {
            pixels.PushBack(byte);
        }
    }
    auto texture =
        std::make_unique<qztexture>(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 1, 1, 1, false, 1, 0.0f,
                                    qzstring_path::ConstructFromChars(std::strlen(name), name), pixels);
    EXPECT_TRUE(renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, *texture, 0, 0));
    return texture;
}

// Draws the two triangles of four vertices over the whole 64 x 64 viewport, cleared to black, without depth.
void PostDrawQuadMesh(qzrenderer_opengl& renderer, qzxglshader& shader, const qzlist<uint8_t>& bytes,
                      const qzxglvertexformat& format)
{
    qzlist<uint32_t> indices;
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        indices.PushBack(i);
    }
    qzrenderer_mesh mesh;
    renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("post_quad"), mesh, bytes, format, 1, indices);
    qzrenderer_pipelinestate state;
    state.cull_mode = 0;
    state.depth_test_disabled = 1;
    state.depth_write_disabled = 1;
    renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
    renderer.gl_ViewportSet(renderer.GetGlobalState(), qzrenderer_rect{0, 0, kPostSide, kPostSide, 2.0f});
    renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    renderer.gl_DrawMesh(renderer.GetGlobalState(), shader, mesh, 0, 0);
    renderer.gl_Finish();
}

// The rectangle over the whole viewport: clip-space corners, texture coordinates (u, v, one texel of a 4 x 4
// source).
void PostDrawScreenQuad(qzrenderer_opengl& renderer, qzxglshader& shader)
{
    const float vertices[4][6] = {{-1, -1, 0, 0, 0.25f, 0.25f},
                                  {1, -1, 1, 0, 0.25f, 0.25f},
                                  {1, 1, 1, 1, 0.25f, 0.25f},
                                  {-1, 1, 0, 1, 0.25f, 0.25f}};
    qzlist<uint8_t> bytes;
    bytes.Resize(sizeof(vertices));
    std::memcpy(bytes.data, vertices, sizeof(vertices));
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2);
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 4);
    format.Finish();
    PostDrawQuadMesh(renderer, shader, bytes, format);
}

// Identity model-view and projection: positions are clip-space.
void PostIdentityMatrices(qzrenderer_opengl& renderer)
{
    renderer.SetProjectionMatrix(renderer.GetGlobalState(), qzmatrix4d());
    renderer.GetGlobalState()->SetModelviewMatrix(qzmatrix4d());
}

// The viewport's square as positions (x, y, 0) only.
void PostDrawPositionQuad(qzrenderer_opengl& renderer, qzxglshader& shader)
{
    const float vertices[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    qzlist<uint8_t> bytes;
    bytes.Resize(sizeof(vertices));
    std::memcpy(bytes.data, vertices, sizeof(vertices));
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    format.Finish();
    PostDrawQuadMesh(renderer, shader, bytes, format);
}

// Pixels of the viewport whose red, green and blue are not all within 2 of value.
int PostPixelsOff(const std::vector<uint8_t>& image, int value)
{
    int off = 0;
    for (size_t p = 0; p + 3 < image.size(); p += 4)
    {
        bool near = true;
        for (int c = 0; c < 3; ++c)
        {
            near = near && std::abs(int(image[p + c]) - value) <= 2;
        }
        if (!near && ++off <= 3)
        {
            ADD_FAILURE() << "pixel " << (p / 4) % kPostSide << "," << (p / 4) / kPostSide << ": " << int(image[p])
                          << " " << int(image[p + 1]) << " " << int(image[p + 2]) << " expected " << value;
        }
    }
    return off;
}

class posthdr1 : public qzxglshader_pp_hdr1
{
public:
    void SetStrength(float strength)
    {
        std::memcpy(GetUniformBuffer() + GetUniformOffsets()[0], &strength, sizeof(strength));
    }
};

// Runs the body with the sources the program ships as the shader folder, and sets the usual folder back after,
// also when an assertion left the body early.
void PostWithShippedSources(const std::function<void(qzrenderer_opengl&)>& body)
{
    qztest_WithOpenGLRenderer(
        [&](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            body(renderer);
        });
}
} // namespace

// A constant input colour reduces to its luminance 0.2126 R + 0.7152 G + 0.0722 B in every channel.
TEST(qzxglshader_pp_hdr0, ConstantColourGivesItsLuminance)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            const std::unique_ptr<qztexture> source = PostConstantTexture(renderer, "hdr0_source", 200, 120, 40);
            qzxglshader_pp_hdr0 shader;
            qzxgltexture_set textures;
            textures.Add(0, source.get());
            shader.ApplyTextures(nullptr, textures);
            ASSERT_TRUE(shader.Load());
            PostDrawScreenQuad(renderer, shader);
            const int luminance = int(std::lround(0.2126 * 200 + 0.7152 * 120 + 0.0722 * 40));
            EXPECT_EQ(PostPixelsOff(qztest_ReadBackBuffer(kPostSide, kPostSide), luminance), 0);
        });
}

// Neutral tone values map mid-grey to mid-grey, with the exposure off and with full exposure by a mean luminance
// of 0.18 (no bloom, white mask).
TEST(qzxglshader_pp_hdr1, NeutralToneValuesKeepMidGrey)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            const std::unique_ptr<qztexture> scene = PostConstantTexture(renderer, "hdr1_scene", 128, 128, 128);
            const std::unique_ptr<qztexture> mean = PostConstantTexture(renderer, "hdr1_mean", 46, 46, 46);
            const std::unique_ptr<qztexture> bloom = PostConstantTexture(renderer, "hdr1_bloom", 0, 0, 0);
            const std::unique_ptr<qztexture> mask = PostConstantTexture(renderer, "hdr1_mask", 255, 255, 255);
            posthdr1 shader;
            qzxgltexture_set textures;
            textures.Add(0, scene.get());
            textures.Add(1, mean.get());
            textures.Add(2, bloom.get());
            textures.Add(3, mask.get());
            shader.ApplyTextures(nullptr, textures);
            ASSERT_TRUE(shader.Load());
            renderer.GetGlobalState()->SetToneMapping(qzvector4d(1.0, 0.0, 0.0, 0.0), qzvector4d(1.0, 1.0, 1.0, 0.0));
            for (float strength : {0.0f, 1.0f})
            {
                SCOPED_TRACE(strength);
                shader.SetStrength(strength);
                PostDrawScreenQuad(renderer, shader);
                EXPECT_EQ(PostPixelsOff(qztest_ReadBackBuffer(kPostSide, kPostSide), 128), 0);
            }
        });
}

// With the zenith straight up and the sun on the horizon towards +x, the side of the dome facing the sun is
// brighter than the opposite side; each column has the value the source's formula gives at the corners,
// interpolated across (radiance = base + halo cos^8 here).
TEST(qzxglshader_sky_sky, BrighterTowardsTheSun)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            qzxglshader_sky_sky shader;
            ASSERT_TRUE(shader.Load());
            const double base = 0.1;
            const double halo = 4.0;
            shader.SetSkyUniforms(qzvector3d{1, 0, 0}, qzvector3d{0, 0, -1}, qzvector3d{0, 0, 1},
                                  qzvector3d{base, base, base}, qzvector3d{}, qzvector3d{halo, halo, halo},
                                  qzvector3d{}, qzvector3d{}, qzmatrix3d());
            PostIdentityMatrices(renderer);
            PostDrawPositionQuad(renderer, shader);
            const std::vector<uint8_t> image = qztest_ReadBackBuffer(kPostSide, kPostSide);
            ASSERT_EQ(image.size(), size_t(kPostSide * kPostSide * 4));
            // Corners (+-1, +-1, 0): cos to the sun 1/sqrt 2 on the right, 0 on the left.
            const double left = base;
            const double right = base + halo * std::pow(std::sqrt(0.5), 8.0);
            const int row = kPostSide / 2;
            int previous = -1;
            for (int x = 0; x < kPostSide; ++x)
            {
                const uint8_t* pixel = &image[size_t(row * kPostSide + x) * 4];
                const double at = (x + 0.5) / kPostSide;
                const int expected = int(std::lround((left + (right - left) * at) * 255.0));
                EXPECT_NEAR(int(pixel[0]), expected, 2) << "column " << x;
                EXPECT_GE(int(pixel[0]), previous) << "column " << x;
                previous = int(pixel[0]);
            }
            EXPECT_GT(int(image[size_t(row * kPostSide + kPostSide - 1) * 4]),
                      int(image[size_t(row * kPostSide) * 4]) + 50);
        });
}

// Zero wave weights: a flat surface of exactly the zenith colour (no reflection, body, glint or foam).
TEST(qzxglshader_water_ocean, FlatWaterIsTheZenithColour)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            qzxglshader_water_ocean shader;
            ASSERT_TRUE(shader.Load());
            qzxglshader_uniformwriter writer(shader);
            writer.Vec2(0, qzvector2d{120.0, -40.0});
            writer.Vec2(1, qzvector2d{3.0, 5.0});
            writer.Vec3(2, qzvector3d{});
            writer.Vec3(3, qzvector3d{});
            writer.Vec3(4, qzvector3d{0.2, 0.4, 0.7});
            PostIdentityMatrices(renderer);
            PostDrawPositionQuad(renderer, shader);
            const std::vector<uint8_t> image = qztest_ReadBackBuffer(kPostSide, kPostSide);
            ASSERT_EQ(image.size(), size_t(kPostSide * kPostSide * 4));
            int off = 0;
            for (size_t p = 0; p + 3 < image.size(); p += 4)
            {
                const bool near = std::abs(int(image[p]) - 51) <= 2 && std::abs(int(image[p + 1]) - 102) <= 2 &&
                                  std::abs(int(image[p + 2]) - 179) <= 2;
                if (!near && ++off <= 3)
                {
                    ADD_FAILURE() << "pixel " << p / 4 << ": " << int(image[p]) << " " << int(image[p + 1]) << " "
                                  << int(image[p + 2]);
                }
            }
            EXPECT_EQ(off, 0);
        });
}

namespace
{
// An indexed quad mesh of four vertices of floats in this format.
void PostQuadMesh(qzrenderer_opengl& renderer, qzrenderer_mesh& mesh, const std::vector<float>& floats,
                  std::initializer_list<std::pair<uint8_t, uint8_t>> attributes)
{
    qzlist<uint8_t> bytes;
    bytes.Resize(floats.size() * sizeof(float));
    std::memcpy(bytes.data, floats.data(), bytes.count);
    qzxglvertexformat format;
    for (const auto& [kind, components] : attributes)
    {
        format.AddAttribute(kind, qzxglvertexformat::kTypeFloat, components);
    }
    format.Finish();
    qzlist<uint32_t> indices;
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    {
        indices.PushBack(i);
    }
    renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("post_mesh"), mesh, bytes, format, 1, indices);
}
} // namespace

// A depth-only draw over the left half leaves the blue clear colour as it is; a red quad over everything drawn
// behind it afterwards is hidden exactly on that half.
TEST(qzxglshader_depth_onlynotex, DepthOnlyDrawHidesWhatComesBehindExactlyWhereItCovered)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            qzxglshader_depth_onlynotex depthOnly;
            ASSERT_TRUE(depthOnly.Load());
            qzxglshader_simple_vcolor colour;
            ASSERT_TRUE(colour.Load());
            // Both shaders go through the projection, which the renderer remaps when depth runs reversed: the
            // usual clip depths work either way.
            const float nearZ = -0.5f;
            const float farZ = 0.5f;
            qzrenderer_mesh front;
            PostQuadMesh(renderer, front, {-1, -1, nearZ, 0, -1, nearZ, 0, 1, nearZ, -1, 1, nearZ}, {{0, 3}});
            qzrenderer_mesh behind;
            std::vector<float> behindFloats;
            for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
            {
                for (float v : {x, y, farZ, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f})
                {
                    behindFloats.push_back(v);
                }
            }
            PostQuadMesh(renderer, behind, behindFloats, {{0, 4}, {2, 4}});

            // The window has no depth buffer: a 64 x 64 target with one, cleared to blue and far.
            qzrenderer_framebuffer target;
            ASSERT_TRUE(target.Create(nullptr, "depth_only_target", kPostSide, kPostSide, 1, 0, 2, 0, true, false,
                                      false, false));
            PostIdentityMatrices(renderer);
            qzrenderer_pipelinestate state;
            state.cull_mode = 0;
            renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            ASSERT_TRUE(
                renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, blue, target.viewport, "depth_only"));
            const auto read = [&]
            {
                int32_t width = kPostSide;
                int32_t height = kPostSide;
                qzlist<uint8_t> pixels;
                EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
                return std::vector<uint8_t>(pixels.begin(), pixels.end());
            };
            renderer.gl_DrawMesh(ctx, depthOnly, front, 0, 0);
            const std::vector<uint8_t> untouched = read();
            int notBlue = 0;
            for (size_t p = 0; p + 3 < untouched.size(); p += 4)
            {
                notBlue += untouched[p] != 0 || untouched[p + 1] != 0 || untouched[p + 2] != 255 ? 1 : 0;
            }
            EXPECT_EQ(notBlue, 0);

            renderer.gl_DrawMesh(ctx, colour, behind, 0, 0);
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
            const std::vector<uint8_t> image = read();
            ASSERT_EQ(image.size(), size_t(kPostSide * kPostSide * 4));
            int wrong = 0;
            for (int y = 0; y < kPostSide; ++y)
            {
                for (int x = 0; x < kPostSide; ++x)
                {
                    const uint8_t* p = &image[size_t(y * kPostSide + x) * 4];
                    const bool hidden = x < kPostSide / 2;
                    const bool right = hidden ? (p[0] == 0 && p[2] == 255) : (p[0] == 255 && p[2] == 0);
                    if (!right && ++wrong <= 3)
                    {
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                                      << int(p[2]);
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        });
}

namespace
{
// Pixels a surface shader's draw of the quad mesh covers: not the blue clear colour. Identity matrices, no depth.
std::vector<bool> PostCoverage(qzrenderer_opengl& renderer, qzxglshader& shader, qzrenderer_mesh& mesh)
{
    PostIdentityMatrices(renderer);
    qzrenderer_pipelinestate state;
    state.cull_mode = 0;
    state.depth_test_disabled = 1;
    state.depth_write_disabled = 1;
    renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
    renderer.gl_ViewportSet(renderer.GetGlobalState(), qzrenderer_rect{0, 0, kPostSide, kPostSide, 2.0f});
    renderer.Clear(0.0f, 0.0f, 1.0f, 1.0f);
    renderer.gl_DrawMesh(renderer.GetGlobalState(), shader, mesh, 0, 0);
    renderer.gl_Finish();
    const std::vector<uint8_t> image = qztest_ReadBackBuffer(kPostSide, kPostSide);
    std::vector<bool> covered;
    for (size_t p = 0; p + 3 < image.size(); p += 4)
    {
        covered.push_back(!(image[p] == 0 && image[p + 1] == 0 && image[p + 2] == 255));
    }
    return covered;
}

// A quad from x0 to x1 across the viewport's height at z 0, normal +z, texture coordinates 0; with weights, each
// vertex carries (weight, 0, 0, 0).
void PostSurfaceQuad(qzrenderer_opengl& renderer, qzrenderer_mesh& mesh, float x0, float x1, const float* weight)
{
    std::vector<float> floats;
    for (const auto& [x, y] : {std::pair{x0, -1.0f}, {x1, -1.0f}, {x1, 1.0f}, {x0, 1.0f}})
    {
        for (float v : {x, y, 0.0f, 0.0f, 0.0f, 1.0f})
        {
            floats.push_back(v);
        }
        if (weight != nullptr)
        {
            for (float v : {*weight, 0.0f, 0.0f, 0.0f})
            {
                floats.push_back(v);
            }
        }
        floats.push_back(0.0f);
        floats.push_back(0.0f);
    }
    if (weight != nullptr)
    {
        PostQuadMesh(renderer, mesh, floats, {{0, 3}, {1, 3}, {3, 4}, {4, 2}});
    }
    else
    {
        PostQuadMesh(renderer, mesh, floats, {{0, 3}, {1, 3}, {4, 2}});
    }
}

int PostCount(const std::vector<bool>& covered)
{
    int count = 0;
    for (bool c : covered)
    {
        count += c ? 1 : 0;
    }
    return count;
}
} // namespace

// Zero bending coefficients with the identity rotation cover exactly the pixels lads_standard covers with the same
// mesh.
TEST(qzxglshader_lads_standard_bending, ZeroBendingCoversTheStandardPixels)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            qzxglshader_lads_standard standard{qzxglshader_withcallback::drawcallback()};
            qzxglshader_lads_standard_bending bending{qzxglshader_withcallback::drawcallback()};
            ASSERT_TRUE(standard.Load());
            ASSERT_TRUE(bending.Load());
            qzxglshader_uniformwriter(bending).Mat4(2, qzmatrix4d());
            qzrenderer_mesh mesh;
            PostSurfaceQuad(renderer, mesh, -0.5f, 0.25f, nullptr);
            const std::vector<bool> expected = PostCoverage(renderer, standard, mesh);
            EXPECT_EQ(PostCount(expected), 24 * kPostSide);
            EXPECT_TRUE(PostCoverage(renderer, bending, mesh) == expected);
        });
}

// A skin weight of 0 covers the unskinned pixels; a weight of 1 those of the mesh moved by uni_matrixx1.
TEST(qzxglshader_lads_standard_skin, WeightsZeroAndOneCoverTheUnmovedAndMovedPixels)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            qzxglshader_lads_standard standard{qzxglshader_withcallback::drawcallback()};
            qzxglshader_lads_standard_skin skin{qzxglshader_withcallback::drawcallback()};
            ASSERT_TRUE(standard.Load());
            ASSERT_TRUE(skin.Load());
            qzmatrix4d moved;
            moved.m[12] = 1.0; // x + 1
            qzxglshader_uniformwriter(skin).Mat4(2, moved);
            qzrenderer_mesh unmoved;
            PostSurfaceQuad(renderer, unmoved, -1.0f, -0.5f, nullptr);
            qzrenderer_mesh shifted;
            PostSurfaceQuad(renderer, shifted, 0.0f, 0.5f, nullptr);
            const std::vector<bool> atRest = PostCoverage(renderer, standard, unmoved);
            const std::vector<bool> atMoved = PostCoverage(renderer, standard, shifted);
            EXPECT_EQ(PostCount(atRest), 16 * kPostSide);
            EXPECT_EQ(PostCount(atMoved), 16 * kPostSide);
            for (float weight : {0.0f, 1.0f})
            {
                SCOPED_TRACE(weight);
                qzrenderer_mesh weighted;
                PostSurfaceQuad(renderer, weighted, -1.0f, -0.5f, &weight);
                EXPECT_TRUE(PostCoverage(renderer, skin, weighted) == (weight == 0.0f ? atRest : atMoved));
            }
        });
}

namespace
{
constexpr int kPostLitSide = 8;

// The lit standard surface's rig: one lads_standard, neutral textures (white diffuse and occlusion, flat normal,
// no specular or reflection; illumination and luminance maps white so that only their uniforms decide), a shadow
// lookup of cascade 0 at every depth and two one-layer shadow maps: one left clear (far) and one covered by a
// depth-only quad at the near end. Sun white 0.6, ambient 0.2, exposure 1, no fog; identity view, so view and world
// directions agree.
struct postlitrig
{
    explicit postlitrig(qzrenderer_opengl& r)
        : renderer(r)
    {
    }

    qzrenderer_opengl& renderer;
    uint8_t diffuseValue = 255; // the grey of the diffuse map
    qzxglshader_lads_standard surface{qzxglshader_withcallback::drawcallback()};
    std::vector<std::unique_ptr<qztexture>> textures;
    qzrenderer_framebuffer clearMap;
    qzrenderer_framebuffer coveredMap;
    qzrenderer_framebuffer target;
    qzrenderer_mesh quad;

    bool Build()
    {
        if (!surface.Load())
        {
            return false;
        }
        PostSurfaceQuad(renderer, quad, -1.0f, 1.0f, nullptr);
        for (const auto& [index, value] :
             {std::pair{12, int(diffuseValue)}, {15, 255}, {20, 255}, {19, 255}, {14, 0}, {16, 0}})
        {
            const uint8_t v = uint8_t(value);
            textures.push_back(PostConstantTexture(renderer, "lit_map", v, v, v));
            textureIndex.push_back(index);
        }
        textures.push_back(PostConstantTexture(renderer, "lit_normal", 128, 128, 255));
        textureIndex.push_back(13);
        textures.push_back(PostConstantTexture(renderer, "lit_lookup", 0, 0, 0)); // every depth: cascade 0
        textureIndex.push_back(44);
        // The environment only counts through the black reflection map, but its unit must be filled: the set binds
        // by position, one entry per sampler of the shader.
        qzlist<uint8_t> none;
        const char* cubeName = "lit_environment";
        textures.push_back(
            std::make_unique<qztexture>(qztexture::kTypeRgba, 2, 4, 4, 6, 1, 1, 1, false, 1, 0.0f,
                                        qzstring_path::ConstructFromChars(std::strlen(cubeName), cubeName), none));
        if (!renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, *textures.back(), 0, 0))
        {
            return false;
        }
        textureIndex.push_back(17);
        return MakeMap(clearMap, false) && MakeMap(coveredMap, true) &&
               target.Create(nullptr, "lit_target", kPostLitSide, kPostLitSide, 1, 0, 2, 0, true, false, false, false);
    }

    // A 4 x 4 depth array of one layer, cleared to far; covered: a depth-only quad near the viewer over all of it.
    bool MakeMap(qzrenderer_framebuffer& map, bool covered) { return MakeLayers(map, 1, covered ? 1u : 0u); }

    // A 4 x 4 depth array of the given layers, each cleared to far and covered where its bit of coveredLayers is set.
    bool MakeLayers(qzrenderer_framebuffer& map, int32_t layers, uint32_t coveredLayers)
    {
        if (!map.Create(nullptr, "lit_shadow_map", 4, 4, layers, qzrenderer_framebuffer::kDepthAttachment, 23, 3, false,
                        false, false, false))
        {
            return false;
        }
        qzrenderer_mesh nearQuad;
        PostQuadMesh(renderer, nearQuad, {-1, -1, -0.9f, 1, -1, -0.9f, 1, 1, -0.9f, -1, 1, -0.9f}, {{0, 3}});
        qzxglshader_depth_onlynotex depthOnly;
        if (!depthOnly.Load())
        {
            return false;
        }
        PostIdentityMatrices(renderer);
        qzrenderer_pipelinestate state;
        state.cull_mode = 0;
        renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
        for (int32_t layer = 0; layer < layers; ++layer)
        {
            qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
            const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (!renderer.gl_RenderPassBegin(ctx, &map, layer, false, true, false, none, map.viewport, "lit_shadow"))
            {
                return false;
            }
            if ((coveredLayers >> layer) & 1u)
            {
                renderer.gl_DrawMesh(ctx, depthOnly, nearQuad, 0, 0);
            }
            renderer.gl_RenderPassEnd(ctx);
            renderer.gl_CommandBufferEnd(ctx, 0);
        }
        return map.GetColorTexture() != nullptr;
    }

    // The sun towards direction (the sky's sun direction: from the surface towards the sun), the quad's normal +z.
    void SetSun(const qzvector3d& direction)
    {
        qzrenderer_state* state = renderer.GetGlobalState();
        state->light0_exposure = qzvector3d{40000.0, 1.0, 0.025};
        state->light0_contrast_factor = 0.0;
        state->SetLight0(direction, qzvector4d(0.2, 0.2, 0.2, 1.0), qzvector4d(0.6, 0.6, 0.6, 1.0),
                         qzvector4d(0.0, 0.0, 0.0, 1.0), qzmatrix4d());
    }

    // One cascade that puts every point at the middle of the map, half way in depth.
    void SetShadowMap(qzrenderer_framebuffer& map)
    {
        qzmatrix4d middle;
        for (int i : {0, 5, 10})
        {
            middle.m[i] = 0.0;
        }
        middle.m[12] = 0.5;
        middle.m[13] = 0.5;
        middle.m[14] = 0.5;
        const double offset = 0.000001;
        renderer.SetShadowMaps(renderer.GetGlobalState(), &middle, 1, 100.0, 100.0, 0.0, &offset, 4);
        shadowMap = map.GetColorTexture();
    }

    // The colour of the quad's middle pixel, drawn with this illumination and luminance.
    std::vector<int> Draw(const qzmatrix3d& illumination, const qzvector4d& luminance)
    {
        qzxgltexture_set set;
        for (size_t i = 0; i < textures.size(); ++i)
        {
            set.Add(uint32_t(textureIndex[i]), textures[i].get());
        }
        set.Add(43, shadowMap);
        surface.ApplyTextures(nullptr, set);
        surface.WriteDrawUniforms(qzvector4d(1.0, 1.0, 1.0, 1.0), qzvector4d(0.0, 0.0, 0.0, 1.0), illumination,
                                  luminance, 0.0);
        PostIdentityMatrices(renderer);
        if (viewDepth > 0.0)
        {
            // The quad viewDepth m ahead; the projection keeps it inside the clip volume.
            qzmatrix4d modelview;
            modelview.m[14] = -viewDepth;
            renderer.GetGlobalState()->SetModelviewMatrix(modelview);
            qzmatrix4d projection;
            projection.m[10] = 0.001;
            renderer.SetProjectionMatrix(renderer.GetGlobalState(), projection);
        }
        qzrenderer_pipelinestate state;
        state.cull_mode = 0;
        state.depth_test_disabled = 1;
        state.depth_write_disabled = 1;
        renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
        qzrenderer_state* ctx = renderer.gl_CommandBufferBegin(nullptr, nullptr, true);
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        std::vector<int> rgb;
        if (!renderer.gl_RenderPassBegin(ctx, &target, 0, true, true, false, blue, target.viewport, "lit_surface"))
        {
            ADD_FAILURE() << "no render pass";
            return rgb;
        }
        renderer.gl_DrawMesh(ctx, surface, quad, 0, 0);
        renderer.gl_RenderPassEnd(ctx);
        renderer.gl_CommandBufferEnd(ctx, 0);
        int32_t width = kPostLitSide;
        int32_t height = kPostLitSide;
        qzlist<uint8_t> pixels;
        EXPECT_TRUE(target.GetObject()->ReadPixelsRGBA(width, height, pixels));
        const size_t middle = size_t((kPostLitSide / 2) * kPostLitSide + kPostLitSide / 2) * 4;
        if (pixels.count < middle + 4)
        {
            ADD_FAILURE() << "no read-back";
            return rgb;
        }
        for (int c = 0; c < 3; ++c)
        {
            rgb.push_back(int(pixels[uint32_t(middle) + uint32_t(c)]));
        }
        return rgb;
    }

    std::vector<int> textureIndex;
    qztexture* shadowMap = nullptr;
    double viewDepth = 0.0; // m; 0: the quad at the eye's plane
};

qzmatrix3d PostScaledIdentity(double s)
{
    qzmatrix3d m;
    for (double& v : m.m)
    {
        v = 0.0;
    }
    m.m[0] = m.m[4] = m.m[8] = s;
    return m;
}

std::vector<int> PostGrey(double value)
{
    const int v = int(std::lround(value * 255.0));
    return {v, v, v};
}

// Each channel within 2 of the expected.
::testing::AssertionResult PostNear(const std::vector<int>& actual, const std::vector<int>& expected)
{
    for (size_t c = 0; c < expected.size(); ++c)
    {
        if (c >= actual.size() || std::abs(actual[c] - expected[c]) > 2)
        {
            std::string text;
            for (int v : actual)
            {
                text += std::to_string(v) + " ";
            }
            return ::testing::AssertionFailure() << "pixel " << text << "channel " << c << " expected " << expected[c];
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace

// With a white diffuse texture and neutral maps, ambient 0.2 and sun 0.6: a quad facing the sun shows
// 0.2 + 0.6, one facing away the ambient 0.2; zero illumination and zero luminance leave the sun-lit value (a
// scaled identity illumination adds to it); a luminance of (1, 0, 0) with flag 1 raises red only; a shadow map
// covered nearer than the surface takes the sun away, a clear one does not.
TEST(qzxglshader_lads_standard, LitSurfaceFollowsSunIlluminationLuminanceAndShadow)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            postlitrig rig(renderer);
            ASSERT_TRUE(rig.Build());
            const qzmatrix3d none = PostScaledIdentity(0.0);
            const qzvector4d dark(0.0, 0.0, 0.0, 1.0);
            rig.SetShadowMap(rig.clearMap);

            rig.SetSun(qzvector3d{0.0, 0.0, 1.0});
            const std::vector<int> facing = rig.Draw(none, dark);
            EXPECT_TRUE(PostNear(facing, PostGrey(0.8))) << "facing the sun, zero illumination and luminance";
            rig.SetSun(qzvector3d{0.0, 0.0, -1.0});
            const std::vector<int> away = rig.Draw(none, dark);
            EXPECT_TRUE(PostNear(away, PostGrey(0.2))) << "facing away";
            ASSERT_EQ(facing.size(), 3u);
            ASSERT_EQ(away.size(), 3u);
            EXPECT_GT(facing[1], away[1] + 100);

            EXPECT_TRUE(PostNear(rig.Draw(PostScaledIdentity(0.5), dark), PostGrey(0.7)))
                << "illumination 0.5 adds to ambient";
            EXPECT_TRUE(PostNear(rig.Draw(none, qzvector4d(0.25, 0.0, 0.0, 1.0)), {115, 51, 51})) << "luminance red";
            const std::vector<int> red = rig.Draw(none, qzvector4d(1.0, 0.0, 0.0, 1.0));
            EXPECT_TRUE(PostNear(red, {255, 51, 51})) << "luminance (1, 0, 0)";

            rig.SetSun(qzvector3d{0.0, 0.0, 1.0});
            rig.SetShadowMap(rig.coveredMap);
            const std::vector<int> shadowed = rig.Draw(none, dark);
            EXPECT_TRUE(PostNear(shadowed, PostGrey(0.2))) << "in shadow: ambient only";
            rig.SetShadowMap(rig.clearMap);
            EXPECT_TRUE(PostNear(rig.Draw(none, dark), PostGrey(0.8))) << "clear map: lit again";
        });
}

// Four cascades that each cover every point, a four-layer map and the lookup of four splits at 300 m (ending at
// 10, 31, 96 and 300 m): the cascade of the pixel's depth alone decides, and the shadow fades out from 255 m.
TEST(qzxglshader_lads_standard, ShadowComesFromTheCascadeOfTheDepthAndFades)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            postlitrig rig(renderer);
            ASSERT_TRUE(rig.Build());
            qzlist<uint8_t> table;
            table.Resize(16384, 3);
            for (int k = 0; k < 96; ++k)
            {
                table[uint64_t(k)] = uint8_t(k < 10 ? 0 : (k < 31 ? 1 : 2));
            }
            const char name[] = "lit_cascade_lookup";
            auto lookup =
                std::make_unique<qztexture>(qztexture::kTypeR, qztexture::kTarget2d, 16384, 1, 1, 1, 1, 1, false, 1,
                                            0.0f, qzstring_path::ConstructFromChars(sizeof name - 1, name), table);
            ASSERT_TRUE(renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, *lookup, 0, 0));
            for (size_t i = 0; i < rig.textures.size(); ++i)
            {
                if (rig.textureIndex[i] == 44)
                {
                    rig.textures[i] = std::move(lookup);
                    break;
                }
            }
            qzmatrix4d middle[4];
            double offsets[4];
            for (int c = 0; c < 4; ++c)
            {
                for (int i : {0, 5, 10})
                {
                    middle[c].m[i] = 0.0;
                }
                middle[c].m[12] = 0.5;
                middle[c].m[13] = 0.5;
                middle[c].m[14] = 0.5;
                offsets[c] = 0.000001;
            }
            rig.SetSun(qzvector3d{0.0, 0.0, 1.0});
            const qzmatrix3d none = PostScaledIdentity(0.0);
            const qzvector4d dark(0.0, 0.0, 0.0, 1.0);
            const auto at = [&](qzrenderer_framebuffer& map, double depth)
            {
                renderer.SetShadowMaps(renderer.GetGlobalState(), middle, 4, 300.0, 255.0, 6.666666666666666 / 300.0,
                                       offsets, 4);
                rig.shadowMap = map.GetColorTexture();
                rig.viewDepth = depth;
                const std::vector<int> rgb = rig.Draw(none, dark);
                return rgb.empty() ? -1 : rgb[1];
            };
            const int lit = int(std::lround(0.8 * 255));
            const int shade = int(std::lround(0.2 * 255));

            qzrenderer_framebuffer layer2;
            ASSERT_TRUE(rig.MakeLayers(layer2, 4, 1u << 2));
            EXPECT_NEAR(at(layer2, 50.0), shade, 3) << "50 m: cascade 2";
            EXPECT_NEAR(at(layer2, 5.0), lit, 3) << "5 m: cascade 0";
            EXPECT_NEAR(at(layer2, 200.0), lit, 3) << "200 m: cascade 3";

            qzrenderer_framebuffer layers23;
            ASSERT_TRUE(rig.MakeLayers(layers23, 4, (1u << 2) | (1u << 3)));
            EXPECT_NEAR(at(layers23, 200.0), shade, 3) << "200 m: cascade 3, before the fade";
            const int partly = at(layers23, 280.0);
            EXPECT_GT(partly, shade + 20) << "280 m: fading";
            EXPECT_LT(partly, lit - 20) << "280 m: fading";
            EXPECT_NEAR(at(layers23, 310.0), lit, 3) << "beyond 300 m";
        });
}

// The scene's tone values turn the exposed colour into display values, channel by channel
// y = balance x colour, y / (0.85 y + 0.15): the ambient-lit 0.2 grey shows as (193, 189, 184) instead of the
// dark 51 of the plain exposed value; unset tone values (all 0) leave the colour as it is.
TEST(qzxglshader_lads_standard, SceneToneValuesGiveTheDisplayColour)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            postlitrig rig(renderer);
            ASSERT_TRUE(rig.Build());
            rig.SetShadowMap(rig.clearMap);
            rig.SetSun(qzvector3d{0.0, 0.0, -1.0});
            const qzmatrix3d none = PostScaledIdentity(0.0);
            const qzvector4d dark(0.0, 0.0, 0.0, 1.0);
            qzrenderer_state* state = renderer.GetGlobalState();
            state->SetToneMapping(qzvector4d(0.15, 0.85, 0.0, 0.0), qzvector4d(1.6, 1.5, 1.4, 0.0));
            std::vector<int> expected;
            for (const double balance : {1.6, 1.5, 1.4})
            {
                const double y = balance * 0.2;
                expected.push_back(int(std::lround(y / (0.85 * y + 0.15) * 255.0)));
            }
            EXPECT_TRUE(PostNear(rig.Draw(none, dark), expected)) << "scene tone values";
            state->SetToneMapping(qzvector4d(), qzvector4d());
            EXPECT_TRUE(PostNear(rig.Draw(none, dark), PostGrey(0.2))) << "unset tone values";
        });
}

// The sky hands its light and ambient colours already divided by its exposure scale E, as it divides its own
// radiances, so a lit surface shows the same under the sky's exposure values (E, 0.000025 E, 1000 / E) at low sun
// (E 4000) as at the default 40000: scaling by them again would leave the ground dark under a bright dusk sky.
TEST(qzxglshader_lads_standard, LitColourIsNotScaledAgainByTheExposureValues)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            postlitrig rig(renderer);
            ASSERT_TRUE(rig.Build());
            rig.SetShadowMap(rig.clearMap);
            rig.SetSun(qzvector3d{0.0, 0.0, 1.0});
            const qzmatrix3d none = PostScaledIdentity(0.0);
            const qzvector4d dark(0.0, 0.0, 0.0, 1.0);
            const std::vector<int> atDefault = rig.Draw(none, dark);
            EXPECT_TRUE(PostNear(atDefault, PostGrey(0.8)));
            qzrenderer_state* state = renderer.GetGlobalState();
            state->light0_exposure = qzvector3d{4000.0, 0.1, 0.25};
            ++state->light_counter;
            state->common_changed = true;
            EXPECT_TRUE(PostNear(rig.Draw(none, dark), atDefault)) << "low sun";
        });
}

// A diffuse map holds display colours: a mid-grey texel (128) lights as the reflectance 0.502 ^ 2.2 = 0.22, so
// under the sun and ambient of 0.8 it shows 45, not the 102 of the texel taken as it is.
TEST(qzxglshader_lads_standard, DiffuseMapIsTakenAsItsReflectance)
{
    PostWithShippedSources(
        [](qzrenderer_opengl& renderer)
        {
            postlitrig rig(renderer);
            rig.diffuseValue = 128;
            ASSERT_TRUE(rig.Build());
            rig.SetShadowMap(rig.clearMap);
            rig.SetSun(qzvector3d{0.0, 0.0, 1.0});
            const double reflectance = std::pow(128.0 / 255.0, 2.2);
            EXPECT_TRUE(PostNear(rig.Draw(PostScaledIdentity(0.0), qzvector4d(0.0, 0.0, 0.0, 1.0)),
                                 PostGrey(reflectance * 0.8)));
        });
}
