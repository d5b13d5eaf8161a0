/*
 * Runs the GUI from start-up to shutdown and turns mouse input, clock ticks and frames into
 * numbered events for its items. qzgui_Init builds the skins, root screen, shaders, fonts and
 * atlases; qzgui_Shutdown takes the GUI down and resets the shared state. In between,
 * qzgui_MouseInput finds the item under the pointer and sends its events, qzgui_Update fires what
 * depends on time, and qzgui_Render draws the tree. These three meet in the global hover, pressed,
 * dragged, resize and focus pointers, and each opens a dispatch scope, so an item deleted by a
 * handler stays valid until the dispatch ends.
 */
#include "gui/base/qzgui_root.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_draw.h"
#include "gui/base/qzgui_regiontable.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguidispatchscope.h"
#include "gui/base/qzguiscreen.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/base/qzguiwindow.h"
#include "gui/widgets/qzguiscrollbarx.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "xgl/shaders/gui/qzxglshader_gui.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/textures/qzrenderer_font.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

qzrenderer_font* qzgui_Fonts[2] = {nullptr, nullptr};
// This matrix and the next two values are copies of what the latest qzgui_Render call was given.
qzmatrix4d qzgui_ProjectionMatrix;
qzmatrix4d qzgui_ViewMatrix;
qzrenderer_rect qzgui_Viewport;

namespace
{
constexpr double kRepeatDelay = 0.4;             // s after the press; the first repeat needs another 0.05 s
constexpr double kRepeatInterval = 0.05;         // s
constexpr double kHoverDelay = 0.2;              // s
constexpr double kLongHoverDelay = 1.0;          // s
constexpr double kFadeStart = 2.0;               // s after the latest input
constexpr double kFadeEnd = 3.0;                 // s
constexpr double kCaretDelay = 0.6;              // s
constexpr double kCaretRate = 5.235987755982989; // 5π/3: one blink every 1.2 s
constexpr int32_t kShift = 0x200;
constexpr int32_t kControl = 0x400;

// Empty when no placer is set; qzgui_SetScreenRect then leaves the view windows where they are.
qzfunction<void(qzguiitem*)> g_ViewWindowPlacer;
// A pointer input came since the latest update: its time is the GUI clock of the update before it.
bool g_InputSinceUpdate = false;

qzguiitem* AsItem(qzguiobject* object)
{
    return dynamic_cast<qzguiitem*>(object);
}

void Send(qzguiobject* object, int event)
{
    if (object != nullptr)
    {
        object->SendEvent(event, nullptr);
    }
}

// The event each input kind sends the hover item; 0 (nothing a handler takes) beyond the table.
int KindEvent(int32_t kind)
{
    static constexpr int kEvents[] = {2, 6, 4, 3, 8, 9, 10, 12, 13, 14, 15};
    return kind >= 0 && kind < 11 ? kEvents[kind] : 0;
}

// A difference or sum of two 32-bit coordinates can leave the 32-bit range, so callers form it in
// 64 bits and clamp it here: 2000000000 − (−2000000000) becomes 2147483647.
int32_t Saturate(int64_t value)
{
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < kLow ? kLow : (value > kHigh ? kHigh : value));
}

// In squared pixels, so the limits in HeldPressInput are squares too: 16 stands for 4 pixels, 9
// for 3.
int64_t DragDistanceSquared()
{
    const int64_t dx = qzgui_DragOffsetX;
    const int64_t dy = qzgui_DragOffsetY;
    return dx * dx + dy * dy;
}

// An object that is null or not an item leaves the pointer shape as it was.
void SetShapeOf(qzguiobject* object)
{
    if (const qzguiitem* item = AsItem(object))
    {
        qzgui_PointerShape = item->GetPointerShape();
    }
}

// The slots are nulled so that this can run again, as it does at the start of each qzgui_Init and
// at shutdown.
void DeleteFonts()
{
    for (qzrenderer_font*& font : qzgui_Fonts)
    {
        delete font;
        font = nullptr;
    }
}

void DeleteShaders()
{
    delete qzgui_LineShader;
    qzgui_LineShader = nullptr;
    // Only borrowed from the global that DestroyGlobal ends, so it is cleared and not deleted; the
    // line shader is owned here.
    qzgui_SkinShader = nullptr;
    qzxglshader_gui::DestroyGlobal();
}

