#pragma once
#include "core/memory/qzfunction.h"
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>

class qzguiitem;
class qzrenderer_font;
class qzrenderer_state;

// The four entry points through which the simulator drives the GUI, and the start and end of the GUI state they
// keep (qzgui_state.h): qzgui_Init once after the renderer exists, qzgui_Update every frame, qzgui_Render while
// the frame is drawn, qzgui_MouseInput for every pointer input, qzgui_Shutdown at the end. Coordinates are GUI
// pixels from the lower-left corner, y up. Render thread only; no lock.

// Pointer input kinds (qzgui_MouseInput's first argument).
constexpr int32_t kGuiMouseMove = 0;
constexpr int32_t kGuiMouseLeftDouble = 1;
constexpr int32_t kGuiMouseLeftUp = 2;
constexpr int32_t kGuiMouseLeftDown = 3;
constexpr int32_t kGuiMouseRightDouble = 4;
constexpr int32_t kGuiMouseRightUp = 5;
constexpr int32_t kGuiMouseRightDown = 6;
constexpr int32_t kGuiMouseMiddleDouble = 7;
constexpr int32_t kGuiMouseMiddleUp = 8;
constexpr int32_t kGuiMouseMiddleDown = 9;
constexpr int32_t kGuiMouseWheel = 10;

// The fonts ("texture/font.tff", "texture/fontbig.tff"); null before qzgui_Init and after qzgui_Shutdown.
extern qzrenderer_font* qzgui_Fonts[2];
// What the drawing primitives need of the frame being drawn: qzgui_Render keeps copies.
extern qzmatrix4d qzgui_ProjectionMatrix;
extern qzmatrix4d qzgui_ViewMatrix;
extern qzrenderer_rect qzgui_Viewport;

// Builds the state: pointer sprites, an empty texture cache, the root screen of 1280 × 1024, the shaders, the
// fonts and the start-up atlases (missing ones are logged), then an update at time 0. A second call starts afresh.
void qzgui_Init();
// Deletes the root with everything it holds, the pointer sprites, the fonts, the cached textures and the shaders;
// the entry points then do nothing until the next qzgui_Init.
void qzgui_Shutdown();
// The root's rectangle; view windows are placed again through the placer hook.
void qzgui_SetScreenRect(int32_t x, int32_t y, int32_t width, int32_t height);
// The frame step at time (s): held-press repeat, the 0.2 s and 1 s hover events, pointer fading, caret, timers.
void qzgui_Update(const double* time);
// Draws root, popups, the drag ghost and the pointer with that projection and view into the context.
void qzgui_Render(qzrenderer_state* ctx, const qzmatrix4d& projection, const qzmatrix4d& view,
                  const qzrenderer_rect& viewport);
// One pointer input: 0 unused, 1 used (also anything outside an open modal window), 2 a drag or resize going on
// outside an open modal window and every item. flags: 0x200 Shift, 0x400 Control.
int32_t qzgui_MouseInput(int32_t kind, int32_t x, int32_t y, int32_t wheel, int32_t flags);
// The pixels at the top of the screen that the root's menu bar keeps (it stays its own while faded); 0 without a
// shown bar. Windows keep their title bars below it.
int32_t qzgui_MenuStripHeight();
// Whether text editing handles the key code (arrows, pages, backspace, insert, delete, home, end, return, space).
bool qzgui_IsEditKey(int32_t key);

// Places one of the root's "qzguiviewwindow" children again after the screen changed size; qzgui_Init installs
// the windows' one (from the window's relative rectangle), qzgui_Shutdown removes it. Without one they stay.
void qzgui_SetViewWindowPlacer(qzfunction<void(qzguiitem* window)> placer);
