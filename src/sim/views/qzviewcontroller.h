#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzcamera.h"

class module_config;
class qzview;

// Holds a pilot's active view, builds the frame's camera from it (with the head pose when head tracking is
// on) and passes stepping input to it. One per pilot; render thread only. The settings are touched only
// through the configuration object, under its mutex.
class qzviewcontroller
{
public:
    explicit qzviewcontroller(module_config* config); // null: nothing is remembered or read

    // Activates the view, then remembers its id as the settings' view name.
    void SetActiveView(qzview* view);
    // The active view's camera; a default camera while there is none.
    qzcamera BuildCamera() const;
    // Passes (dx, dy) to the active view, reversed when the settings ask for inverted view controls.
    void Step(double dx, double dy);

    void SetHeadTracked(bool headTracked) { m_HeadTracked = headTracked; }

    // offset: m along the view's forward, left and up axes; rotation: applied to those axes.
    void SetHeadPose(const qzvector3d& offset, const qzmatrix3d& rotation);

    qzview* GetActiveView() const { return m_ActiveView; }

private:
    module_config* m_Config = nullptr; // not owned
    qzview* m_ActiveView = nullptr;    // not owned; a view of the pilot
    bool m_HeadTracked = false;
    qzvector3d m_HeadOffset; // m
    qzmatrix3d m_HeadRotation;
};