// Lets go of every press, drag and resize and empties the window lists. Hover falls back to
// qzgui_Root, so callers set that first.
void ResetPointerItems()
{
    qzgui_Hover = qzgui_Root;
    qzgui_PreviousHover = qzgui_Root;
    qzgui_Pressed = nullptr;
    qzgui_ResizeTarget = nullptr;
    qzgui_Dragged = nullptr;
    qzgui_Popups.Clear();
    qzgui_ModalWindows.Clear();
    qzgui_ExclusiveWindows.Clear();
}

// Border test and the button event of a plain hover (the second half of a hover input).
void SendHoverInput(int32_t kind)
{
    qzguiitem* hover = AsItem(qzgui_Hover);
    if (hover != nullptr && hover->FindResizeTarget())
    {
        hover = AsItem(qzgui_Hover); // the test climbs to the item that owns the border
        if (kind == kGuiMouseLeftDown && hover != nullptr)
        {
            qzgui_ResizeTarget = hover;
            // PressAndHover has just made this item the pressed one. If that stayed, the release
            // that ends the resize would reach HeldPressInput and could click the item.
            qzgui_Pressed = nullptr;
            hover->StoreDragStart();
        }
        qzgui_PointerState = qzgui_ResizeTarget != nullptr && qzgui_ResizeTarget == qzgui_Hover ? 3 : 0;
        // A non-zero product means a corner: directions of equal sign take shape 3, opposite signs
        // (1 and −1) shape 4. A product of 0 leaves a single edge, shape 1 for x and 2 for y.
        const int32_t product = qzgui_ResizeDirX * qzgui_ResizeDirY;
        if (product > 0)
        {
            qzgui_PointerShape = 3;
        }
        else if (product < 0)
        {
            qzgui_PointerShape = 4;
        }
        else if (qzgui_ResizeDirX != 0)
        {
            qzgui_PointerShape = 1;
        }
        else if (qzgui_ResizeDirY != 0)
        {
            qzgui_PointerShape = 2;
        }
        // On a border the item does not get the button event of this input.
        return;
    }
    Send(qzgui_Hover, KindEvent(kind));
}

// The first half of a hover input. It runs before the border test, which may withdraw the press
// recorded here.
void PressAndHover(int32_t kind, int32_t x, int32_t y)
{
    SetShapeOf(qzgui_Hover);
    qzgui_PointerState = 0;
    if (kind == kGuiMouseLeftDown)
    {
        qzgui_PressX = x;
        qzgui_PressY = y;
        qzgui_Pressed = qzgui_Hover;
        qzgui_NextRepeatTime = qzgui_Time + kRepeatDelay;
        qzgui_PointerState = 3;
    }
    else if (kind == kGuiMouseRightDown)
    {
        qzgui_RightPressed = qzgui_Hover;
    }
    else if (kind == kGuiMouseRightUp && qzgui_RightPressed != nullptr && qzgui_RightPressed == qzgui_Hover)
    {
        qzgui_RightPressed = nullptr;
        Send(qzgui_Hover, 7);
    }
}

// The left button is held on an item: enter and leave, the drag start, and the release with its click.
void HeldPressInput(int32_t kind)
{
    qzguiitem* pressed = AsItem(qzgui_Pressed);
    qzgui_PointerState = 3;
    SetShapeOf(pressed);
    if (qzgui_Pressed == qzgui_Hover)
    {
        if (qzgui_Hover != qzgui_PreviousHover)
        {
            // The pointer has come back onto the pressed item, so it is entered again.
            Send(qzgui_Hover, 17);
        }
        Send(qzgui_Hover, 16);
    }
    else
    {
        // Sent for each input while the pointer is off the pressed item, not just once on leaving.
        Send(qzgui_Pressed, 18);
    }
    if (pressed == nullptr || qzgui_Pressed != pressed)
    {
        return; // a handler let go of the press
    }
    const int32_t mode = pressed->GetDragMode();
    const int64_t distance = DragDistanceSquared();
    if (kind == kGuiMouseMove)
    {
        // Modes 2 and 4 to 6 drag on the first move. Modes 1 and 3 need more than 4 pixels: an
        // offset of (4, 0) gives 16 and waits, (4, 1) gives 17 and starts.
        const bool atOnce = mode == 2 || (mode >= 4 && mode <= 6);
        if (atOnce || ((mode == 1 || mode == 3) && distance > 16))
        {
            qzgui_Dragged = pressed;
            pressed->StoreDragStart();
            Send(pressed, 22);
            // Sent through the global because the handler of 22 may already have ended the drag;
            // Send ignores null.
            Send(qzgui_Dragged, 23);
        }
    }
    else if (kind == kGuiMouseLeftUp)
    {
        Send(pressed, 4);
        // A click needs the release on the same item and, for items that can drag, less than 3
        // pixels of travel: (2, 2) gives 8 and clicks, (3, 0) gives 9 and does not.
        if (qzgui_Hover == pressed && (mode == 0 || distance < 9))
        {
            Send(qzgui_Hover, 5);
        }
        qzgui_Pressed = nullptr;
    }
}

