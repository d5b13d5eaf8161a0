#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "physics/model/qzmodel_bodycomposites.h"
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/visual/qzxglscene_base.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "scene/models/qzscene_loaderservices.h"
#include "scene/models/qzscene_modelloader.h"
#include "scene/models/qzscene_modelservices.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "scene/water/qzsplashcontact.h"
#include "support/qztest_camera.h"
#include "support/qztest_glrenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_shippedshaders.h"
#include "xgl/geometry/qzxglscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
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

// The program's model services while they live, so that a sample aircraft loads with its physics.
struct splashglservices
{
    splashglservices()
    {
        qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
        qzmodel_services::Set(&services);
        qzscene_modelservices::Set(&loader);
        qzmodel_composites::Set(&composites);
    }

    ~splashglservices()
    {
        qzmodel_composites::Set(nullptr);
        qzscene_modelservices::Set(nullptr);
        qzmodel_services::Set(nullptr);
        qzxglscene_base::SetFactory(nullptr);
    }

    qzscene_loaderservices services;
    qzscene_modelloader loader;
    qzmodel_bodycomposites composites;
};

qzstring_path SplashGlPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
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

// The map's largest deviation from rest in each ring about the area centre, one ring every 8 texels.
std::vector<double> RingDeviations(const splashglmap& map)
{
    std::vector<double> largest(48, 0.0);
    for (int32_t y = 1024 - 380; y < 1024 + 380; ++y)
    {
        for (int32_t x = 1024 - 380; x < 1024 + 380; ++x)
        {
            const size_t ring = size_t(std::hypot(double(x) - 1023.5, double(y) - 1023.5) / 8.0);
            if (ring < largest.size())
            {
                largest[ring] = std::max(largest[ring], std::abs(map.At(x, y)[0] - 127.5));
            }
        }
    }
    return largest;
}

TEST(qzscenemodel, ContactLeavesARingThatSpreadsAndFadesToRest)
{
    WithSplashModel(
        [](qzrenderer_opengl& renderer, qzscenemodel& model)
        {
            std::vector<std::array<float, 3>> disc;
            for (int32_t i = 0; i < 24; ++i)
            {
                const double a = 6.283185307179586 * i / 24.0;
                disc.push_back({float(100.0 + 0.125 * std::cos(a)), float(50.0 + 0.125 * std::sin(a)), 0.0f});
            }
            // A float's touch: a disc of 16 texels' radius pressed down once and let go.
            ASSERT_TRUE(SendSplashGl(model, qzsplashcontact::kOutline, disc));
            model.AddWaterSplash();
            double time = 0.0;
            const auto step = [&model, &time](int32_t steps)
            {
                for (int32_t i = 0; i < steps; ++i)
                {
                    model.AddWaterSplash();
                    time += 1.0 / 60.0;
                    model.IntegrateWaterSplash(time);
                }
            };
            // The wave front (the outermost ring still stirred) and the largest stir, half a second and a second after
            // the touch at 60 frames a second.
            int32_t front[2] = {0, 0};
            double height[2] = {0.0, 0.0};
            for (int32_t k = 0; k < 2; ++k)
            {
                step(30);
                const std::vector<double> rings = RingDeviations(ReadSplashMap(renderer, model));
                ASSERT_FALSE(rings.empty());
                for (size_t i = 0; i < rings.size(); ++i)
                {
                    height[k] = std::max(height[k], rings[i]);
                    front[k] = rings[i] > 3.0 ? int32_t(i) : front[k];
                }
            }
            EXPECT_GE(front[0], 4) << "the touch stays where it was";
            EXPECT_GE(front[1], front[0] + 3) << "the ring does not spread";
            EXPECT_GT(height[0], 10.0);
            EXPECT_LT(height[1], height[0]) << "the ring does not fade";
            // Five seconds after the touch the whole map is back at rest.
            step(240);
            const splashglmap map = ReadSplashMap(renderer, model);
            ASSERT_FALSE(map.pixels.empty());
            int stirred = 0;
            for (int32_t y = 0; y < kSplashGlSize; y += 5)
            {
                for (int32_t x = 0; x < kSplashGlSize; x += 5)
                {
                    stirred += std::abs(map.At(x, y)[0] - 127.5) > 1.0 ? 1 : 0;
                }
            }
            EXPECT_EQ(stirred, 0);
        });
}

// The whole way from the floats to the map: the sample floatplane set on calm water at level 0 in a scene with an
// ocean, stepped and its messages dispatched as the frame step does, and the scene prepared for a camera above it.
// The first frame's contacts come right after the placing and are dropped; the second frame's are drawn, so two
// frames leave the floats' outlines in the map.
TEST(qzscenemodel, FloatplaneOnTheWaterDrawsItsFloatsIntoItsMapWithinTwoFrames)
{
    qztest_WithOpenGLRenderer(
        [](qzrenderer_opengl& renderer)
        {
            const qztest_shippedshaders shipped;
            const splashglservices installed;
            qzsimenvironment::SetSceneryWater(true, 0.0);
            qzscene scene{nullptr};
            scene.water_quality[2] = 1;
            ASSERT_GT(scene.AddOcean(), 0);
            qzlist<qzstring_path> folders;
            folders.PushBack(SplashGlPath(std::string(QZ_SOURCE_DIR) + "/data/aircraft/trainer40floats"));
            qztest_logcapture log;
            qzscenemodel* model =
                scene.LoadAndAddModel(SplashGlPath("trainer40floats"), qzstring_path(), folders, qzstring_path(),
                                      qzstring_path(), 1.0, 1.0, 1.0, 0, 1, 0, 0, 0, 1);
            ASSERT_NE(model, nullptr) << log.GetText();
            renderer.ProcessPendingTextures(renderer.GetSharedObject(), renderer.GetGlobalState());
            // The float bottoms 2 cm under the surface, about where the floatplane rests.
            model->SetPose(qzvector3d{0.0, 0.0, 0.2}, qzmatrix3d());
            ASSERT_TRUE(model->InitWaterSplash());
            const qzcamera camera = qztest_camera::Perspective({0.0, -10.0, 5.0}, {0.0, 1.0, -0.5}, {0.0, 0.0, 1.0});
            const double frame = 0.02;
            for (int n = 1; n <= 2; ++n)
            {
                scene.StepModels(n * frame, 0.25 * frame, 4, 0.5 * frame, 2);
                scene.WriteModelMessages(n * frame);
                scene.PreRender(camera, n * frame, qzscene::kFlagWater, -1);
            }
            EXPECT_GT(model->splash_contacts_drawn, 0u);
            // The marks sit within the model's reach of the area centre: red well below rest there.
            const splashglmap map = ReadSplashMap(renderer, *model);
            ASSERT_FALSE(map.pixels.empty());
            int marked = 0;
            for (int32_t y = 0; y < kSplashGlSize; ++y)
            {
                for (int32_t x = 0; x < kSplashGlSize; ++x)
                {
                    marked += map.At(x, y)[0] < 64 ? 1 : 0;
                }
            }
            EXPECT_GT(marked, 100) << "texels marked by the floats";
            scene.RemoveSceneModel(model);
            qzsimenvironment::SetSceneryWater(false, 0.0);
        });
}
