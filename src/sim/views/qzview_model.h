#pragma once
#include "sim/views/qzview_follow_fixed.h"

#include <cstdint>

// A view through one of the aircraft's own cameras: index 0 the fixed follow camera, the others cockpit
// cameras, whose eye the view angles, the head offset and the extra offset move. Rebuilt with every aircraft
// by the pilot; render thread only.
class qzview_model : public qzview_follow_fixed
{
public:
    // nearSize: the settings' VR size factor, read once when the aircraft is loaded.
    qzview_model(int32_t index, uint64_t cameraKey, uint64_t cameraTag, double zoomMinimum, double zoomMaximum,
                 double nearSize);

    static qzstring MakeId(int32_t index);          // "view_model_" + two digits
    static qzstring MakeDisplayName(int32_t index); // the fixed follow name, else the cockpit name + two digits

    // closeView: a cockpit camera. Camera point (m) and offset (m, camera frame); velocity (m/s); orientation
    // of the camera frame; reference axes and initial forward in that frame.
    void SetTarget(bool closeView, const qzvector3d& cameraPosition, const qzvector3d& velocity,
                   const qzquaterniond& orientation, const qzvector3d& referenceForward, const qzvector3d& referenceUp,
                   const qzvector3d& initialForward, const qzvector3d& cameraOffset);

    uint64_t GetCameraTag() const override { return m_CameraTag; }

    void Step(double dx, double dy) override;

    void Dolly(double) override {}

    void SetHeadOffset(const qzvector3d& offset) override { m_HeadOffset = offset; }

    void MoveHeadOffset(const qzvector3d& offset) override;

    uint64_t GetCameraKey() const { return m_CameraKey; }

    const qzvector3d& GetHeadOffset() const { return m_HeadOffset; }

private:
    uint64_t m_CameraKey = 0; // which of the aircraft's cameras
    uint64_t m_CameraTag = 0; // the camera definition's second word
    qzvector3d m_HeadOffset;  // units of 0.2 m along forward, left and up, each within −1..1
};
