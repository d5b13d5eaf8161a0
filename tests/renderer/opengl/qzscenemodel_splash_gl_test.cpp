#include "core/qzlist.h"
#include "core/qzstring_u8.h"
#include "core/qzvector3d.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/qzscenemodel.h"
#include "scene/qzsplashcontact.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_shippedshaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// A model's splash maps on llvmpipe through the shipped shaders, read back right after an add step: what the
// contacts leave in the current map before any wave step moves it.
namespace
{
constexpr int32_t kSplashGlSize = qzscenemodel::kSplashMapSize;

struct splashglmap
{
    std::vector<uint8_t> pixels; // bottom row first

    std::array<int, 4> At(int32_t x, int32_t y) const
    {
        const size_t at = (size_t(y) * size_t(kSplashGlSize) + size_t(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
};

splashglmap ReadSplashMap(qzrenderer_opengl& renderer, qzscenemodel& model)
{
    renderer.gl_Finish();
    qzrenderer_framebuffer& map = model.splash_maps[model.splash_current_map];
    int32_t width = int32_t(map.width);
    int32_t height = int32_t(map.height);
    qzlist<uint8_t> pixels;
    splashglmap result;
    if (map.GetObject() != nullptr && map.GetObject()->ReadPixelsRGBA(width, height, pixels) &&
        pixels.count == uint64_t(kSplashGlSize) * uint64_t(kSplashGlSize) * 4)
    {
        result.pixels.assign(pixels.begin(), pixels.end());
    }
    return result;
}

bool AtRest(const std::array<int, 4>& texel)
{
    for (const int channel : texel)
    {
        if (channel != 127 && channel != 128)
        {
            return false;
        }
    }
    return true;
}

bool SendSplashGl(qzscenemodel& model, int32_t kind, const std::vector<std::array<float, 3>>& points)
{
    std::vector<uint8_t> bytes(12 + points.size() * 12);
    const uint32_t count = uint32_t(points.size());
    const float strength = 1.0f;
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, &kind, 4);
    std::memcpy(bytes.data() + 8, &strength, 4);
    for (size_t i = 0; i < points.size(); ++i)
    {
        std::memcpy(bytes.data() + 12 + i * 12, points[i].data(), 12);
    }
    return model.ReceiveMessage(21, bytes.data(), int32_t(bytes.size()) + 8);
}

// A model of radius 1 at (100, 50): a 16 m area, 128 texels a metre, its centre between texels 1023 and 1024.
void WithSplashModel(const std::function<void(qzrenderer_opengl&, qzscenemodel&)>& body)
{
    qztest_WithOpenGLRenderer(
        [&body](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shippedShaders;
            qzscenemodel model(nullptr, qzstring_u8("floats"));
            model.radius = 1.0;
            model.state.position = qzvector3d{100.0, 50.0, 0.0};
            ASSERT_TRUE(model.InitWaterSplash());
            model.state.splash_active = 1;
            body(renderer, model);
        });
}
} // namespace

TEST(qzscenemodel, NewSplashMapIsAtRestInEveryChannel)
{
    WithSplashModel(
        [](qzrenderer_opengl& renderer, qzscenemodel& model)
        {
            for (const uint8_t current : {uint8_t(0), uint8_t(1)})
            {
                model.splash_current_map = current;
                const splashglmap map = ReadSplashMap(renderer, model);
                ASSERT_FALSE(map.pixels.empty());
                for (const int32_t at : {0, 1023, 2047})
                {
                    EXPECT_TRUE(AtRest(map.At(at, at))) << "map " << int(current) << " texel " << at;
                    EXPECT_TRUE(AtRest(map.At(at, 2047 - at))) << "map " << int(current) << " texel " << at;
                }
            }
        });
}

TEST(qzscenemodel, SquareOutlineBlackensItsInsideWhicheverWayItIsGiven)
{
    for (const bool clockwise : {false, true})
    {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        WithSplashModel(
            [clockwise](qzrenderer_opengl& renderer, qzscenemodel& model)
            {
                // 4 m a side about the centre: map 0.375 .. 0.625, texels 768 .. 1279.
                std::vector<std::array<float, 3>> square = {
                    {98.0f, 48.0f, 0.0f}, {102.0f, 48.0f, 0.0f}, {102.0f, 52.0f, 0.0f}, {98.0f, 52.0f, 0.0f}};
                if (clockwise)
                {
                    square = {square[3], square[2], square[1], square[0]};
                }
                ASSERT_TRUE(SendSplashGl(model, qzsplashcontact::kOutline, square));
                model.AddWaterSplash();
                const splashglmap map = ReadSplashMap(renderer, model);
                ASSERT_FALSE(map.pixels.empty());
                const std::array<int, 4> black = {0, 0, 0, 255};
                int wrongInside = 0;
                int wrongOutside = 0;
                for (int32_t y = 700; y < 1350; y += 7)
                {
                    for (int32_t x = 700; x < 1350; x += 7)
                    {
                        const bool inside = x >= 770 && x <= 1277 && y >= 770 && y <= 1277;
                        const bool outside = x < 766 || x > 1281 || y < 766 || y > 1281;
                        wrongInside += inside && map.At(x, y) != black ? 1 : 0;
                        wrongOutside += outside && !AtRest(map.At(x, y)) ? 1 : 0;
                    }
                }
                EXPECT_EQ(wrongInside, 0);
                EXPECT_EQ(wrongOutside, 0);
            });
    }
}

TEST(qzscenemodel, PointContactMarksItsTexelAndOddContactsLeaveTheMapAtRest)
{
    WithSplashModel(
        [](qzrenderer_opengl& renderer, qzscenemodel& model)
        {
            // The point at the area centre: its triangle covers the texels right of and below the diagonal
            // through (1024, 1024) within one texel.
            ASSERT_TRUE(SendSplashGl(model, qzsplashcontact::kPoints, {{100.0f, 50.0f, 0.5f}}));
            // One outline point far from it, and a kind the splash does not know.
            ASSERT_TRUE(SendSplashGl(model, qzsplashcontact::kOutline, {{97.0f, 47.0f, 0.0f}}));
            ASSERT_TRUE(SendSplashGl(model, 5, {{103.0f, 53.0f, 0.0f}, {104.0f, 53.0f, 0.0f}, {104.0f, 54.0f, 0.0f}}));
            model.AddWaterSplash();
            for (const qzsplashcontact& contact : model.state.splash_contacts)
            {
                EXPECT_EQ(contact.pending, 0);
            }
            const splashglmap map = ReadSplashMap(renderer, model);
            ASSERT_FALSE(map.pixels.empty());
            const std::array<int, 4> marked = map.At(1024, 1023);
            const std::array<int, 4> expected = {64, 128, 0, 255};
            for (size_t c = 0; c < 4; ++c)
            {
                EXPECT_LE(std::abs(marked[c] - expected[c]), 1) << "channel " << c;
            }
            EXPECT_TRUE(AtRest(map.At(1020, 1023)));
            // 3 m from the centre lies texel 640; 4 m, texel 1536.
            for (int32_t y = 630; y <= 650; ++y)
            {
                for (int32_t x = 630; x <= 650; ++x)
                {
                    EXPECT_TRUE(AtRest(map.At(x, y))) << x << "," << y;
                }
            }
            for (int32_t y = 1400; y <= 1560; y += 4)
            {
                for (int32_t x = 1400; x <= 1560; x += 4)
                {
                    EXPECT_TRUE(AtRest(map.At(x, y))) << x << "," << y;
                }
            }
        });
}
