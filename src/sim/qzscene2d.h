#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"

#include <cstdint>
#include <memory>

class qzrenderer_state;

// The 2D composition target "scene_2d": the overlays and menus are drawn into it, and the flight module then puts
// it on the window through its full-screen quad "vb_scene2d" and the screen-texture shader. Render thread.
class qzscene2d
{
public:
    static constexpr uint32_t kQuadStride = 16; // x, y, u, v as floats

    qzscene2d() = default;
    qzscene2d(const qzscene2d&) = delete;
    qzscene2d& operator=(const qzscene2d&) = delete;

    // (Re)creates the framebuffer when it has no object yet or its size differs, then rebuilds the quad (only
    // when the framebuffer exists). Without a current renderer nothing is made.
    void Resize(int32_t width, int32_t height);
    // Begins the pass "2d" on the target, resized first when the size differs, clearing colour (unless keepColour:
    // the target already holds its picture), depth and stencil to clearColor (four floats); returns the pixel
    // projection (0..width, 0..height, 0..2000), also stored in ctx.
    qzmatrix4d BeginPass(qzrenderer_state* ctx, int32_t width, int32_t height, const float clearColor[4],
                         bool keepColour = false);

    // The four quad vertices in triangle-strip order.
    static const float* GetQuadVertices();
    // Creates a strip quad of four {x, y, u, v} float vertices (the layout of "vb_scene2d") in the current
    // renderer; nothing without one.
    static void CreateQuadMesh(const char* meshName, const float (&vertices)[16], qzrenderer_mesh& mesh);

    qzrenderer_framebuffer framebuffer;
    qzrenderer_mesh quad;
    qzxglshader_screen_texture shader;
};

// The composition target at the given size; null when it cannot be allocated.
std::unique_ptr<qzscene2d> qzscene2d_Create(int32_t width, int32_t height);
