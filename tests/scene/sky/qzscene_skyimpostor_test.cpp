#include "core/numerics/qzmatrix3d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/qzscene.h"
#include "scene/qzscene_cumulustesting.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/sky/qzscene_cumulusholder.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_skyimpostor.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kTargetCube = 2;
constexpr uint64_t kSkyAndClouds = qzscene_passmask::kSkyDome | qzscene_passmask::kClouds;

class impostorfbo : public qzrenderer_fbo
{
public:
    qztexture* GetColorTexture() override { return &colour; }

    qzlist<uint8_t> no_pixels;
    qztexture colour{qztexture::kTypeRgba, kTargetCube, 4, 4, 6, 1, 1, 1, false, 1, 0.0f, "impostor", no_pixels};
};

// The cumulus test renderer whose cube maps exist (or are refused) and whose passes open.
class impostorrenderer : public qzscene_cumulusrenderer
{
public:
    impostorrenderer() { passes_open = true; }

    bool gl_FramebufferCreateCubemap(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                                     bool second) override
    {
        qzscene_cumulusrenderer::gl_FramebufferCreateCubemap(handle, framebuffer, type, first, second);
        const std::string name(framebuffer.name.GetData(), framebuffer.name.GetLength());
        cubes_asked += name.rfind("sky_impostor", 0) == 0 ? 1 : 0;
        if (refuse_cubes)
        {
            return false;
        }
        framebuffer.fbo = std::make_unique<impostorfbo>();
        return true;
    }

    std::vector<int32_t> FaceLayers() const
    {
        std::vector<int32_t> layers;
        for (const render_pass_record& pass : render_passes)
        {
            if (pass.name == "sky_impostor")
            {
                layers.push_back(pass.layer);
            }
        }
        return layers;
    }

    int cubes_asked = 0;
    bool refuse_cubes = false;
};

// A scene with a sky and a cumulus layer at 2000 m over the shipped sprites, its impostor 64 texels a face.
struct impostorsetup
{
    impostorsetup()
        : folder("qzscene_skyimpostor_test")
    {
        CopyShippedClouds(folder.GetPath());
        scene.InitSunAndMoon(&ctx);
        SetClouds(0.5);
        scene.sky_impostor_density = 1.0;
    }

    void SetClouds(double density) { scene.UpdateClouds(&ctx, CumulusTestLayers(density, kAltitude), qzvector3d{}); }

    // One frame's impostor step; the faces it drew.
    std::vector<int32_t> Frame(const qzcamera& camera)
    {
        renderer.ClearCalls();
        scene.RenderSkyImpostor(&ctx, camera, kSkyAndClouds, kViewHeight);
        return renderer.FaceLayers();
    }

    static constexpr double kAltitude = 2000.0;
    static constexpr int32_t kFace = 64;
    static constexpr int32_t kViewHeight = 48; // over the test camera's window of 1.5: 64 texels a face

    qztest_tempfolder folder;
    qzscene_materialtexturestesting::workingfolder here{folder.GetPath()};
    impostorrenderer renderer;
    qzrenderer_state ctx{qzstring_u8("global")};
    qzscene scene{&ctx};
};

qzvector3d Apply(const qzmatrix3d& m, const qzvector3d& v)
{
    return qzvector3d{m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z, m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z,
                      m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z};
}

