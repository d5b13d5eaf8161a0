#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzguiitem;
class qzguiobject;

// Program-wide pointer and time state of the GUI, read by event handling and timers. The GUI root and its
// pointer input keep these up to date; here they are plain variables. Render thread only.

// Items under, on or owed something by the pointer. Destroying an object clears every one of these naming it.
extern qzguiobject* qzgui_Hover;           // under the pointer after the latest input
extern qzguiobject* qzgui_PreviousHover;   // under the pointer before the latest input
extern qzguiobject* qzgui_Pressed;         // left button went down on it and is held
extern qzguiobject* qzgui_RightPressed;    // right button went down on it
extern qzguiobject* qzgui_ResizeTarget;    // window being resized by its border
extern qzguiobject* qzgui_Dragged;         // being dragged
extern qzguiobject* qzgui_HoverTarget;     // owed the 0.2 s hover event
extern qzguiobject* qzgui_LongHoverTarget; // owed the 1 s hover event

// GUI pixels, origin lower left, y up.
extern std::int32_t qzgui_MouseX;
extern std::int32_t qzgui_MouseY;
extern std::int32_t qzgui_DragOffsetX; // pointer minus the latest left press
extern std::int32_t qzgui_DragOffsetY;
extern std::int32_t qzgui_WheelDelta; // of the latest pointer input

extern double qzgui_Time; // s, the GUI time of the current frame

// Pointer input bookkeeping of the GUI root (qzgui_root): the latest left press, the key flags of the latest
// input, the time bases of the held-press repeat, the two hover events and the pointer fading, the resize
// directions the border test writes, and the caret blink.
extern std::int32_t qzgui_PressX;
extern std::int32_t qzgui_PressY;
extern std::int32_t qzgui_ShiftHeld;   // 0x200 or 0
extern std::int32_t qzgui_ControlHeld; // 0x400 or 0
extern double qzgui_LastInputTime;     // s, GUI time of the latest pointer input
extern double qzgui_NextRepeatTime;    // s, time base of the held-press repeat
extern double qzgui_HoverStart;        // s, when qzgui_HoverTarget was entered
extern double qzgui_LongHoverStart;    // s, when qzgui_LongHoverTarget was entered
extern std::int32_t qzgui_ResizeDirX;  // -1, 0 or 1
extern std::int32_t qzgui_ResizeDirY;
extern std::int32_t qzgui_CaretRestart; // text editing sets it to restart the caret blink
extern double qzgui_CaretTimeBase;
extern float qzgui_CaretIntensity;

class qzguitexturematrix;
class qzrenderer_state;
class qzxglshader;

// Drawing: the context of the frame being drawn, the shader of lines (vertex colour; skins use the global gui
// shader), and the pointer sprite with its shape (element), state (0 normal, 3 pressed) and opacity.
extern qzrenderer_state* qzgui_RenderContext;
extern qzxglshader* qzgui_LineShader;
extern qzxglshader* qzgui_SkinShader; // the global gui shader while the GUI runs
extern qzguitexturematrix* qzgui_PointerMatrix;
extern std::int32_t qzgui_PointerShape;
extern std::int32_t qzgui_PointerState;
extern float qzgui_PointerAlpha;

// The root item and the keyboard focus (the root when no other item has it); plain variables until the GUI root
// makes and keeps them. Destroying an item takes it out of these and of the lists below.
extern qzguiitem* qzgui_Root;
extern qzguiitem* qzgui_Focus;
extern std::int32_t qzgui_ShowFocus; // focus highlight on

// Open popups, first the latest opened; open modal windows, entry 0 holding the pointer; shown exclusive windows
// waiting for the one before them. Pointer lists, growth capacity × 3/2 + 8.
using qzguiitemlist = qzlist<qzguiitem*, 8>;
extern qzguiitemlist qzgui_Popups;
extern qzguiitemlist qzgui_ModalWindows;
extern qzguiitemlist qzgui_ExclusiveWindows;

// The item that gets the keys the root screen does not use (the simulator's chat window); held here, beside the
// lists, so that destroying the item always clears it.
extern qzguiitem* qzgui_KeyTarget;
