/*
 * Test support for dial windows: a painter that records instead of drawing, a wind that is
 * uniform, and a fixture with a scene, two pilots and one aircraft. Show puts a window on the GUI
 * root, At sets the aircraft's height and the time, and whatever is drawn with the painter can
 * then be read back as rows. The painter keeps a stack of turns and a stack of composed
 * transforms, and each row copies the top of both. The fixture works on global state (players,
 * current main object, viewport, simulation time), which TearDown resets for the next test.
 */
#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzguiframe.h"
#include "physics/aero/qzwindinterface.h"
#include "renderer/qzrenderer_records.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "shell/qzshell_painter.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The difference of two angles (radians), brought into -pi to pi.
inline double dial_AngleDifference(double a, double b)
{
    // std::remainder subtracts the nearest whole number of turns, so angles on either side of the
    // wrap compare as close: 3.0 and -3.0 differ by 6.0, which becomes about -0.283.
    return std::remainder(a - b, 2.0 * 3.14159265358979323846);
}

// A painter that keeps every call of the dials as a row: the operation, its numbers, its text and colour, and the
// turn (radians) of the last matrix pushed and not popped.
class dialrecordingpainter : public qzshell_painter
{
public:
    struct call
    {
        std::string op;
        // Holds the numeric parameters in the order of the painter method; text, colour and style
        // are kept out of it.
        std::vector<float> args;
        std::string text;
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float turn = 0.0f;
        // Set by FillRect alone; rows of the other styled shapes leave it false whatever their
        // style holds.
        bool textured = false;
        // The whole transform at the call since the base transform: a point (x, y) goes to
        // (m0 x + m2 y + m4, m1 x + m3 y + m5).
        std::array<float, 6> matrix = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

        std::array<float, 2> Map(float x, float y) const
        {
            return {matrix[0] * x + matrix[2] * y + matrix[4], matrix[1] * x + matrix[3] * y + matrix[5]};
        }
    };

    void Begin(const qzrenderer_rect&, float) override { Add("Begin", {}); }

    void FillRect(float x, float y, float w, float h, const qzshell_paintstyle& style) override
    {
        call& c = Add("FillRect", {x, y, w, h});
        std::copy(style.color, style.color + 4, c.color);
        c.textured = !style.texture.IsEmpty();
    }

    // Leaves no row, so a test cannot find rounded rectangles in calls.
    void FillRoundedRect(float, float, float, float, float, const qzshell_paintstyle&) override {}

    void SetGradientAxis(qzshell_paintstyle&, float, float, float, float) override {}

    void DrawText(float x, float y, const qzstring& text, float height, int32_t alignment,
                  const float color[4]) override
    {
        call& c = Add("DrawText", {x, y, height, float(alignment)});
        for (uint64_t i = 0; i < text.GetLength(); ++i)
        {
            // Each character is cut to one char, so comparing the recorded text is meaningful for
            // plain ASCII.
            c.text.push_back(char(text.GetData()[i]));
        }
        std::copy(color, color + 4, c.color);
    }

    void PushTranslation(float x, float y) override
    {
        Add("PushTranslation", {x, y});
        // A translation does not turn anything, so the current turn is repeated. The entry is
        // still needed because PopState removes one per push.
        turns.push_back(turns.empty() ? 0.0f : turns.back());
        Compose({1.0f, 0.0f, 0.0f, 1.0f, x, y});
    }

    void PushRotation(float) override {}

    void PopState() override
    {
        // Recorded before the stacks shrink, so this row still carries the state that is being
        // left.
        Add("PopState", {});
        if (!turns.empty())
        {
            turns.pop_back();
        }
        // SetBaseTransform may have emptied this stack while pushes were still open, so it can run
        // out before the turns do.
        if (!matrices.empty())
        {
            matrices.pop_back();
        }
    }

    void FlushBatch() override { Add("FlushBatch", {}); }

    void UploadTextures(qzrenderer_state*) override {}

    void Execute(qzrenderer_state*) override { Add("Execute", {}); }

