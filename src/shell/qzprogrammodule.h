#pragma once
#include "core/strings/qzstring_u8.h"

#include <cstdint>

class qzprogrammodule_registry;
class qzrenderer_framebuffer;
class qzrenderer_state;

// What a module's frame gets: the times, its viewport inside the screen framebuffer and that framebuffer's size
// (it spans the window).
struct qzprogrammodule_frame
{
    double time = 0.0;       // s since start
    double frame_time = 0.0; // s
    int32_t x = 0;           // pixels
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t screen_width = 0; // pixels
    int32_t screen_height = 0;
};

// One full-screen mode of the program: a menu screen or the flight module. Made by the factory registered under
// its name and run by the module manager (qzprogrammodule_registry), which hands it the window's input through
// the operations below and its frame. Every operation does nothing here except OnBack, which goes back to the
// previous screen. Render thread only.
class qzprogrammodule
{
public:
    qzprogrammodule() = default;
    qzprogrammodule(const qzprogrammodule&) = delete;
    qzprogrammodule& operator=(const qzprogrammodule&) = delete;
    virtual ~qzprogrammodule() = default;

    // x and y are fractions of the module's viewport, y up; the pointer size too.
    virtual void OnPointerPress(double /*time*/, int32_t /*pointer*/, int32_t /*button*/, float /*x*/, float /*y*/,
                                float /*pointerSize*/)
    {
    }

    virtual void OnPointerMove(double /*time*/, int32_t /*pointer*/, int32_t /*button*/, float /*x*/, float /*y*/,
                               float /*dx*/, float /*dy*/, float /*pointerSize*/)
    {
    }

    virtual void OnPointerRelease(double /*time*/, int32_t /*pointer*/, int32_t /*button*/, float /*x*/, float /*y*/,
                                  float /*dx*/, float /*dy*/, float /*pointerSize*/)
    {
    }

    virtual void OnPointerExtra1(double /*time*/, int32_t /*pointer*/) {}

    virtual void OnPointerExtra2(double /*time*/, float /*x*/, float /*y*/) {}

    virtual void OnKeyRelease(double /*time*/, int32_t /*key*/, int32_t /*character*/, uint8_t /*ctrl*/,
                              uint8_t /*shift*/, uint8_t /*alt*/)
    {
    }

    virtual void OnKeyPress(double /*time*/, int32_t /*key*/, int32_t /*character*/, uint8_t /*ctrl*/,
                            uint8_t /*shift*/, uint8_t /*alt*/)
    {
    }

    virtual void OnReserved1() {}

    // code: the window's mouse event code; x, y, dx, dy in pixels.
    virtual void OnMouse(double /*time*/, int32_t /*code*/, int32_t /*x*/, int32_t /*y*/, int32_t /*dx*/,
                         int32_t /*dy*/, int32_t /*wheel*/)
    {
    }

    virtual void OnMenuEvent(int32_t /*event*/) {}

    virtual void OnWheel(double /*time*/, float /*x*/, float /*y*/, double /*wheel*/) {}

    virtual void OnReserved2() {}

    virtual void OnBack();

    virtual void OnDeviceChange() {}

    virtual void OnEnter() {}

    virtual void OnReserved3() {}

    virtual void OnEscape() {}

    virtual void OnDown() {}

    virtual void OnUp() {}

    virtual void OnLeft() {}

    virtual void OnRight() {}

    virtual void OnGesture1(double /*value*/, double /*factor*/) {}

    virtual void OnGesture2(double /*value*/, double /*factor*/) {}

    virtual void OnGesture3(double /*value*/, double /*factor*/) {}

    virtual void OnGesture4(double /*value*/, double /*factor*/) {}

    virtual void OnGesture5(double /*value*/, double /*factor*/) {}

    virtual void OnGesture6(double /*value*/, double /*factor*/) {}

    virtual void OnReserved4() {}

    virtual void OnReserved5() {}

    virtual void OnReserved6() {}

    // aspect: the effective height / width the module is drawn at.
    virtual void Activate(float /*aspect*/) {}

    virtual void Frame(const qzprogrammodule_frame& /*frame*/) {}

    virtual void PrepareDraw(qzrenderer_state* /*context*/, double /*time*/) {}

    // Before the screen pass: a module whose whole picture already lies in a target of the screen's size may copy it
    // into screen; true tells the front end to keep that colour (no clear), and DrawScreen then draws none of it.
    virtual bool CopyScreen(qzrenderer_framebuffer& /*screen*/) { return false; }

    virtual void DrawScreen(qzrenderer_state* /*context*/) {}

    virtual void Deactivate() {}

    const qzstring_u8& GetName() const { return m_Name; }

    bool IsDeletedOnLeave() const { return m_DeleteOnLeave != 0; }

    qzprogrammodule_registry* GetRegistry() const { return m_Registry; }

protected:
    int32_t m_DeleteOnLeave = 1; // 0: the registration keeps the module for the next time it is requested

private:
    friend class qzprogrammodule_registry;

    qzstring_u8 m_Name;                             // the registration's name, set when the manager makes it
    qzprogrammodule_registry* m_Registry = nullptr; // the manager that made it
};
