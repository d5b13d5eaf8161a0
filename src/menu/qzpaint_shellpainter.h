#pragma once
#include "menu/qzpaint_style.h"
#include "shell/qzshell_painter.h"

class qzpaint;

// The shell's view of the 2D painter: the load screen and the front end's pointer and fade draw through it. Each
// call maps its style onto the painter's own; Execute also starts the painter's buffers over. Render thread.
class qzpaint_shellpainter : public qzshell_painter
{
public:
    explicit qzpaint_shellpainter(qzpaint& painter);

    void Begin(const qzrenderer_rect& viewport, float ratio) override;
    void FillRect(float x, float y, float width, float height, const qzshell_paintstyle& style) override;
    void FillRoundedRect(float x, float y, float width, float height, float radius,
                         const qzshell_paintstyle& style) override;
    void SetGradientAxis(qzshell_paintstyle& style, float startX, float startY, float endX, float endY) override;
    void DrawText(float x, float y, const qzstring& text, float height, int32_t alignment,
                  const float color[4]) override;
    void PushTranslation(float x, float y) override;
    void PushRotation(float degrees) override;
    void PopState() override;
    void FlushBatch() override;
    void UploadTextures(qzrenderer_state* ctx) override;
    void Execute(qzrenderer_state* ctx) override;

    qzpaint& GetPainter() { return m_Painter; }

private:
    // m_Style takes the shell style's texture, colour and placement, and its gradient with the axis in the
    // current coordinates.
    qzpaint_style& Convert(const qzshell_paintstyle& style);

    qzpaint& m_Painter;
    qzpaint_style m_Style; // reused by every call, so its texture reference is held only while it is drawn
};
