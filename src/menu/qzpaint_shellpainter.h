#pragma once
#include "menu/qzpaint_style.h"
#include "shell/qzshell_painter.h"

class qzpaint;

// The shell's view of the 2D painter: the load screen and the front end's pointer and fade draw through it, and
// the simulator's dial windows, which sit below the menu library. Each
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
    void SetBaseTransform(float scaleX, float scaleY, float offsetX, float offsetY) override;
    void PushClipRect(float x, float y, float width, float height) override;
    void PushMatrix(const float (&m)[6]) override;
    void FillRingSegment(float x, float y, float radius, float bandWidth, float angle0, float angle1,
                         const qzshell_paintstyle& style) override;
    void FillCircle(float cx, float cy, float radius, const qzshell_paintstyle& style) override;
    void StrokeCircle(float cx, float cy, float radius, float lineWidth, const float (&color)[4]) override;
    void DrawPolyline(const float* points, int32_t count, float lineWidth, const float (&color)[4]) override;
    void FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, const float (&color)[4]) override;
    void DrawLine(float x0, float y0, float x1, float y1, float lineWidth, const float (&color)[4]) override;
    void FillStyledTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                            const qzshell_paintstyle& style) override;
    void FlushBatch() override;
    void UploadTextures(qzrenderer_state* ctx) override;
    void Execute(qzrenderer_state* ctx) override;

    qzpaint& GetPainter() { return m_Painter; }

private:
    // m_Style takes the shell style's texture, colour and placement, and its gradient with the axis in the
    // current coordinates.
    qzpaint_style& Convert(const qzshell_paintstyle& style);
    // m_Style as a plain colour.
    qzpaint_style& Plain(const float (&color)[4]);

    qzpaint& m_Painter;
    qzpaint_style m_Style; // reused by every call, so its texture reference is held only while it is drawn
};
