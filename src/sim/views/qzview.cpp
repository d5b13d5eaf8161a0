/*
 * Holds what the pilot's views share: display names, zoom arithmetic, the ground query and the
 * step that ends an update. A derived view works out an eye, a look direction and a zoom, then
 * passes them to FinishUpdate, which smooths the window width and goes on to FinishUpdateWindow.
 * The camera base is both the result and the starting point of the next frame's smoothing.
 */
#include "sim/views/qzview.h"

#include "core/strings/qzlocalizedtext.h"
#include "sim/views/qzview_math.h"

#include <cmath>

namespace
{
QZ_LOCALIZED_TEXT(s_TextViewExternal, "ve5_player", "TextViewExternal", "External view");
QZ_LOCALIZED_TEXT(s_TextViewFollow, "ve5_player", "TextViewFollow", "Follow view");
QZ_LOCALIZED_TEXT(s_TextViewFollowNoModel, "ve5_player", "TextViewFollowNoModel", "Fixed follow view / no model");
QZ_LOCALIZED_TEXT(s_TextViewHUD, "ve5_player", "TextViewHUD", "Head Up Display");
QZ_LOCALIZED_TEXT(s_TextViewFixed, "ve5_player", "TextViewFixed", "Fixed view");
QZ_LOCALIZED_TEXT(s_TextViewFree, "ve5_player", "TextViewFree", "Free view");
QZ_LOCALIZED_TEXT(s_TextViewFollowFixed, "ve5_player", "TextViewFollowFixed", "Fixed follow view");
QZ_LOCALIZED_TEXT(s_TextViewCockpit, "ve5_player", "TextViewCockpit", "Cockpit view ");
} // namespace

using namespace qzview_math;

qzview::qzview(const qzstring& id, const qzstring& displayName)
    : m_Id(id)
    , m_DisplayName(displayName)
{
}

qzview::~qzview() = default;

const qzstring& qzview::GetText(qzview_text text)
{
    switch (text)
    {
    case qzview_text::External:
        return s_TextViewExternal.GetText();
    case qzview_text::Follow:
        return s_TextViewFollow.GetText();
    case qzview_text::FollowNoModel:
        return s_TextViewFollowNoModel.GetText();
    case qzview_text::HUD:
        return s_TextViewHUD.GetText();
    case qzview_text::Fixed:
        return s_TextViewFixed.GetText();
    case qzview_text::Free:
        return s_TextViewFree.GetText();
    case qzview_text::FollowFixed:
        return s_TextViewFollowFixed.GetText();
    case qzview_text::Cockpit:
        // Leaves the switch so that the final return serves the cockpit and also a value outside
        // the enumeration.
        break;
    }
    return s_TextViewCockpit.GetText();
}

void qzview::SetZoom(double halfWidth)
{
    SetHalfWidth(halfWidth);
}

qzcamera qzview::BuildCamera() const
{
    // Copies only the camera part of the view, so clearing the flag does not alter the view
    // itself.
    qzcamera camera(*this);
    camera.inside = false;
    return camera;
}

double qzview::QueryGround(const qzview_groundquery& ground, const qzvector3d& point, bool fromAbove)
{
    if (!ground)
    {
        return 0.0;
    }
    return ground(point.x, point.y, point.z, fromAbove);
}

double qzview::StepZoom(double zoom, double step, double factor, double low, double high)
{
    // A positive step narrows the view: zoom 1.0 with step 0.1 and factor 2 gives 0.8. The change
    // is proportional to the zoom, and the clamp also catches a step large enough to turn the
    // product negative.
    return Clamp(zoom * (1.0 - factor * step), low, high);
}

void qzview::FinishUpdateWindow(const qzvector3d& eye, const qzvector3d& forward, const qzvector3d& upward,
                                double width, double height, double centerY, double nearDistance, double farDistance)
{
    // The test comes before the first assignment, so a bad frame cannot leave a half-changed
    // camera or put a NaN into the width that the next smoothing starts from.
    if (!IsFinite(eye) || !IsFinite(forward) || !IsFinite(upward) || !std::isfinite(width) || !std::isfinite(height) ||
        !std::isfinite(centerY))
    {
        return;
    }
    // Distances and window must be set before SetPose, which builds the matrices from them.
    near_distance = nearDistance;
    far_distance = farDistance;
    window_center_x = 0.0;
    window_center_y = centerY;
    auxiliary = false;
    window_width = width;
    window_height = height;
    SetPose(eye, forward, upward); // updates the matrices
}

void qzview::FinishUpdate(const qzvector3d& eye, const qzvector3d& forward, const qzvector3d& upward, double zoom,
                          double aspect, double nearDistance, double farDistance)
{
    // Smoothing goes by frame, not by time: from width 2.0 with zoom 0.5 it yields 1.9, then 1.81,
    // closing in on 1.0. The height is taken from the smoothed width, so the aspect holds
    // throughout.
    const double width = SmoothWidth(zoom);
    FinishUpdateWindow(eye, forward, upward, width, width * aspect, 0.0, nearDistance, farDistance);
}
