/*
 * Checks how the views handle names, zoom, eased movement and bad model data. The table kViews
 * feeds the name and zoom tests, and its factories build a fresh view for each row. The remaining
 * behaviour tests construct one kind of view directly, give it a model, eye or target, call
 * Update, and then read the camera fields it left behind. Update receives the window's height to
 * width ratio, the frame time in seconds and a ground query that may be null, and a frame time of
 * zero still makes progress.
 */
#include "core/strings/qzlocalizedtext.h"
#include "sim/views/qzview.h"
#include "sim/views/qzview_around.h"
#include "sim/views/qzview_fixed.h"
#include "sim/views/qzview_follow.h"
#include "sim/views/qzview_follow_fixed.h"
#include "sim/views/qzview_free.h"
#include "sim/views/qzview_hud.h"
#include "sim/views/qzview_no_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
constexpr double kDegree = 3.141592653589793 / 180.0;

// Casts each character to char, so the result can only be compared usefully for names whose
// characters fit in one byte, as the expected ones here do.
std::string NarrowViewText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

struct view_case
{
    const char* id;
    // A factory rather than a ready view: the zoom test changes the view it gets, and that must
    // not reach the next test.
    std::function<std::unique_ptr<qzview>()> make;
    // Multiplies the amount given to ZoomStep: from zoom 1.0 a step of 0.02 gives 0.98 with factor
    // 1 and 0.96 with factor 2.
    double stepFactor; // 0: no zoom steps
    const char* displayName;
};

const view_case kViews[] = {
    {"view_around", [] { return std::make_unique<qzview_around>(); }, 1.0, "External view"},
    {"view_follow", [] { return std::make_unique<qzview_follow>(); }, 1.0, "Follow view"},
    {"view_no_model", [] { return std::make_unique<qzview_no_model>(); }, 1.0, "Fixed follow view / no model"},
    {"view_follow_fixed",
     [] { return std::make_unique<qzview_follow_fixed>(qzview::kZoomMinimum, qzview::kZoomMaximum); }, 2.0,
     "Follow view"},
    {"view_hud", [] { return std::make_unique<qzview_hud>(); }, 2.0, "Head Up Display"},
    {"view_fixed", [] { return std::make_unique<qzview_fixed>(qzview::kZoomMinimum, qzview::kZoomMaximum); }, 2.0,
     "Fixed view"},
    {"view_free", [] { return std::make_unique<qzview_free>(); }, 0.0, "Free view"},
};

// Rejects infinities as well as NaN. Both matrices are checked besides the position, because a NaN
// in the model could reach them even when the position looks sound.
bool CameraIsFinite(const qzcamera& camera)
{
    for (double value : camera.view.m)
    {
        if (!std::isfinite(value))
        {
            return false;
        }
    }
    for (double value : camera.projection.m)
    {
        if (!std::isfinite(value))
        {
            return false;
        }
    }
    return std::isfinite(camera.position.x) && std::isfinite(camera.position.y) && std::isfinite(camera.position.z);
}
} // namespace

TEST(qzview, ZoomLimitsAreTheTangentsOf15And62Point5Degrees)
{
    EXPECT_DOUBLE_EQ(qzview::kZoomMinimum, std::tan(15.0 * kDegree));
    EXPECT_DOUBLE_EQ(qzview::kZoomMaximum, std::tan(62.5 * kDegree));
}

TEST(qzview, IdsAndDisplayNamesAreLocalisedEntries)
{
    for (const view_case& c : kViews)
    {
        SCOPED_TRACE(c.id);
        const std::unique_ptr<qzview> view = c.make();
        EXPECT_EQ(NarrowViewText(view->GetId()), c.id);
        EXPECT_EQ(NarrowViewText(view->GetDisplayName()), c.displayName);
    }
    // Each name is one entry of the context, so a language file translates it once.
    const char* const keys[] = {"TextViewExternal", "TextViewFollow", "TextViewFollowNoModel", "TextViewHUD",
                                "TextViewFixed",    "TextViewFree",   "TextViewFollowFixed",   "TextViewCockpit"};
    for (const char* key : keys)
    {
        SCOPED_TRACE(key);
        // Counting instead of stopping at the first match makes a missing entry (0) and a doubled
        // one (2) both fail.
        int entries = 0;
        for (qzlocalizedtext* text : qzlocalizedtext::GetList())
        {
            if (NarrowViewText(text->GetContext()) == "ve5_player" && NarrowViewText(text->GetKey()) == key)
            {
                ++entries;
            }
        }
        EXPECT_EQ(entries, 1);
    }
}

TEST(qzview, ZoomStepsFollowTheSingleOrDoubleRuleAndEndOnTheLimits)
{
    for (const view_case& c : kViews)
    {
        SCOPED_TRACE(c.id);
        std::unique_ptr<qzview> view = c.make();
        view->SetZoom(1.0);
        view->ZoomStep(0.02);
        if (c.stepFactor == 0.0)
        {
            EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0); // the free view's zoom is its window
            view->ZoomStep(0.9);
            EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
            continue;
        }
        EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0 - c.stepFactor * 0.02);
        view->ZoomInput(0.9);
        // Exact comparison is right here, since a clamped zoom is the limit itself and not a value
        // computed close to it.
        EXPECT_EQ(view->GetZoom(), qzview::kZoomMinimum);
        // Five steps of -0.5 add 2.5 or, with factor 2, 5.0. The whole range is only about 0.27 to
        // 1.92, so the zoom must run into the maximum.
        for (int i = 0; i < 5; ++i)
        {
            view->ZoomStep(-0.5);
        }
        EXPECT_EQ(view->GetZoom(), qzview::kZoomMaximum);
    }
}