    void SetBaseTransform(float sx, float sy, float ox, float oy) override
    {
        Add("SetBaseTransform", {sx, sy, ox, oy});
        // Later matrices are measured from the new base, which is why the base itself is recorded
        // in the row but not composed into them.
        matrices.clear();
    }

    void PushClipRect(float x, float y, float w, float h) override
    {
        Add("PushClipRect", {x, y, w, h});
        turns.push_back(turns.empty() ? 0.0f : turns.back());
        // Clipping moves no points, so the identity is composed, purely to give the matching
        // PopState an entry to remove.
        Compose({1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    }

    void PushMatrix(const float (&m)[6]) override
    {
        Add("PushMatrix", {m[0], m[1], m[2], m[3], m[4], m[5]});
        // The direction of the matrix's transformed x axis: (0, 1, -1, 0, 0, 0) gives pi/2. It
        // replaces the outer turn instead of adding to it; the full nesting is in the row's
        // matrix.
        turns.push_back(std::atan2(m[1], m[0]));
        Compose({m[0], m[1], m[2], m[3], m[4], m[5]});
    }

    void FillRingSegment(float x, float y, float r, float band, float a0, float a1,
                         const qzshell_paintstyle& style) override
    {
        call& c = Add("FillRingSegment", {x, y, r, band, a0, a1});
        std::copy(style.color, style.color + 4, c.color);
    }

    void FillCircle(float x, float y, float r, const qzshell_paintstyle& style) override
    {
        call& c = Add("FillCircle", {x, y, r});
        std::copy(style.color, style.color + 4, c.color);
    }

    void StrokeCircle(float x, float y, float r, float width, const float (&color)[4]) override
    {
        call& c = Add("StrokeCircle", {x, y, r, width});
        std::copy(color, color + 4, c.color);
    }

    void DrawPolyline(const float* points, int32_t count, float width, const float (&color)[4]) override
    {
        // Two floats per point, then the width as the last element: three points give seven
        // numbers, with the width at index 6.
        std::vector<float> args(points, points + 2 * count);
        args.push_back(width);
        call& c = Add("DrawPolyline", args);
        std::copy(color, color + 4, c.color);
    }

    void FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, const float (&color)[4]) override
    {
        call& c = Add("FillTriangle", {x0, y0, x1, y1, x2, y2});
        std::copy(color, color + 4, c.color);
    }

    void DrawLine(float x0, float y0, float x1, float y1, float width, const float (&color)[4]) override
    {
        call& c = Add("DrawLine", {x0, y0, x1, y1, width});
        std::copy(color, color + 4, c.color);
    }

    void FillStyledTriangle(float x0, float y0, float x1, float y1, float x2, float y2,
                            const qzshell_paintstyle& style) override
    {
        call& c = Add("FillStyledTriangle", {x0, y0, x1, y1, x2, y2});
        std::copy(style.color, style.color + 4, c.color);
    }

    // The calls of one operation, in order.
    std::vector<call> Of(const std::string& op) const
    {
        std::vector<call> found;
        for (const call& c : calls)
        {
            if (c.op == op)
            {
                found.push_back(c);
            }
        }
        return found;
    }

    // Grows over all draws, since nothing here empties it; clear it between draws to look at one
    // alone.
    std::vector<call> calls;
    std::vector<float> turns;
    std::vector<std::array<float, 6>> matrices; // the whole transform after each push not popped

private:
    // Pushes the current transform times m, so m acts on a point first and the outer transforms
    // after it. With a translation by (10, 20) on the stack, pushing (0, 1, -1, 0, 5, 0) gives (0,
    // 1, -1, 0, 15, 20), and Map(1, 0) returns (15, 21).
    void Compose(const std::array<float, 6>& m)
    {
        const std::array<float, 6> a =
            matrices.empty() ? std::array<float, 6>{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f} : matrices.back();
        matrices.push_back({a[0] * m[0] + a[2] * m[1], a[1] * m[0] + a[3] * m[1], a[0] * m[2] + a[2] * m[3],
                            a[1] * m[2] + a[3] * m[3], a[0] * m[4] + a[2] * m[5] + a[4],
                            a[1] * m[4] + a[3] * m[5] + a[5]});
    }

    // Appends a row stamped with the state before the caller changes it, so a push's own row does
    // not include that push. The reference points into the vector and lasts only until the next
    // Add; callers fill in colour and text at once.
    call& Add(const char* op, std::vector<float> args)
    {
        call c;
        c.op = op;
        c.args = std::move(args);
        c.turn = turns.empty() ? 0.0f : turns.back();
        if (!matrices.empty())
        {
            c.matrix = matrices.back();
        }
        calls.push_back(std::move(c));
        return calls.back();
    }
};

// A wind that is the same everywhere.
class dialsteadywind : public qzwindinterface
{
public:
    // Ignores place and time; a test changes the wind by assigning the field.
    void GetWind(qzvector3d& out, double, const qzvector3d&, uint32_t, int32_t, double) override { out = wind; }

