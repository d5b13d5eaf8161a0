#pragma once
#include "menu/paint_control.h"

class qzpaint;
struct qzpaint_style;

// A control whose drawing colours are multiplied by a tint, so a screen can fade or recolour it, and which screens
// move through SetPosition. Render thread.
class paint_control_tinted : public paint_control
{
public:
    paint_control_tinted(float x, float y, float width, float height);

    // Moves the lower-left corner; controls with parts placed of their own move those too.
    virtual void SetPosition(float x, float y);

    float m_Tint[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // RGBA

protected:
    // The style's colour becomes color × tint, component by component.
    void SetTintedColor(const float color[4], qzpaint_style& style) const;
    // The style's colour becomes the tint with its alpha times alpha.
    void SetTintAlpha(float alpha, qzpaint_style& style) const;
    // The rectangle's outline, 0.001 wide, in the painter's default style.
    void DrawOutline(qzpaint& painter) const;
};
