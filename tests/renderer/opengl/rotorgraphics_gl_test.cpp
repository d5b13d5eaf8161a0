#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "graphics/rotors/rotorgraphics.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/shaders/object/qzxglshader_rotor.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

// A rotor node's disc drawn through the rotor shader and its per-draw callback on llvmpipe, blended over a blue clear
// colour, read back.
namespace
{
constexpr int kDiscSide = 64;
constexpr double kDiscRadius = 0.8;
constexpr double kTilt = std::numbers::pi / 3.0; // the view looks at the disc 60° off its axis

// A fan of 48 triangles in the mesh's x-y plane about the origin, normal +z.
void DiscMesh(qzrenderer_opengl& renderer, qzrenderer_mesh& mesh)
{
    constexpr int kSegments = 48;
    std::vector<float> floats;
    auto vertex = [&floats](double x, double y)
    {
        for (float v : {float(x), float(y), 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f})
        {
            floats.push_back(v);
        }
    };
    vertex(0.0, 0.0);
    for (int i = 0; i < kSegments; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / kSegments;
        vertex(kDiscRadius * std::cos(a), kDiscRadius * std::sin(a));
    }
    qzlist<uint32_t> indices;
    for (uint32_t i = 0; i < uint32_t(kSegments); ++i)
    {
        indices.PushBack(0);
        indices.PushBack(1 + i);
        indices.PushBack(1 + (i + 1) % kSegments);
    }
    qzlist<uint8_t> bytes;
    bytes.Resize(floats.size() * sizeof(float));
    std::memcpy(bytes.data, floats.data(), bytes.count);
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    format.AddAttribute(1, qzxglvertexformat::kTypeFloat, 3);
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2);
    format.Finish();
    renderer.gl_MeshCreateIndexed(nullptr, qzstring_u8("rotor_disc"), mesh, bytes, format, 1, indices);
}

std::unique_ptr<qztexture> WhiteTexture(qzrenderer_opengl& renderer)
{
    qzlist<uint8_t> pixels;
    pixels.Resize(64, 255);
    const char* name = "rotor_disc_white";
    auto texture =
        std::make_unique<qztexture>(qztexture::kTypeRgba, qztexture::kTarget2d, 4, 4, 1, 1, 1, 1, false, 1, 0.0f,
                                    qzstring_path::ConstructFromChars(std::strlen(name), name), pixels);
    EXPECT_TRUE(renderer.CreateDeviceTexture(renderer.GetSharedObject(), nullptr, *texture, 0, 0));
    return texture;
}

// The node at the speed with the flapping, its disc drawn alpha-blended under a view turned kTilt about x; the
// read-back image.
std::vector<uint8_t> DrawDisc(qzrenderer_opengl& renderer, qzrenderer_mesh& mesh, qztexture& white, double speed,
                              const qzvector3d& flapping)
{
    rotorgraphics node;
    node.m_Radius = kDiscRadius;
    node.AfterLoading();
    node.m_RotationSpeed = speed;
    node.m_Flapping = flapping;
    node.UpdateTransform();
    qzxglshader_rotor shader([&node](qzxglshader& s) { return rotorgraphics::WriteDiskUniforms(&node, s); });
    if (!shader.Load())
    {
        ADD_FAILURE() << "the rotor shader did not build";
        return {};
    }
    qzxgltexture_set set;
    set.Add(12, &white);
    shader.ApplyTextures(nullptr, set);
    EXPECT_TRUE(shader.CallDrawCallback(shader.GetCallback()));

    renderer.SetProjectionMatrix(renderer.GetGlobalState(), qzmatrix4d());
    renderer.GetGlobalState()->SetModelviewMatrix(qzmatrix4d::FromAxisAngle(kTilt, {1.0, 0.0, 0.0}));
    qzrenderer_pipelinestate state;
    state.blend = qzrenderer_blendstate::Alpha();
    state.cull_mode = 0;
    state.depth_test_disabled = 1;
    state.depth_write_disabled = 1;
    renderer.gl_PipelineStateSet(renderer.GetGlobalState(), state);
    renderer.gl_ViewportSet(renderer.GetGlobalState(), qzrenderer_rect{0, 0, kDiscSide, kDiscSide, 2.0f});
    renderer.Clear(0.0f, 0.0f, 1.0f, 1.0f);
    renderer.gl_DrawMesh(renderer.GetGlobalState(), shader, mesh, 0, 0);
    renderer.gl_Finish();
    return qztest_ReadBackBuffer(kDiscSide, kDiscSide);
}