    qzvector3d wind{0.0, 0.0, 0.0};
};

// Pilot 1 with an aircraft (framing radius 1) at the origin in the main object's scene, no scenery, and the GUI
// root; the window under test is made by the derived fixture.
class dialfixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gui = std::make_unique<qztest_gui>();
        main = std::make_unique<qzsim_main>(800, 600);
        qzsim_main::SetCurrent(main.get());
        main->scene = &scene;
        aircraft = new qzscenemodel(&scene, qzstring_u8("aircraft"));
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->radius = 1.0;
        pilots[0].SetAircraftId(aircraft->id);
        qzsim::SetPlayer(0, &pilots[0]);
        qzsim::SetPlayer(1, &pilots[1]);
        qzsim_frame::Get().simulation_time = 0.0;
        saved_viewport = qzgui_Viewport;
        qzgui_Viewport.width = 1280;
        qzgui_Viewport.height = 1024;
    }

    void TearDown() override
    {
        qzgui_Viewport = saved_viewport;
        qzwindinterface::SetCurrent(nullptr);
        // The windows go while the pilots, the scene and the main object still exist. Leaving this
        // to the destructors would destroy the scene first, as it is declared after gui and main.
        gui.reset();
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        while (!scene.models.IsEmpty())
        {
            // Taken from the end until the list is empty, so models added by a test are removed as
            // well as the aircraft.
            scene.RemoveSceneModel(scene.models[scene.models.count - 1]);
        }
        // The scene is a member of the fixture, so the main object lets go of it before it is
        // destroyed.
        main->scene = nullptr;
        qzsim_main::SetCurrent(nullptr);
        main.reset();
        qzsim_frame::Get().simulation_time = 0.0;
    }

    // Adds the window to the root and opens it with a 256-pixel content frame.
    template <typename Window> Window* Show(Window* window)
    {
        qztest_gui::Root().AddFreeChild(window, 1, {});
        window->Open();
        qzguiframe* content = window->GetContentArea();
        // The minimum is lowered before the size is set, so it does not stand in the way of 256
        // pixels.
        content->SetMinSize(0, 0);
        content->SetSize(256, 256);
        // Brings the absolute rectangle up to date with the new size before anything is drawn.
        content->UpdateAbsoluteRect();
        return window;
    }

    // Places the aircraft at a height above the ground (none loaded: z counts) and a time.
    void At(double z, double time)
    {
        aircraft->state.position = {0.0, 0.0, z};
        qzsim_frame::Get().simulation_time = time;
    }

    std::unique_ptr<qztest_gui> gui;
    std::unique_ptr<qzsim_main> main;
    qzscene scene{nullptr};
    qzscenemodel* aircraft = nullptr;
    qzsimplayer pilots[2] = {qzsimplayer(0, nullptr), qzsimplayer(1, nullptr)};
    dialrecordingpainter painter;
    qzrenderer_rect saved_viewport;
};