// Steps 1-4 of an input outside every popup while a modal window is open; true when the input ends there.
bool ConfineToModal(int32_t kind, int32_t x, int32_t y, int32_t& result)
{
    qzguiitem* modal = qzgui_ModalWindows[0];
    // HitTest answers with the root when the point misses, so the root stands for "nothing hit"
    // here and in qzgui_MouseInput.
    qzgui_Hover = modal->HitTest(x, y);
    // A drag or resize already under way goes on even when the pointer leaves the modal window.
    if (qzgui_Hover != qzgui_Root || qzgui_Dragged != nullptr || qzgui_ResizeTarget != nullptr)
    {
        return false;
    }
    qzgui_PointerShape = 0;
    qzgui_PointerState = 0;
    if (kind == kGuiMouseLeftDown || kind == kGuiMouseRightDown || kind == kGuiMouseMiddleDown)
    {
        // Six toggles in all, the first now: the window ends with the look it had.
        modal->OnBlink();
        modal->AddTimer(1, 0.1, 63, 0.0, 5);
    }
    // The input counts as taken, so nothing behind the modal window reacts to it.
    result = 1;
    return true;
}
} // namespace

// Gives 0 when there is no root frame, no menu bar or a hidden one.
int32_t qzgui_MenuStripHeight()
{
    const auto* root = dynamic_cast<const qzguiframe*>(qzgui_Root);
    const qzguiitem* bar = root != nullptr ? root->GetMenuBar() : nullptr;
    return bar != nullptr && bar->IsShown() ? bar->GetHeight() : 0;
}

// Replaces the earlier placer; an empty function removes it, as qzgui_Shutdown does.
void qzgui_SetViewWindowPlacer(qzfunction<void(qzguiitem* window)> placer)
{
    g_ViewWindowPlacer = std::move(placer);
}

void qzgui_Init()
{
    qzguiscrollbars_Install();
    qzguiwindow_Install();
    // Built before the atlases load below, so that every skin is resolved by them.
    qzguiskin_GetAll();
    const qzlist<qzstring>& pointerNames = qzguiskin_PointerNames();
    delete qzgui_PointerMatrix;
    qzgui_PointerMatrix = new qzguitexturematrix(pointerNames.data, pointerNames.count, nullptr);
    qzgui_ReleaseTextureCache();

    // A start-up that follows one without shutdown begins with a fresh root all the same, destroyed at once so
    // that its destructor cannot clear the new one later.
    if (qzgui_Root != nullptr)
    {
        qzguiitem* previous = qzgui_Root;
        qzgui::Destroy(previous);
    }
    auto* screen = new qzguiscreen();
    qzgui_Root = screen;
    qzgui_Focus = screen;
    qzgui_KeyTarget = nullptr;
    // Works on qzgui_Root, so the new screen has to be in place before this call.
    qzgui_SetScreenRect(0, 0, 1280, 1024);
    ResetPointerItems();

    DeleteShaders();
    qzxglshader_gui::CreateGlobal();
    qzgui_SkinShader = qzxglshader_gui::GetGlobal();
    qzgui_LineShader = new qzxglshader_simple_vcolor();
    // Without a renderer the shader objects still exist, but they are not loaded here.
    if (qzrenderer::GetCurrent() != nullptr)
    {
        qzgui_SkinShader->Load();
        qzgui_LineShader->Load();
    }

    DeleteFonts();
    qzgui_Fonts[0] = new qzrenderer_font();
    qzgui_Fonts[1] = new qzrenderer_font();
    qzgui_Fonts[0]->Load(qzstring_path("texture/font.tff"), 0);
    qzgui_Fonts[1]->Load(qzstring_path("texture/fontbig.tff"), 0);

    uint64_t regionCount = 0;
    const qzguitextureinfo* regions = qzgui_GetStartupRegions(regionCount);
    qzgui_LoadRegionTable(regions, regionCount);
    qzgui_LoadComplexTexture(qzstring("menu/frames.png"), 0);
    qzgui_LoadComplexTexture(qzstring("menu/buttons.png"), 0);
    qzgui_LoadComplexTexture(qzstring("menu/icons.png"), 0);
    qzgui_LoadComplexTexture(qzstring("menu/mousepointers.png"), 0);

    const double start = 0.0;
    // One update at time 0 sets the GUI clock and ticks the new root's timers once.
    qzgui_Update(&start);
}

