#pragma once
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"

#include <cstdint>

class qzrenderer_state;

// The cumulus field of a view drawn at half the view's resolution before the view's pass, then laid into that pass
// where nothing opaque was drawn. The puffs overlap many layers deep, which a software rasteriser pays for pixel by
// pixel, and they are soft enough that half the resolution hardly shows. The image holds colour premultiplied by
// coverage, so it goes over the view with "one, one minus source alpha". Render thread.
class qzscene_cloudimage
{
public:
    static constexpr double kClearance = 100.0; // m below the cloud layer that camera, models and scenery keep
    static constexpr int32_t kDivisor = 2;      // the image's size: the view's divided by this

    qzscene_cloudimage() = default;
    qzscene_cloudimage(const qzscene_cloudimage&) = delete;
    qzscene_cloudimage& operator=(const qzscene_cloudimage&) = delete;

    // Whether clouds behind everything opaque give the same picture: nothing opaque can then be seen through a
    // cloud. True when the camera and the highest opaque point both stay kClearance below the cumulus altitude
    // (all m); false for a value that is not a number.
    static bool IsBehindEverything(double cloudAltitude, double cameraHeight, double highestObject);

    // Sizes the image for a view of viewWidth x viewHeight pixels (the image has the view's size divided by
    // kDivisor, at least 1 x 1), made again only when that size changes. False (the renderer logs why) when the
    // target cannot be made or there is no current renderer; a size once refused is not tried again until
    // another size is asked for.
    bool Prepare(void* handle, int32_t viewWidth, int32_t viewHeight);
    // Opens the pass "clouds" on the image, cleared to transparent black; false when it cannot be opened. The
    // caller draws the field and ends the pass.
    bool BeginPass(qzrenderer_state* ctx);
    // Draws the image over the whole of the pass the caller has begun (no depth test, the stencil as the caller
    // left it); nothing before a successful Prepare.
    void Compose(qzrenderer_state* ctx);

    const qzrenderer_framebuffer& GetTarget() const { return m_Target; }

    int32_t GetWidth() const { return m_Width; }

    int32_t GetHeight() const { return m_Height; }

private:
    qzrenderer_framebuffer m_Target; // "cloud_image"
    qzrenderer_mesh m_Quad;          // "cloud_image_vb", the full-screen quad
    qzxglshader_screen_texture m_Shader;
    int32_t m_Width = 0; // pixels of the image
    int32_t m_Height = 0;
    int32_t m_RefusedWidth = 0; // the last size the renderer would not make
    int32_t m_RefusedHeight = 0;
};
