/*
 * Sets up one eye's target record, names it and empties it again; the framebuffer itself is made
 * elsewhere.
 */
#include "system/qzsysvr_eyetarget.h"

qzsysvr_eyetarget::qzsysvr_eyetarget(int32_t eyeId, int32_t targetWidth, int32_t targetHeight)
    : id(eyeId)
    , width(targetWidth)
    , height(targetHeight)
{
    framebuffer.layer_count = 1;
}

const char* qzsysvr_eyetarget::GetName(int32_t eyeId)
{
    switch (eyeId)
    {
    case kLeft:
        return "vr_eye_left";
    case kRight:
        return "vr_eye_right";
    case kLeftFocus:
        return "vr_eye_left_focus";
    case kRightFocus:
        return "vr_eye_right_focus";
    default:
        return "unknown";
    }
}

// Leaves id, width and height alone, so the requested size outlives the framebuffer; layer_count
// returns to the constructor's 1.
void qzsysvr_eyetarget::Release()
{
    framebuffer.Destroy();
    framebuffer.width = 0;
    framebuffer.height = 0;
    framebuffer.aspect = 1.0f;
    framebuffer.layer_count = 1;
    framebuffer.viewport = qzrenderer_rect{};
}