void qzgui_Shutdown()
{
    // Both hooks are emptied first, so neither can be called while the tree is destroyed.
    qzguiframe_SetScrollBarMaker({});
    qzgui_SetViewWindowPlacer({});
    if (qzgui_Root != nullptr)
    {
        qzguiitem* root = qzgui_Root;
        qzgui::Destroy(root); // whatever dispatch runs: the GUI ends here
    }
    // Cleared only after the tree is gone, so destructors still find the globals set.
    // ResetPointerItems below then takes its hover from this null root.
    qzgui_Root = nullptr;
    qzgui_Focus = nullptr;
    qzgui_KeyTarget = nullptr;
    ResetPointerItems();
    qzgui_Hover = nullptr;
    qzgui_PreviousHover = nullptr;
    qzgui_RightPressed = nullptr;
    qzgui_HoverTarget = nullptr;
    qzgui_LongHoverTarget = nullptr;
    delete qzgui_PointerMatrix;
    qzgui_PointerMatrix = nullptr;
    DeleteFonts();
    qzgui_ReleaseTextureCache();
    // The skins outlive the GUI; holding on to the atlases would hand the next start-up textures of a renderer
    // that may be gone.
    for (qzguitexturematrix* matrix : qzguitexturematrix_Registry())
    {
        matrix->Unresolve();
    }
    qzgui_LoadRegionTable(nullptr, 0);
    DeleteShaders();
    qzgui_RenderContext = nullptr;
    // The clock of the next start-up begins at 0 again; timers made meanwhile start from there.
    qzgui_Time = 0.0;
    qzgui_LastInputTime = 0.0;
    g_InputSinceUpdate = false;
    qzgui_NextRepeatTime = 0.0;
    qzgui_HoverStart = 0.0;
    qzgui_LongHoverStart = 0.0;
    qzgui_CaretTimeBase = 0.0;
    qzgui_PointerAlpha = 1.0f;
    qzgui_PointerShape = 0;
    qzgui_PointerState = 0;
}

// Does nothing without a root frame. The root's own rectangles are settled first, because placing
// and confining the children depends on them.
void qzgui_SetScreenRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto* root = dynamic_cast<qzguiframe*>(qzgui_Root);
    if (root == nullptr)
    {
        return;
    }
    root->SetPosition(x, y);
    root->SetSize(width, height);
    root->UpdateContentRect();
    root->SetClipRect(root->GetAbsoluteRect());
    root->InvalidateLayout();
    if (g_ViewWindowPlacer)
    {
        const qzguiitemlist& children = root->GetAllChildren();
        for (uint64_t i = 0; i < children.count; ++i)
        {
            if (children[i] != nullptr && children[i]->GetTypeName() == "qzguiviewwindow")
            {
                g_ViewWindowPlacer(children[i]);
            }
        }
    }
    // Comes after the placer so that windows it has moved are confined too, and before event 36 so
    // that handlers see the final layout.
    root->KeepChildrenInside();
    root->SendEvent(36, nullptr);
}

