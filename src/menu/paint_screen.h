#pragma once
#include "menu/paint_control_tree.h"
#include "shell/qzpointer_tracker.h"
#include "shell/qzprogrammodule.h"

#include <cstdint>

class qzpaint;

// A program module that hosts menu controls: the shell's pointer, wheel and key input goes to its gesture tracker
// and control tree, and the tracker's gestures are routed to the controls' event slots. Pointer positions arrive
// as fractions of the viewport, y up; y and its movement are scaled by the screen's height H so that they are
// menu units (x 0 to 1 across, y 0 to H up). Made by a module factory, deleted when left; render thread.
class paint_screen : public qzprogrammodule
{
public:
    // height: H, the screen's height over its width (1 when not positive); painter: the one the tree draws with
    // (null draws nothing).
    paint_screen(float height, qzpaint* painter);

    // Pointers 0 to 7; any other is ignored.
    void OnPointerPress(double time, int32_t pointer, int32_t button, float x, float y, float pointerSize) override;
    void OnPointerMove(double time, int32_t pointer, int32_t button, float x, float y, float dx, float dy,
                       float pointerSize) override;
    void OnPointerRelease(double time, int32_t pointer, int32_t button, float x, float y, float dx, float dy,
                          float pointerSize) override;
    // The focused control's Key with (key, character).
    void OnKeyPress(double time, int32_t key, int32_t character, uint8_t ctrl, uint8_t shift, uint8_t alt) override;
    // A Scroll record at the point, its movement the wheel's step both ways.
    void OnWheel(double time, float x, float y, double wheel) override;
    // Return: the focused control's Activate.
    void OnEnter() override;
    // Escape: the focus's own Escape (paint_control_tree::Cancel), else back to the previous screen.
    void OnEscape() override;
    // The arrows move the focus while it is enabled: up and right +1, down and left -1.
    void OnUp() override;
    void OnDown() override;
    void OnLeft() override;
    void OnRight() override;

    paint_control_tree& GetTree() { return m_Tree; }

    qzpointer_tracker& GetTracker() { return m_Tracker; }

    float GetScreenHeight() const { return m_ScreenHeight; }

private:
    // The tracker's gestures to the tree's routers.
    void WireGestures();
    // Whether the arrows may move the focus.
    bool HasEnabledFocus() const;

    float m_ScreenHeight = 1.0f; // H
    qzpointer_tracker m_Tracker;
    paint_control_tree m_Tree;
};