qzvector3d Minus(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

TEST(qzscene_skyimpostor, FaceSizeFollowsTheViewsPixelsOnTheSameAngle)
{
    struct sizecase
    {
        const char* what;
        double density;
        int32_t height;
        double window;
        int32_t face;
    };

    const sizecase cases[] = {
        {"half the pixels of a 720-row view of 70 degrees", 0.5, 720, 1.4004150764687288, 512},
        {"all of them", 1.0, 720, 1.4004150764687288, 1024},
        {"a multiple of 16", 1.0, 100, 1.0, 208},
        {"no smaller than the least", 0.5, 10, 2.0, qzscene_skyimpostor::kLeastFaceSize},
        {"no larger than the most", 1.0, 8000, 1.0, qzscene_skyimpostor::kMostFaceSize},
        {"switched off", 0.0, 720, 1.4, 0},
        {"no view", 0.5, 0, 1.4, 0},
        {"a window that is not a number", 0.5, 720, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const sizecase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qzscene_skyimpostor::ComputeFaceSize(c.density, c.height, c.window), c.face);
    }
    EXPECT_EQ(qzscene_skyimpostor::ComputeFaceSize(1.0, impostorsetup::kViewHeight,
                                                   CumulusTestCamera(qzvector3d{}).window_height),
              impostorsetup::kFace);
}

TEST(qzscene_skyimpostor, AllowedTravelIsHalfATexelAtTheNearestDistance)
{
    struct travelcase
    {
        const char* what;
        double nearest;
        int32_t face;
        double travel;
    };

    const travelcase cases[] = {
        {"a cloud 1 km away, 512 texels", 1000.0, 512, 1000.0 / 512.0},
        {"the same at 1024 texels", 1000.0, 1024, 1000.0 / 1024.0},
        {"a cloud around the camera counts as 50 m away", 3.0, 512, 50.0 / 512.0},
        {"a face size beyond the largest is clamped", 2048.0, 100000, 1.0},
        {"a distance that is not a number allows nothing", std::numeric_limits<double>::quiet_NaN(), 512, 0.0},
    };
    for (const travelcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(qzscene_skyimpostor::ComputeAllowedTravel(c.nearest, c.face), c.travel);
    }
}

TEST(qzscene_skyimpostor, SkyValuesDifferOnlyBeyondHalfATexelOrHalfAnEightBitStep)
{
    struct changecase
    {
        const char* what;
        int32_t value;
        double from;
        double to;
        bool differs;
    };

    const double halfTexel = 1.0 / 512.0;
    const changecase cases[] = {
        {"the sun turned by less than half a texel", 0, 0.5, 0.5 + 0.9 * halfTexel, false},
        {"the sun turned by more", 0, 0.5, 0.5 + 1.1 * halfTexel, true},
        {"the light turned by more", 7, 0.5, 0.5 - 1.1 * halfTexel, true},
        {"the stars turned by less", 9, 12.0, 12.0 + 0.9 * halfTexel / 0.2617993877991494, false},
        {"the stars turned by more", 9, 12.0, 12.0 + 1.1 * halfTexel / 0.2617993877991494, true},
        {"a colour within half a step of its size", 12, 2.0, 2.0 * (1.0 + 0.4 / 255.0), false},
        {"a colour beyond it", 12, 2.0, 2.0 * (1.0 + 0.6 / 255.0), true},
        {"the exposure beyond it", 36, 40000.0, 40200.0, true},
        {"a value that is not a number", 20, 1.0, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const changecase& c : cases)
    {
        SCOPED_TRACE(c.what);
        qzscene_skyimpostor::snapshot a{};
        a.fill(0.25);
        qzscene_skyimpostor::snapshot b = a;
        a[size_t(c.value)] = c.from;
        b[size_t(c.value)] = c.to;
        EXPECT_EQ(qzscene_skyimpostor::Differs(a, b, 512), c.differs);
        EXPECT_FALSE(qzscene_skyimpostor::Differs(a, a, 512));
    }
}

TEST(qzscene_skyimpostor, AxesTakeEachFaceCameraOntoItsCubeFaceTheWayABottomUpImageIsSampled)
{
    // The cube map's faces in layer order, each with the directions in which its s and t coordinates grow; t grows
    // upward in an image whose first row is the bottom one.
    // clang-format off
    const double faces[6][3][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    // clang-format on
    const qzmatrix3d axes = qzscene_skyimpostor::GetAxes();
    for (int32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const qzcamera camera = qzscene::BuildCubeFaceCamera(qzvector3d{}, face, 64);
        const qzvector3d right = Cross(camera.direction, camera.up);
        const qzvector3d seen[3] = {Apply(axes, camera.direction), Apply(axes, right), Apply(axes, camera.up)};
        for (int32_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(seen[k].x, faces[face][k][0], 1e-12);
            EXPECT_NEAR(seen[k].y, faces[face][k][1], 1e-12);
            EXPECT_NEAR(seen[k].z, faces[face][k][2], 1e-12);
        }
    }
}

TEST(qzscene_skyimpostor, StillCameraDrawsOneFaceAFrameUntilThePictureIsDoneThenNothing)
{
    impostorsetup s;
    const qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, 2.0});
    for (int32_t frame = 0; frame < 6; ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_EQ(s.Frame(camera), std::vector<int32_t>{frame});
        // No picture to compose from until the sixth face is done.
        EXPECT_EQ(s.scene.sky_impostor_ready, frame == 5);
    }
    ASSERT_NE(s.scene.sky_impostor, nullptr);
    EXPECT_TRUE(s.scene.sky_impostor->GetFrontContent().cumulus);
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        EXPECT_TRUE(s.Frame(camera).empty());
        EXPECT_TRUE(s.scene.sky_impostor_ready);
    }
    EXPECT_EQ(s.scene.sky_impostor->faces_drawn, 6u);
    EXPECT_EQ(s.scene.sky_impostor->refreshes_done, 1u);
    EXPECT_EQ(s.renderer.cubes_asked, 2);

    // The view composes its sky from the cube and leaves the field to it.
    const size_t fieldDraws = s.renderer.indirect_draws.size();
    s.scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kClouds, 1);
    EXPECT_EQ(s.renderer.indirect_draws.size(), fieldDraws);
    s.renderer.ClearCalls();
    s.scene.DrawSkyImpostor(&s.ctx, camera, ~0ull);
    EXPECT_EQ(s.renderer.CountDraws("sky_impostor"), 1);
}

