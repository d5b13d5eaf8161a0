#pragma once
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzstring;
class qzrenderer_state;
struct qzrenderer_rect;

// How a painter fill looks: a texture placed at an origin with a scale (painter units), a colour, and optionally a
// colour gradient along an axis the painter sets.
struct qzshell_paintstyle
{
    qztexture_ref texture;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool gradient = false;
    float gradient_start[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // colour at the axis's start
    float gradient_end[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float gradient_axis[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // start x, y, end x, y
    float texture_origin[2] = {0.0f, 0.0f};
    float texture_scale[2] = {1.0f, 1.0f};
};

// What the shell needs of the 2D painter, which lives in the menu library above it: a frame in units of width 1
// and height = the screen's ratio, fills and text into a batch, a transform stack, and the recorded commands played
// into a pass. The program wires the real painter in. Render thread.
class qzshell_painter
{
public:
    static constexpr int32_t kAlignLeftMiddle = 16;

    virtual ~qzshell_painter() = default;

    virtual void Begin(const qzrenderer_rect& viewport, float ratio) = 0;
    virtual void FillRect(float x, float y, float width, float height, const qzshell_paintstyle& style) = 0;
    virtual void FillRoundedRect(float x, float y, float width, float height, float radius,
                                 const qzshell_paintstyle& style) = 0;
    virtual void SetGradientAxis(qzshell_paintstyle& style, float startX, float startY, float endX, float endY) = 0;
    virtual void DrawText(float x, float y, const qzstring& text, float height, int32_t alignment,
                          const float color[4]) = 0;
    // Saves the state and multiplies the current transform by a translation or a rotation (degrees).
    virtual void PushTranslation(float x, float y) = 0;
    virtual void PushRotation(float degrees) = 0;
    virtual void PopState() = 0;

    // The instruments' shapes. The shell draws none of them, so a painter may leave them doing nothing.
    // The transform starts over at the frame's units scaled by (scaleX, scaleY) and moved by (offsetX, offsetY);
    // the state stack is emptied.
    virtual void SetBaseTransform(float /*scaleX*/, float /*scaleY*/, float /*offsetX*/, float /*offsetY*/) {}

    // Saves the state and narrows the clip region to the rectangle (current coordinates).
    virtual void PushClipRect(float /*x*/, float /*y*/, float /*width*/, float /*height*/) {}

    // Saves the state and multiplies the transform by the matrix with rows (m0, m1, 0), (m2, m3, 0), (m4, m5, 1):
    // a point (x, y) goes to (m0 x + m2 y + m4, m1 x + m3 y + m5).
    virtual void PushMatrix(const float (&/*m*/)[6]) {}

    // The band between radius - bandWidth / 2 and radius + bandWidth / 2 about (x, y), from angle0 to angle1
    // (radians, counter-clockwise from +x).
    virtual void FillRingSegment(float /*x*/, float /*y*/, float /*radius*/, float /*bandWidth*/, float /*angle0*/,
                                 float /*angle1*/, const qzshell_paintstyle& /*style*/)
    {
    }

    virtual void FillCircle(float /*cx*/, float /*cy*/, float /*radius*/, const qzshell_paintstyle& /*style*/) {}

    virtual void StrokeCircle(float /*cx*/, float /*cy*/, float /*radius*/, float /*lineWidth*/,
                              const float (&/*color*/)[4])
    {
    }

    // A closed outline through count x, y pairs.
    virtual void DrawPolyline(const float* /*points*/, int32_t /*count*/, float /*lineWidth*/,
                              const float (&/*color*/)[4])
    {
    }

    // Corners counter-clockwise.
    virtual void FillTriangle(float /*x0*/, float /*y0*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/,
                              const float (&/*color*/)[4])
    {
    }

    // A straight line from (x0, y0) to (x1, y1).
    virtual void DrawLine(float /*x0*/, float /*y0*/, float /*x1*/, float /*y1*/, float /*lineWidth*/,
                          const float (&/*color*/)[4])
    {
    }

    // A triangle filled in a style, its gradient axis in current coordinates; corners counter-clockwise.
    virtual void FillStyledTriangle(float /*x0*/, float /*y0*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/,
                                    const qzshell_paintstyle& /*style*/)
    {
    }

    virtual void FlushBatch() = 0;
    virtual void UploadTextures(qzrenderer_state* ctx) = 0;
    // Plays the recorded commands into the open pass and clears them.
    virtual void Execute(qzrenderer_state* ctx) = 0;
};
