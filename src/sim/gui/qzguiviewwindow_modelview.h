#pragma once
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "sim/gui/qzguiviewwindow.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"

#include <cstdint>

class qzpaint;

// The binoculars: the pilot's own aircraft alone, rendered each frame into an off-screen framebuffer of the
// content's size from where the pilot stands, through an orthographic window of ± the aircraft's framing radius
// (so any aircraft fills the window alike), and that picture drawn over the content. One per pilot slot, built by
// the info-window set; the framebuffer and the shader program are held only while the window is open. Render
// thread only.
class qzguiviewwindow_modelview : public qzguiviewwindow
{
public:
    static constexpr double kCameraBack = 10.0;   // m in front of the aircraft on the line of sight
    static constexpr double kDepthRange = 1000.0; // m either side of the camera

    explicit qzguiviewwindow_modelview(qzsimplayer* player);
    ~qzguiviewwindow_modelview() override;

    // The info-window set's factory.
    static qzguiviewwindow* Create(qzsimplayer* player, qzpaint* painter);

    void Open() override;  // then loads the shader's program
    void Close() override; // then ReleaseResources
    // Frees the framebuffer (the next render makes it anew) and the shader's program and texture bindings.
    void ReleaseResources();

    // The aircraft into the framebuffer; nothing without pilot, aircraft, scene model, framing radius or content.
    void RenderOffscreen() override;
    // The framebuffer's picture over the content; nothing before the first render.
    void DrawContents() override;

    const qzrenderer_framebuffer& GetFramebuffer() const { return m_Framebuffer; }

    const qzrenderer_commandbuffer& GetCommandBuffer() const { return m_Commands; }

    const qzcamera& GetCamera() const { return m_Camera; } // of the latest render

    const qzxglshader_simple_tex0& GetShader() const { return m_Shader; }

    // The orthographic camera for an aircraft centre seen from viewer, framing radius r, content w × h pixels.
    static void MakeCamera(qzcamera& camera, const qzvector3d& centre, const qzvector3d& viewer, double r, double w,
                           double h);

private:
    qzxglshader_simple_tex0 m_Shader;
    qzrenderer_commandbuffer m_Commands;
    qzrenderer_framebuffer m_Framebuffer; // no object until the first render and after every release
    qzcamera m_Camera;
    qzlist<qzrenderer_vertex2> m_Quad;
};