void qzgui_Update(const double* timePointer)
{
    if (timePointer == nullptr)
    {
        return;
    }
    const double time = *timePointer;
    // Handlers and timers below may delete items; the scope holds those deletions back until the
    // update is over.
    qzguidispatchscope scope;
    qzgui_Time = time;
    // The order matters: a repeat or hover event may open or close what the timers then tick.
    if (time - qzgui_NextRepeatTime > kRepeatInterval && qzgui_Pressed != nullptr && qzgui_Dragged == nullptr)
    {
        Send(qzgui_Pressed, 3);
        // Set to now rather than advanced by one interval, so a long frame yields one repeat and
        // not a burst.
        qzgui_NextRepeatTime = time;
    }
    if (time - qzgui_HoverStart > kHoverDelay && qzgui_HoverTarget != nullptr)
    {
        qzguiobject* target = qzgui_HoverTarget;
        qzgui_HoverStart = time;
        // Cleared before the event goes out: each hover fires once, and a target set by the
        // handler is not wiped afterwards.
        qzgui_HoverTarget = nullptr;
        Send(target, 30);
    }
    // A tip would cover the text being typed: the long hover waits while a text item has the focus.
    const bool textFocus = qzgui_Focus != nullptr && qzgui_Focus->GetTypeName() == "qzguitext";
    if (time - qzgui_LongHoverStart > kLongHoverDelay && qzgui_LongHoverTarget != nullptr && !textFocus)
    {
        qzguiobject* target = qzgui_LongHoverTarget;
        qzgui_LongHoverStart = time;
        qzgui_LongHoverTarget = nullptr;
        Send(target, 31);
    }
    // A move taken during a frame longer than the fade's start would fade before any frame drew it: it counts
    // from this update instead, so the pilot sees where the pointer went.
    if (g_InputSinceUpdate && time - qzgui_LastInputTime > kFadeStart)
    {
        qzgui_LastInputTime = time;
    }
    g_InputSinceUpdate = false;
    const double idle = time - qzgui_LastInputTime;
    if (idle > kFadeStart)
    {
        // Fades linearly over one second: 2.5 s of idling gives 0.5, anything past 3 s gives 0.
        // Below 2 s the alpha is left alone, since each input sets it to 1.
        qzgui_PointerAlpha = idle > kFadeEnd ? 0.0f : static_cast<float>(1.0 - (idle - kFadeStart));
    }
    if (qzgui_CaretRestart != 0)
    {
        // The base lies 0.6 s ahead, so until then the test below fails and the caret keeps its
        // present intensity.
        qzgui_CaretTimeBase = time + kCaretDelay;
        qzgui_CaretRestart = 0;
    }
    if (time - qzgui_CaretTimeBase > 0.0)
    {
        // Starts at 2, crosses 0 after 0.3 s and reaches −2 after 0.6 s.
        qzgui_CaretIntensity = static_cast<float>(2.0 * std::cos((time - qzgui_CaretTimeBase) * kCaretRate));
    }
    if (qzgui_Root != nullptr)
    {
        qzgui_Root->TickTimers(time);
    }
}

void qzgui_Render(qzrenderer_state* ctx, const qzmatrix4d& projection, const qzmatrix4d& view,
                  const qzrenderer_rect& viewport)
{
    qzgui_RenderContext = ctx;
    qzgui_ProjectionMatrix = projection;
    qzgui_ViewMatrix = view;
    qzgui_Viewport = viewport;
    // A null context skips only the matrix set-up; the tree is still updated and its draw calls
    // still run.
    if (ctx != nullptr)
    {
        if (const qzrenderer* renderer = qzrenderer::GetCurrent())
        {
            renderer->SetProjectionMatrix(ctx, projection);
        }
        ctx->SetModelviewMatrix(view);
    }
    auto* root = dynamic_cast<qzguiframe*>(qzgui_Root);
    if (root == nullptr)
    {
        return;
    }
    qzguidispatchscope scope;
    root->Update();
    root->DrawLayer(false);
    // Popups over the root, the first opened on top.
    for (uint64_t i = qzgui_Popups.count; i-- > 0;)
    {
        // Updating or drawing a popup may have shortened the list since the loop began, so the
        // index is checked again.
        if (i < qzgui_Popups.count && qzgui_Popups[i] != nullptr)
        {
            qzgui_Popups[i]->Update();
            qzgui_Popups[i]->DrawLayer(true);
        }
    }
    qzguiitem* dragged = AsItem(qzgui_Dragged);
    if (dragged != nullptr && dragged->GetDragMode() == 1)
    {
        // The ghost follows the pointer over everything; the item itself stays where it was.
        const qzguiarea start = dragged->GetDragStart();
        const qzguiarea clip = dragged->GetClipRect();
        // A start of 100 with the pointer 25 to the right of the press draws the ghost at 125.
        dragged->SetPosition(Saturate(int64_t{start.x} + qzgui_DragOffsetX),
                             Saturate(int64_t{start.y} + qzgui_DragOffsetY));
        // With its own clip rectangle the ghost would be cut off where the item normally ends.
        dragged->SetClipRect(root->GetClipRect());
        dragged->SetAlpha(0.5f);
        // Applies the new position now, because the item is drawn on the next line and moved back
        // right after.
        dragged->UpdatePositionIfPending();
        dragged->DrawLayer(false);
        dragged->SetPosition(start.x, start.y);
        dragged->UpdatePositionIfPending();
        dragged->SetAlpha(1.0f);
        dragged->SetClipRect(clip);
    }
    const qzguiitem* menuBar = root->GetMenuBar();
    if (menuBar != nullptr)
    {
        const qzguiitem* menu = menuBar->GetAttachedPopup();
        if (!qzgui_ModalWindows.IsEmpty() || (menu != nullptr && menu->IsShown()))
        {
            // Keeps the pointer from fading while a modal window or the bar's menu is open.
            qzgui_LastInputTime = qzgui_Time;
            qzgui_PointerAlpha = 1.0f;
        }
    }
    // Drawn last, so the pointer lies over popups and the drag ghost.
    qzgui_DrawMousePointer();
}

