#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguirange.h"
#include "gui/base/qzguiwindow.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>
#include <functional>

class qzcamera;
class qzrenderer_commandbuffer;
class qzrenderer_framebuffer;
class qzrenderer_state;
class qzsimplayer;
class qzxglshader;

// The base of every info window floating over a pilot's 3-D view: it belongs to one pilot, sizes itself to the
// screen, takes a free one of ten screen position slots, fades its frame out when left alone (its contents stay
// opaque), carries the unit-following value models the windows format their numbers with, and draws its contents
// every frame in DrawContents. Built once with the simulator GUI and owned by the GUI root; render thread only.
class qzguiviewwindow : public qzguiwindow
{
public:
    static constexpr int32_t kSlotCount = 10;
    static constexpr int32_t kResizeTolerance = 16; // pixels of size change that rebuild an off-screen target

    // The nine value models, SI values; their unit kinds make them follow the user's unit system.
    enum value_role : int32_t
    {
        kAirspeed = 0,      // m/s, shown km/h or kn
        kDistance,          // m
        kEngineRpm,         // rad/s, shown RPM
        kFrameRate,         // frames/s
        kModelViewDistance, // m
        kClimbRate,         // m/s, shown m/s or ft/min
        kAltitude,          // m above sea level
        kHeight,            // m above ground
        kHeightChange,      // m, signed
        kValueCount
    };

    explicit qzguiviewwindow(qzsimplayer* player); // player: not owned, may be null (a slot without pilot)
    ~qzguiviewwindow() override;

    // Derived windows keep this name: the root places every view window again when the screen changes size.
    std::string_view GetTypeName() const override { return "qzguiviewwindow"; }

    // Icon size, then the preferred or first free position slot (slot 9 when none is free), then the toolkit's
    // open, which prefers a stored relative rectangle; the frame starts invisible with its fade timers idle.
    void Open() override;
    void Close() override;

    // A window that was never shown keeps "no stored place", so that it takes a free slot when it first opens.
    void UpdateOrigin() override;

    // The render step's off-screen pass; the model view and transmitter windows render into their textures here.
    void RenderOffscreen() override {}

    // The toolkit's layout, then the window kept inside the screen below the menu bar's strip.
    void Update() override;

    // GUI drawing state and matrices, the skin and children, then the contents drawn opaque.
    void Draw() override;

    // What each window shows, in GUI pixels over the content frame; nothing here.
    virtual void DrawContents() {}

    // Whether the root's hit test finds nothing but the root at the slot's five probe points; a slot outside
    // 0..9 is never free.
    bool IsPositionSlotFree(int32_t slot) const;
    // Moves the window's top edge and left edge to the slot; a slot outside 0..9 changes nothing.
    void PlaceAtPositionSlot(int32_t slot);
    // Moves the window inside the screen and below the menu bar's strip; one taller than that room is cut to it,
    // its top edge at the strip.
    void KeepInsideScreen();
    // The screen's height less the menu bar's strip while the bar is shown (faded or not): the room windows have.
    static int32_t GetRoomBelowMenuBar();

    // The window size for a screen: 128 below 0.7 megapixels, 192 below 1.4, else 256.
    static int32_t IconSizeForScreen(int64_t width, int64_t height);
    // The slot's left and top edge measured from the screen's top-left corner, y down, for a window of w × h.
    static void SlotTopLeft(int32_t slot, int32_t screenWidth, int32_t screenHeight, int32_t w, int32_t h,
                            int32_t& left, int32_t& top);

    qzsimplayer* GetPlayer() const { return m_Player; }

    void SetPlayer(qzsimplayer* player) { m_Player = player; }

    // The frame the contents are drawn over.
    qzguiframe* GetContentArea() const { return m_ContentArea; }

    int32_t GetPreferredSlot() const { return m_PreferredSlot; }

    void SetPreferredSlot(int32_t slot) { m_PreferredSlot = slot; }

    qzguirange<double>& GetValueModel(value_role role) { return m_Values[role]; }

    const qzguirange<double>& GetValueModel(value_role role) const { return m_Values[role]; }

protected:
    // Sets the GUI's projection and, unless within 1e-7, its view matrix on the GUI's command context.
    static void RestoreGuiMatrices();
    // One off-screen pass at the content's size: the target, named name, made anew when there is none yet or it is
    // kResizeTolerance pixels or more off on either axis (a window being dragged larger keeps it a while); the
    // command buffer begun; a render pass "model" clearing colour and depth, with the camera's projection, in which
    // draw runs with the pass's context; both ended. False, with nothing drawn, when the target could not be made.
    bool RenderOffscreenPass(qzrenderer_framebuffer& framebuffer, const char* name, qzrenderer_commandbuffer& commands,
                             const qzcamera& camera, const std::function<void(qzrenderer_state* ctx)>& draw) const;
    // The target's colour picture over the content frame through a one-texture shader, quad rebuilt in place;
    // nothing before the target exists or without renderer.
    void DrawOffscreenPicture(qzxglshader& shader, const qzrenderer_framebuffer& framebuffer,
                              qzlist<qzrenderer_vertex2>& quad) const;

private:
    qzsimplayer* m_Player = nullptr;     // not owned
    qzguiframe* m_ContentArea = nullptr; // child of the window's main frame
    int32_t m_PreferredSlot = -1;        // -1: none
    qzguirange<double> m_Values[kValueCount];
};
