#pragma once
#include "renderer/qzrenderer_framebuffer.h"

#include <cstdint>

// One eye's render target: which eye, the size the back end asked for and the framebuffer the VR system makes
// for it. Owned by the VR system's eye-target list; render thread.
class qzsysvr_eyetarget
{
public:
    enum : int32_t
    {
        kLeft = 0,
        kRight = 1,
        kLeftFocus = 2,
        kRightFocus = 3,
    };

    qzsysvr_eyetarget(int32_t eyeId, int32_t targetWidth, int32_t targetHeight);

    // The framebuffer's name for an id ("unknown" for ids no eye has).
    static const char* GetName(int32_t eyeId);

    // Destroys the renderer object and resets the record to its empty state.
    void Release();

    int32_t id = kLeft;
    int32_t width = 0;  // pixels
    int32_t height = 0; // pixels
    qzrenderer_framebuffer framebuffer;
};