int32_t qzgui_MouseInput(int32_t kind, int32_t x, int32_t y, int32_t wheel, int32_t flags)
{
    qzguidispatchscope scope;
    // Kept for comparison at the end, to notice whether a handler moved the focus.
    qzguiitem* focusBefore = qzgui_Focus;
    qzgui_ShiftHeld = flags & kShift;
    qzgui_ControlHeld = flags & kControl;
    qzgui_MouseX = x;
    qzgui_MouseY = y;
    // Measured from the latest left press, not from the previous input, so the drag offset is
    // always the whole distance.
    qzgui_DragOffsetX = Saturate(int64_t{x} - qzgui_PressX);
    qzgui_DragOffsetY = Saturate(int64_t{y} - qzgui_PressY);
    qzgui_WheelDelta = wheel;
    qzgui_PointerAlpha = 1.0f;
    qzgui_LastInputTime = qzgui_Time;
    g_InputSinceUpdate = true;
    qzgui_PreviousHover = qzgui_Hover;
    qzgui_Hover = qzgui_Root;
    if (qzgui_Root == nullptr)
    {
        return 0; // before qzgui_Init or after qzgui_Shutdown: nothing to send to
    }

    // Windows that wake on any pointer movement over the screen (the fading recording centre) bind its 2.
    if (kind == kGuiMouseMove)
    {
        Send(qzgui_Root, 2);
    }

    // With a focus item other than the root, the wheel goes to it wherever the pointer is;
    // otherwise the input takes the normal route below.
    if (kind == kGuiMouseWheel && qzgui_Focus != nullptr && qzgui_Focus != qzgui_Root)
    {
        Send(qzgui_Focus, 15);
        return 1;
    }

    if (!qzgui_Popups.IsEmpty())
    {
        // Copies: closing takes a popup out of the list.
        std::vector<qzguiitem*> popups(qzgui_Popups.data, qzgui_Popups.data + qzgui_Popups.count);
        if (kind == kGuiMouseLeftDown || kind == kGuiMouseRightDown)
        {
            for (qzguiitem* popup : popups)
            {
                // A press outside a popup sends it 33; popups that contain the point are left
                // alone.
                if (popup != nullptr && popup->HitTest(x, y) == qzgui_Root)
                {
                    Send(popup, 33);
                }
            }
        }
        // Copied again because handlers of 33 may have closed popups that the first copy still
        // names.
        popups.assign(qzgui_Popups.data, qzgui_Popups.data + qzgui_Popups.count);
        for (qzguiitem* popup : popups)
        {
            qzguiitem* hit = popup != nullptr ? popup->HitTest(x, y) : qzgui_Root;
            if (hit != qzgui_Root)
            {
                qzgui_Hover = hit;
            }
        }
    }

    // Reached with the root only when no popup was hit: popups come before modal windows, and
    // modal windows before the rest of the tree.
    if (qzgui_Hover == qzgui_Root)
    {
        if (!qzgui_ModalWindows.IsEmpty() && qzgui_ModalWindows[0] != nullptr)
        {
            int32_t result = 0;
            if (ConfineToModal(kind, x, y, result))
            {
                return result;
            }
        }
        else
        {
            qzgui_Hover = qzgui_Root->HitTest(x, y);
        }
    }

    if (qzgui_Dragged != nullptr)
    {
        // Pushing these times forward on each input keeps hover and repeat events from coming due
        // during a drag.
        qzgui_HoverStart = qzgui_Time;
        qzgui_LongHoverStart = qzgui_Time;
        qzgui_NextRepeatTime = qzgui_Time + kRepeatDelay;
        if (kind == kGuiMouseMove)
        {
            Send(qzgui_Dragged, 23);
        }
        else if (kind == kGuiMouseLeftUp)
        {
            qzguiobject* dragged = qzgui_Dragged;
            Send(dragged, 26);
            // Cleared before the press branch below, so the same release also reaches
            // HeldPressInput, which sends the button-up event and lets go of qzgui_Pressed.
            qzgui_Dragged = nullptr;
            if (qzgui_Hover != nullptr)
            {
                SetShapeOf(qzgui_Hover);
                qzgui_PointerState = 0;
            }
        }
        if (qzgui_Hover != qzgui_PreviousHover)
        {
            Send(qzgui_PreviousHover, 25);
            Send(qzgui_Hover, 24);
        }
    }

    if (qzgui_ResizeTarget != nullptr)
    {
        if (kind == kGuiMouseMove)
        {
            Send(qzgui_ResizeTarget, 29);
        }
        else if (kind == kGuiMouseLeftUp)
        {
            qzgui_ResizeTarget = nullptr;
        }
    }

    // A held press and a plain hover exclude each other, and neither branch runs while a drag or
    // resize continues.
    if (qzgui_Pressed != nullptr && qzgui_ResizeTarget == nullptr && qzgui_Dragged == nullptr)
    {
        HeldPressInput(kind);
    }
    else if (qzgui_Hover != nullptr && qzgui_Pressed == nullptr && qzgui_Dragged == nullptr &&
             qzgui_ResizeTarget == nullptr)
    {
        Send(qzgui_Hover, 16);
        bool pressStep = true;
        if (qzgui_PreviousHover != nullptr && qzgui_PreviousHover == qzgui_Hover)
        {
            if (kind == kGuiMouseMove)
            {
                Send(qzgui_Hover, 19);
                qzgui_PointerState = 0;
                SetShapeOf(qzgui_Hover);
                // A plain move within one item cannot begin or end a press, so PressAndHover is
                // skipped; the border test still runs.
                pressStep = false;
            }
        }
        else if (qzgui_PreviousHover != nullptr)
        {
            Send(qzgui_PreviousHover, 18);
            Send(qzgui_Hover, 17);
            // Entering another item restarts both hover delays and arms them for it; qzgui_Update
            // sends the events when they run out.
            qzgui_HoverStart = qzgui_Time;
            qzgui_LongHoverStart = qzgui_Time;
            qzgui_HoverTarget = qzgui_Hover;
            qzgui_LongHoverTarget = qzgui_Hover;
        }
        else
        {
            Send(qzgui_Hover, 17);
        }
        if (pressStep)
        {
            PressAndHover(kind, x, y);
        }
        SendHoverInput(kind);
    }

    // Focus that moved during this input to an item not taking text hides the focus mark.
    if (qzgui_Focus != focusBefore && qzgui_Focus != nullptr && qzgui_Focus->WantsTextInput() == 0)
    {
        qzgui_ShowFocus = 0;
    }

    // The answer is 1 when an item, popup, drag or resize has the input, 2 over the bare root with
    // a modal window open, and 0 when the GUI lays no claim to it.
    if (qzgui_Hover != qzgui_Root)
    {
        return 1;
    }
    if (!qzgui_ModalWindows.IsEmpty())
    {
        return 2;
    }
    return !qzgui_Popups.IsEmpty() || qzgui_Dragged != nullptr || qzgui_ResizeTarget != nullptr ? 1 : 0;
}

// Only the listed codes count; 260 and 263 lie inside the run but are not among them.
bool qzgui_IsEditKey(int32_t key)
{
    switch (key)
    {
    case 256:
    case 257:
    case 258:
    case 259:
    case 261:
    case 262:
    case 264:
    case 265:
    case 266:
    case 267:
    case 268:
    case 269:
    case 303:
        return true;
    default:
        return false;
    }
}
