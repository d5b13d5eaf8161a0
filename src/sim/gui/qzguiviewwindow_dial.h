#pragma once
#include "gui/base/qzguiarea.h"
#include "sim/gui/qzguiviewwindow.h"

#include <functional>

class qzpaint;
class qzscenemodel;
class qzshell_painter;
class qzstring;
struct qzshell_paintstyle;
struct qzvector3d;

// What the compass, the vario and the speedometer share: the simulator's painter (not owned), the dial space
// (dial units from -0.5 to 0.5 around the dial's centre, y up) over the content frame, rotations, their textured
// styles and what they read of the pilot's aircraft. Render thread only.
class qzguiviewwindow_dial : public qzguiviewwindow
{
public:
    // painter: null draws nothing.
    qzguiviewwindow_dial(qzsimplayer* player, qzshell_painter* painter);

    qzshell_painter* GetPainter() const { return m_Painter; }

    // Registers the compass, vario, speed and radar factories, the vario-sound and unit refresh steps and the tone
    // switch's skin.
    static void Install();

    // The view of the simulator's painter the dials draw with, when painter is the simulator's; else null.
    static qzshell_painter* PainterFor(qzpaint* painter);
    // One pixel of the GUI's viewport width in the frame's units.
    static float ViewportUnit();

    // The pilot's aircraft in the scene; null for a slot above 1, without pilot, aircraft, scene or model.
    qzscenemodel* FindSceneAircraft() const;

    // Flying: not held in the hand launcher (held and not yet released).
    static bool IsFlying(const qzscenemodel& aircraft);
    static double HeightAboveGround(const qzscenemodel& aircraft);
    // The wind at the aircraft now, as the scenery's wind interface gives it; zero without one.
    static qzvector3d WindAt(const qzscenemodel& aircraft);
    // Heading: the angle of the body's x axis in the world's x-y plane (radians, from +x, counter-clockwise).
    static double Heading(const qzscenemodel& aircraft);

    // A textured style over the square (-0.5, -0.5, 1, 1), its texture loaded ("menu/x.png" finds the bitmap).
    static void LoadDialTexture(qzshell_paintstyle& style, const char* name);
    // Runs load between the renderer's staging begin and end (straight, without renderer).
    static void WithStaging(const std::function<void()>& load);

protected:
    enum class layout
    {
        kSquare, // the compass and the vario: the content less the title bar's height, centred
        kFull    // the speedometer: the whole content, shifted down by half the title bar
    };

    // Frame, base transform, clip to the dial and the origin at its centre; false (nothing begun) without painter.
    bool BeginDialSpace(layout kind);
    // The same over a dial laid out where the window chose (GUI pixels, y up).
    bool BeginDialSpaceAt(const qzguiarea& dial);
    // Pops what BeginDialSpace pushed, flushes and plays the commands on the GUI's render context.
    void EndDialSpace();
    // Saves the state and turns by angle (radians, counter-clockwise), sine and cosine in float32.
    void PushTurn(float angle);

    // The shadow offset of the dial texts: 4 pixels in dial units.
    float GetShadowOffset() const { return m_ShadowOffset; }

private:
    // The base transform over the rectangle (GUI pixels), the clip and the origin at its centre.
    bool BeginDialSpace(float x, float y, float w, float h);

    qzshell_painter* m_Painter = nullptr; // not owned
    float m_ShadowOffset = 0.0f;
};