TEST(qzscene_skyimpostor, CameraTravelBeyondHalfATexelAtTheNearestCloudStartsANewPicture)
{
    impostorsetup s;
    qzvector3d at{3000.0, -500.0, 2.0};
    // The first picture is drawn before the field's tiles are filled: its distance is the least one.
    for (int32_t frame = 0; frame < 6; ++frame)
    {
        s.Frame(CumulusTestCamera(at));
    }
    ASSERT_NE(s.scene.sky_impostor, nullptr);
    EXPECT_DOUBLE_EQ(s.scene.sky_impostor->GetFrontAllowedTravel(),
                     qzscene_skyimpostor::ComputeAllowedTravel(0.0, impostorsetup::kFace));
    // Moved on, the next picture takes its distance from the clouds placed by now.
    at.x += 1.0;
    for (int32_t frame = 0; frame < 6; ++frame)
    {
        EXPECT_EQ(s.Frame(CumulusTestCamera(at)), std::vector<int32_t>{frame});
    }
    const double nearest = s.scene.GetNearestCloudDistance(at, false, true);
    EXPECT_LT(nearest, impostorsetup::kAltitude);
    const double allowed = qzscene_skyimpostor::ComputeAllowedTravel(nearest, impostorsetup::kFace);
    EXPECT_DOUBLE_EQ(s.scene.sky_impostor->GetFrontAllowedTravel(), allowed);
    EXPECT_TRUE(s.Frame(CumulusTestCamera(qzvector3d{at.x + 0.9 * allowed, at.y, at.z})).empty());
    EXPECT_EQ(s.Frame(CumulusTestCamera(qzvector3d{at.x + 1.1 * allowed, at.y, at.z})), std::vector<int32_t>{0});
    // The old picture serves until the new one is done.
    EXPECT_TRUE(s.scene.sky_impostor_ready);
}

TEST(qzscene_skyimpostor, ViewTurnedBeyondFiveDegreesStartsANewPictureForItsPuffs)
{
    impostorsetup s;
    const qzvector3d at{3000.0, -500.0, 2.0};
    const auto heading = [&at](double degrees)
    {
        const double a = degrees * 0.017453292519943295;
        return CumulusTestCamera(at, qzvector3d{std::cos(a), std::sin(a), 0.0});
    };
    for (int32_t frame = 0; frame < 6; ++frame)
    {
        s.Frame(heading(0.0));
    }
    EXPECT_TRUE(s.Frame(heading(4.9)).empty());
    EXPECT_EQ(s.Frame(heading(5.1)), std::vector<int32_t>{0});
}

TEST(qzscene_skyimpostor, ConditionsChangingEveryFrameDrawOneFaceAFrameAndSwapWholePictures)
{
    impostorsetup s;
    const qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, 2.0});
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        SCOPED_TRACE(frame);
        // A slider dragged: the clouds are built again every frame.
        s.SetClouds(0.3 + 0.01 * frame);
        EXPECT_EQ(s.Frame(camera), std::vector<int32_t>{frame % 6});
        EXPECT_EQ(s.scene.sky_impostor->refreshes_done, uint64_t((frame + 1) / 6));
    }
}