bool IsClear(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
}

// Mean row of the pixels the disc covers in columns [x0, x1).
double MeanRow(const std::vector<uint8_t>& image, int x0, int x1)
{
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < kDiscSide; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            if (!IsClear(&image[size_t(y * kDiscSide + x) * 4]))
            {
                sum += y;
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : -1.0;
}
} // namespace

// At hover speed the disc covers the rotor circle (an ellipse seen 60° off the mast) translucent: the clear blue
// shows through it everywhere inside, and nothing is drawn outside.
TEST(rotorgraphics, DiscDrawsTranslucentOverTheRotorCircleAtHoverSpeed)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzrenderer_mesh mesh;
            DiscMesh(renderer, mesh);
            const std::unique_ptr<qztexture> white = WhiteTexture(renderer);
            const std::vector<uint8_t> image = DrawDisc(renderer, mesh, *white, 160.0, {});
            ASSERT_EQ(image.size(), size_t(kDiscSide * kDiscSide * 4));
            const double halfWidth = kDiscRadius * kDiscSide / 2.0;
            const double halfHeight = halfWidth * std::cos(kTilt);
            int inside = 0;
            int wrong = 0;
            for (int y = 0; y < kDiscSide; ++y)
            {
                for (int x = 0; x < kDiscSide; ++x)
                {
                    const double u = (x + 0.5 - kDiscSide / 2.0) / halfWidth;
                    const double v = (y + 0.5 - kDiscSide / 2.0) / halfHeight;
                    const double r = u * u + v * v;
                    const uint8_t* p = &image[size_t(y * kDiscSide + x) * 4];
                    bool right = true;
                    if (r < 0.8)
                    {
                        ++inside;
                        // Blended: some of the blue left, some of the disc's colour over it.
                        right = !IsClear(p) && p[2] > 100 && p[2] < 250;
                    }
                    else if (r > 1.25)
                    {
                        right = IsClear(p);
                    }
                    if (!right && ++wrong <= 3)
                    {
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                                      << int(p[2]);
                    }
                }
            }
            EXPECT_GT(inside, 500);
            EXPECT_EQ(wrong, 0);
        });
}

// A flapping of 0.1 rad about the disc's y axis lifts one side and lowers the other: seen off the mast, the covered
// rows of the two sides move apart, the other way for −0.1.
TEST(rotorgraphics, DiscTiltsWithTheFlapping)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            qzrenderer_mesh mesh;
            DiscMesh(renderer, mesh);
            const std::unique_ptr<qztexture> white = WhiteTexture(renderer);
            auto skew = [&](double flap)
            {
                const std::vector<uint8_t> image = DrawDisc(renderer, mesh, *white, 200.0, {flap, 0.0, 0.0});
                return image.size() == size_t(kDiscSide * kDiscSide * 4)
                           ? MeanRow(image, 48, 58) - MeanRow(image, 6, 16)
                           : 0.0;
            };
            const double level = skew(0.0);
            const double up = skew(0.1);
            const double down = skew(-0.1);
            EXPECT_NEAR(level, 0.0, 0.5);
            EXPECT_GT(std::fabs(up - level), 2.0);
            EXPECT_NEAR(down - level, -(up - level), 0.75);
        });
}
