#pragma once
#include "core/memory/qzfunction.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "renderer/qzcamera.h"

#include <cstdint>

// Ground height under a point: x, y, z (m) and the from-above flag (clear: the first surface below the point;
// set: the highest surface at x, y) → height (m). The pilot builds it over the scenery's collision and water.
using qzview_groundquery = qzfunction<double(double x, double y, double z, bool fromAbove)>;

// The followed model as the pilot passes it to a view before each update.
struct qzview_modelstate
{
    qzvector3d position;       // m
    qzvector3d velocity;       // m/s
    qzquaterniond orientation; // model to world
    double size = 1.0;         // m
};

// The localised display names of the views.
enum class qzview_text
{
    External,
    Follow,
    FollowNoModel,
    HUD,
    Fixed,
    Free,
    FollowFixed,
    Cockpit,
};

// A camera view of a pilot: turns the followed model's state into the frame's camera. The camera record it
// derives from is the view's own last camera; the operations are the inputs that reach the active view.
// Render thread only.
class qzview : public qzcamera
{
public:
    static constexpr double kZoomMinimum = 0.2679491924311227; // tan 15°
    static constexpr double kZoomMaximum = 1.9209821269711662; // tan 62.5°

    qzview(const qzstring& id, const qzstring& displayName);
    ~qzview() override;

    static const qzstring& GetText(qzview_text text);

    virtual void SetZoom(double halfWidth); // the window at once; views with a zoom field also store it

    virtual qzvector3d GetVelocity() const { return qzvector3d{}; }

    virtual bool IsCloseView() const { return false; }

    virtual uint64_t GetCameraTag() const { return 0; }

    virtual double GetZoom() const { return window_width * 0.5; }

    virtual qzcamera BuildCamera() const;

    virtual qzcamera BuildHeadTrackedCamera() const { return BuildCamera(); }

    virtual void Click(double, double) {} // pointer position over the window width in pixels

    virtual void Drag(double, double) {}

    virtual void Step(double, double) {}

    virtual void Dolly(double) {}

    virtual void SetAngles(double, double) {}

    virtual void SetRoll(double) {}

    virtual void SetHeadOffset(const qzvector3d&) {}

    virtual void MoveHeadOffset(const qzvector3d&) {}

    virtual void SetExtraOffset(const qzvector3d&) {}

    virtual void ZoomInput(double step) { ZoomStep(step); }

    virtual void ZoomStep(double) {}

    virtual bool HandleKey(int32_t, int32_t, int32_t, int32_t) { return false; }

    virtual bool ReservedQuery() const { return false; }

    virtual void Recenter() {}

    virtual void Activate(int32_t) {}

    // aspect: window height over width; dt: frame time (s). The view owns the query for the call.
    virtual void Update(double aspect, double dt, qzview_groundquery ground) = 0;

    const qzstring& GetId() const { return m_Id; }

    const qzstring& GetDisplayName() const { return m_DisplayName; }

protected:
    // A missing query counts as ground at height 0.
    static double QueryGround(const qzview_groundquery& ground, const qzvector3d& point, bool fromAbove);
    // zoom ← zoom × (1 − factor × step) within [low, high].
    static double StepZoom(double zoom, double step, double factor, double low, double high);

    // Width after this frame's smoothing towards twice the zoom.
    double SmoothWidth(double zoom) const { return 0.9 * window_width + 0.2 * zoom; }

    // The update tail of every view: clip distances, window, matrices and pose. A pose or window that is not
    // finite is dropped whole, so the camera keeps its last valid state.
    void FinishUpdateWindow(const qzvector3d& eye, const qzvector3d& forward, const qzvector3d& upward, double width,
                            double height, double centerY, double nearDistance, double farDistance);
    // The common case: window from the zoom and aspect, centre (0, 0).
    void FinishUpdate(const qzvector3d& eye, const qzvector3d& forward, const qzvector3d& upward, double zoom,
                      double aspect, double nearDistance = 0.1, double farDistance = 300000.0);

private:
    qzstring m_Id;          // the name in the settings' view list
    qzstring m_DisplayName; // localised at construction
};