TEST(qzscene_skyimpostor, ACameraInsideTheCloudLayerKeepsTheFieldInTheViewPassAroundIt)
{
    impostorsetup s;
    // Flying into a cloud: only the sky goes into the cube, the field is drawn directly in front of it.
    const qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, impostorsetup::kAltitude + 20.0});
    for (int32_t frame = 0; frame < 6; ++frame)
    {
        s.Frame(camera);
    }
    ASSERT_TRUE(s.scene.sky_impostor_ready);
    EXPECT_FALSE(s.scene.sky_impostor->GetFrontContent().cumulus);
    const size_t fieldDraws = s.renderer.indirect_draws.size();
    s.scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kClouds, 1);
    EXPECT_EQ(s.renderer.indirect_draws.size(), fieldDraws + 1);

    // Back below the layer the wanted content changes: the cube cannot serve until it holds the field again.
    const qzcamera below = CumulusTestCamera(qzvector3d{3000.0, -500.0, 2.0});
    EXPECT_EQ(s.Frame(below), std::vector<int32_t>{0});
    EXPECT_FALSE(s.scene.sky_impostor_ready);
}

TEST(qzscene_skyimpostor, RefusedCubeMapsLeaveTheSkyToTheViewWithOneLogLine)
{
    impostorsetup s;
    s.renderer.refuse_cubes = true;
    qztest_logcapture log;
    const qzcamera camera = CumulusTestCamera(qzvector3d{3000.0, -500.0, 2.0});
    for (int32_t frame = 0; frame < 4; ++frame)
    {
        EXPECT_TRUE(s.Frame(camera).empty());
        EXPECT_FALSE(s.scene.sky_impostor_ready);
    }
    EXPECT_EQ(s.renderer.cubes_asked, 1);
    EXPECT_EQ(log.Count("sky impostor of 64 x 64 texels a face not made"), 1);
    // The view then draws the dome and the clouds itself.
    const size_t fieldDraws = s.renderer.indirect_draws.size();
    s.scene.DrawClouds(&s.ctx, camera, qzscene_passmask::kClouds, 1);
    EXPECT_EQ(s.renderer.indirect_draws.size(), fieldDraws + 1);
}

TEST(qzscene_skyimpostor, OtherViewsComposeFromThePictureOnlyNearWhereItWasDrawn)
{
    impostorsetup s;
    const qzvector3d at{3000.0, -500.0, 2.0};
    for (int32_t frame = 0; frame < 6; ++frame)
    {
        s.Frame(CumulusTestCamera(at));
    }
    ASSERT_TRUE(s.scene.sky_impostor_ready);
    const double allowed = s.scene.sky_impostor->GetFrontAllowedTravel();
    ASSERT_GT(allowed, 0.1);
    // The main view's verdict is its own: the others ask by their positions, whatever it says.
    s.scene.sky_impostor_ready = false;

    struct serve_case
    {
        const char* name;
        qzvector3d offset; // m from where the picture was drawn
        bool cube_face;    // a face of a model's environment cube instead of a headset's eye
        int32_t pixels;    // the target's height
        uint64_t mask;
        bool composes;
    };

    const double z = impostorsetup::kAltitude + 20.0 - at.z;
    const serve_case cases[] = {
        {"an eye beside the head", {0.0, 0.032, 0.0}, false, impostorsetup::kViewHeight, kSkyAndClouds, true},
        {"an eye just within the travel",
         {0.9 * allowed, 0.0, 0.0},
         false,
         impostorsetup::kViewHeight,
         kSkyAndClouds,
         true},
        {"an eye beyond it", {1.1 * allowed, 0.0, 0.0}, false, impostorsetup::kViewHeight, kSkyAndClouds, false},
        // A quarter of the impostor's texels a face: four times the travel shifts it by half of its own texel.
        {"a coarse cube face within its widened travel",
         {0.0, 3.9 * allowed, 0.0},
         true,
         impostorsetup::kFace / 4,
         kSkyAndClouds,
         true},
        {"a coarse cube face beyond it",
         {0.0, 4.1 * allowed, 0.0},
         true,
         impostorsetup::kFace / 4,
         kSkyAndClouds,
         false},
        {"an eye whose pass draws no sky",
         {0.0, 0.032, 0.0},
         false,
         impostorsetup::kViewHeight,
         qzscene_passmask::kClouds,
         false},
        // Inside the cloud layer the field must be drawn around the camera, so the picture holding it cannot serve.
        {"a cube face inside the cloud layer", {0.0, 0.0, z}, true, impostorsetup::kFace / 4, kSkyAndClouds, false},
    };
    for (const serve_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzvector3d position{at.x + c.offset.x, at.y + c.offset.y, at.z + c.offset.z};
        const qzcamera camera =
            c.cube_face ? qzscene::BuildCubeFaceCamera(position, 1, uint32_t(c.pixels)) : CumulusTestCamera(position);
        const uint8_t mainView = c.cube_face ? 0 : 1;
        EXPECT_EQ(s.scene.ComposesSky(camera, mainView, c.pixels, c.mask), c.composes);
        // The field is left to the picture exactly when the view composes from it.
        const size_t fieldDraws = s.renderer.indirect_draws.size();
        s.scene.DrawClouds(&s.ctx, camera, c.mask, mainView, c.pixels);
        EXPECT_EQ(s.renderer.indirect_draws.size(), fieldDraws + (c.composes ? 0 : 1));
    }
}