TEST(qzview, WindowWidthApproachesTwiceTheZoomGeometricallyWithoutOvershoot)
{
    qzview_follow view;
    view.SetZoom(1.0);
    ASSERT_DOUBLE_EQ(view.window_width, 2.0);
    // Zoom drops to 0.5, so the width now heads for 1.0. With zero frame time an update closes a
    // tenth of the gap: 2.0 - 0.1 = 1.9, then 1.9 - 0.09 = 1.81, and so on.
    view.ZoomStep(0.5);
    const double expected[] = {1.9, 1.81, 1.729, 1.6561};
    for (double width : expected)
    {
        view.Update(0.75, 0.0, nullptr);
        EXPECT_NEAR(view.window_width, width, 1e-12);
        EXPECT_NEAR(view.window_height, width * 0.75, 1e-12);
    }
    double last = view.window_width;
    // At real frame times the width may neither grow again nor fall below its target of 1.0;
    // together the two bounds rule out swinging around it.
    for (int i = 0; i < 400; ++i)
    {
        view.Update(0.75, 0.016, nullptr);
        EXPECT_LE(view.window_width, last);
        EXPECT_GE(view.window_width, 2.0 * view.GetZoom());
        last = view.window_width;
    }
    EXPECT_NEAR(view.window_width, 1.0, 1e-9);
}

TEST(qzview, ZeroFrameTimeStillMovesATenthOrAHundredthOfTheWay)
{
    qzview_around around;
    // The full step asks for 10 degrees of yaw. One update without frame time covers a tenth of
    // that, so the yaw is 1 degree past its start at pi.
    around.Step(1.0, 0.0);
    around.Update(1.0, 0.0, nullptr);
    EXPECT_NEAR(around.GetYaw(), 3.141592653589793 + 0.1 * 10.0 * kDegree, 1e-12);

    qzview_free freeView;
    // The free view moves a hundredth of the way instead: 100 m away from x = 0 gives 1 m.
    freeView.SetTarget(qzvector3d{100.0, 0.0, 0.0}, qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0});
    freeView.Update(1.0, 0.0, nullptr);
    EXPECT_NEAR(freeView.GetPosition().x, 1.0, 1e-12);
}

TEST(qzview, MissingGroundQueryCountsAsHeightZero)
{
    qzview_no_model view;
    // The eye is put below the ground on purpose. The view must lift it to 0.1 above the ground
    // height, which is 0 without a query and 10 with the second one.
    view.SetEye(qzvector3d{0.0, 0.0, -5.0}, {}, {}, qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0});
    view.Update(1.0, 0.016, nullptr);
    EXPECT_DOUBLE_EQ(view.position.z, 0.1);
    view.Update(1.0, 0.016, [](double, double, double, bool) { return 10.0; });
    EXPECT_DOUBLE_EQ(view.position.z, 10.1);
}

TEST(qzview, NonFiniteModelStateKeepsTheLastValidCamera)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    qzview_around around;
    around.SetModel({qzvector3d{10.0, 0.0, 5.0}, {}, {}, 1.0});
    around.Update(1.0, 0.016, nullptr);
    const qzvector3d valid = around.position;
    around.SetModel({qzvector3d{nan, 0.0, 5.0}, {}, {}, 1.0});
    around.Update(1.0, 0.016, nullptr);
    EXPECT_TRUE(CameraIsFinite(around));
    // Equal to the last bit, because the earlier position has to be kept and not worked out anew.
    EXPECT_EQ(around.position.x, valid.x);

    qzview_follow follow;
    // Here the very first model is already invalid, so there is no earlier camera to fall back on,
    // yet the matrices must still be finite.
    follow.SetModel({qzvector3d{nan, nan, nan}, {}, {}, 10.0});
    follow.Update(1.0, 0.016, nullptr);
    EXPECT_TRUE(CameraIsFinite(follow));
    follow.SetModel({qzvector3d{50.0, 0.0, 20.0}, {}, {}, 10.0});
    follow.Update(1.0, 0.016, nullptr);
    EXPECT_TRUE(CameraIsFinite(follow));
    EXPECT_NEAR(follow.position.x, 30.0, 1e-9); // placed again, 2 sizes behind
}

TEST(qzview, CoincidingCameraAndModelLookStraightUp)
{
    qzview_follow view;
    view.SetModel({qzvector3d{5.0, 5.0, 5.0}, {}, {}, 0.0}); // no speed, no size: no leash length
    view.Update(1.0, 0.016, nullptr);
    // The camera sits exactly on the model, so the line between them has no length to normalise
    // and a fixed direction has to stand in.
    EXPECT_DOUBLE_EQ(view.direction.z, 1.0);
}

TEST(qzview, BaseCameraHasTheCloseViewFlagClear)
{
    qzview_hud view;
    // Set beforehand so that a plain copy of the view's own fields into the built camera would
    // fail the test.
    view.inside = true;
    EXPECT_FALSE(view.BuildCamera().inside);
    EXPECT_TRUE(view.IsCloseView());
}