TEST(qzscene_skyimpostor, BoxHoldsEveryDirectionFromBelowItsLowestUpWithinTheDome)
{
    struct ray_case
    {
        double azimuth;   // degrees
        double elevation; // degrees
        bool held;
    };

    struct box_case
    {
        double lowest;
        std::vector<ray_case> rays;
    };

    // The dome reaches 9 degrees down; the deep box at least kBoxLowest everywhere, more toward the walls' middles.
    // The shallow one holds what the ground does not surely hide (kGroundHides) and not much more.
    const box_case boxes[] = {
        {qzscene_skyimpostor::kBoxLowest,
         {{0.0, 90.0, true},
          {45.0, 60.0, true},
          {0.0, 0.0, true},
          {45.0, 0.0, true},
          {30.0, -9.0, true},
          {45.0, -9.9, true},
          {0.0, -12.0, true},
          {45.0, -10.5, false},
          {0.0, -15.0, false},
          {10.0, -45.0, false},
          {0.0, -90.0, false},
          {200.0, -9.5, true}}},
        {qzscene_skyimpostor::kShallowBoxLowest,
         {{0.0, 90.0, true},
          {45.0, 0.0, true},
          {45.0, -qzscene_skyimpostor::kGroundHides, true},
          {135.0, -0.95, true},
          {0.0, -1.3, true},
          {45.0, -1.1, false},
          {0.0, -2.0, false},
          {0.0, -9.0, false}}},
    };
    const double radius = 90000.0;
    for (const box_case& box : boxes)
    {
        SCOPED_TRACE(testing::Message() << "lowest " << box.lowest);
        qzlist<float> vertices;
        qzlist<uint32_t> indices;
        qzscene_skyimpostor::MakeBox(radius, box.lowest, vertices, indices);
        ASSERT_EQ(indices.count % 3, 0u);
        std::vector<qzvector3d> corners;
        for (uint64_t i = 0; i + 2 < vertices.count; i += 3)
        {
            corners.push_back(qzvector3d{vertices[i], vertices[i + 1], vertices[i + 2]});
            EXPECT_LE(std::sqrt(Dot(corners.back(), corners.back())), radius * (1.0 + 1.0e-6));
        }
        // Whether a ray from the centre meets one of the triangles (Moller and Trumbore).
        const auto meets = [&](const qzvector3d& direction)
        {
            for (uint64_t t = 0; t + 2 < indices.count; t += 3)
            {
                const qzvector3d& a = corners[indices[t]];
                const qzvector3d e1 = Minus(corners[indices[t + 1]], a);
                const qzvector3d e2 = Minus(corners[indices[t + 2]], a);
                const qzvector3d p = Cross(direction, e2);
                const double det = Dot(e1, p);
                if (std::fabs(det) < 1.0e-12)
                {
                    continue;
                }
                const qzvector3d s{-a.x, -a.y, -a.z};
                const double u = Dot(s, p) / det;
                const qzvector3d q = Cross(s, e1);
                const double v = Dot(direction, q) / det;
                if (u >= 0.0 && v >= 0.0 && u + v <= 1.0 && Dot(e2, q) / det > 0.0)
                {
                    return true;
                }
            }
            return false;
        };
        for (const ray_case& c : box.rays)
        {
            SCOPED_TRACE(testing::Message() << c.azimuth << " " << c.elevation);
            const double a = c.azimuth * 0.017453292519943295;
            const double e = c.elevation * 0.017453292519943295;
            EXPECT_EQ(meets(qzvector3d{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)}), c.held);
        }
    }
}

namespace
{
qzscene_bounds GroundPiece(double x0, double y0, double x1, double y1, double z0 = 0.0, double z1 = 0.5)
{
    qzscene_bounds piece;
    piece.box_min = qzvector3d{x0, y0, z0};
    piece.box_max = qzvector3d{x1, y1, z1};
    return piece;
}

// The ground as tiles: a 2 km field of four meadows round a runway strip, as the sample field lays it out.
qzlist<qzscene_bounds> TiledField(bool withRunway)
{
    qzlist<qzscene_bounds> pieces;
    pieces.PushBack(GroundPiece(-1000.0, -1000.0, -20.0, 1000.0));
    pieces.PushBack(GroundPiece(20.0, -1000.0, 1000.0, 1000.0));
    pieces.PushBack(GroundPiece(-20.0, -1000.0, 20.0, -600.0));
    pieces.PushBack(GroundPiece(-20.0, 600.0, 20.0, 1000.0));
    if (withRunway)
    {
        pieces.PushBack(GroundPiece(-20.0, -600.0, 20.0, 600.0, -0.2, 0.1));
    }
    return pieces;
}
} // namespace

// A direction more than the given degrees down from the camera falls to the lowest ground within the distance
// (height / tan); the shallow box is safe only when the pieces cover the square out to there, and no farther
// than the view reaches.
TEST(qzscene_skyimpostor, GroundHidesBelowOnlyWhereThePiecesCoverTheSquareOutToTheFall)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    qzlist<qzscene_bounds> crowd;
    for (int32_t i = 0; i < int32_t(qzscene_skyimpostor::kMostGroundPieces) + 1; ++i)
    {
        crowd.PushBack(GroundPiece(-1000.0 + 20.0 * i, -1000.0, -980.0 + 20.0 * i, 1000.0));
    }
    crowd.PushBack(GroundPiece(-1000.0, -1000.0, 1000.0, 1000.0));

    struct ground_case
    {
        const char* name;
        qzlist<qzscene_bounds> pieces;
        qzvector3d position;
        double reach;
        bool hides;
    };

    const ground_case cases[] = {
        {"the pilot's eye on the field", TiledField(true), {0.0, -120.0, 1.7}, 24000.0, true},
        {"a hole where the runway was", TiledField(false), {0.0, -120.0, 1.7}, 24000.0, false},
        {"the hole beyond the fall", TiledField(false), {300.0, -120.0, 1.7}, 24000.0, true},
        {"high above the field", TiledField(true), {0.0, 0.0, 20.0}, 24000.0, false},
        {"near the field's edge", TiledField(true), {950.0, 0.0, 1.7}, 24000.0, false},
        {"the view ends short of the fall", TiledField(true), {0.0, 0.0, 1.7}, 150.0, false},
        {"below the lowest ground", TiledField(true), {0.0, 0.0, -0.5}, 24000.0, false},
        {"a position that is not a number", TiledField(true), {nan, 0.0, 1.7}, 24000.0, false},
        {"no ground", {}, {0.0, 0.0, 1.7}, 24000.0, false},
        {"more pieces in reach than are worked out", crowd, {0.0, 0.0, 1.7}, 24000.0, false},
    };
    for (const ground_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            qzscene_skyimpostor::GroundHidesBelow(c.position, c.pieces, qzscene_skyimpostor::kGroundHides, c.reach),
            c.hides);
    }
}
