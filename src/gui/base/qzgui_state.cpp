/*
 * Gives the GUI's shared pointer, time, drawing and focus variables their one definition and their
 * idle start values; it holds no logic.
 */
#include "gui/base/qzgui_state.h"

// Null means that no object has the role.
qzguiobject* qzgui_Hover = nullptr;
qzguiobject* qzgui_PreviousHover = nullptr;
qzguiobject* qzgui_Pressed = nullptr;
qzguiobject* qzgui_RightPressed = nullptr;
qzguiobject* qzgui_ResizeTarget = nullptr;
qzguiobject* qzgui_Dragged = nullptr;
qzguiobject* qzgui_HoverTarget = nullptr;
qzguiobject* qzgui_LongHoverTarget = nullptr;

std::int32_t qzgui_MouseX = 0;
std::int32_t qzgui_MouseY = 0;
std::int32_t qzgui_DragOffsetX = 0;
std::int32_t qzgui_DragOffsetY = 0;
std::int32_t qzgui_WheelDelta = 0;

// The clock and the time bases below share the start value 0, so elapsed times begin at 0 s.
double qzgui_Time = 0.0;

std::int32_t qzgui_PressX = 0;
std::int32_t qzgui_PressY = 0;
std::int32_t qzgui_ShiftHeld = 0;
std::int32_t qzgui_ControlHeld = 0;
double qzgui_LastInputTime = 0.0;
double qzgui_NextRepeatTime = 0.0;
double qzgui_HoverStart = 0.0;
double qzgui_LongHoverStart = 0.0;
std::int32_t qzgui_ResizeDirX = 0;
std::int32_t qzgui_ResizeDirY = 0;
std::int32_t qzgui_CaretRestart = 0;
double qzgui_CaretTimeBase = 0.0;
float qzgui_CaretIntensity = 1.0f;

qzrenderer_state* qzgui_RenderContext = nullptr;
qzxglshader* qzgui_LineShader = nullptr;
qzxglshader* qzgui_SkinShader = nullptr;
qzguitexturematrix* qzgui_PointerMatrix = nullptr;
std::int32_t qzgui_PointerShape = 0;
std::int32_t qzgui_PointerState = 0;
// Starts opaque; 0 would make the pointer invisible.
float qzgui_PointerAlpha = 1.0f;

qzguiitem* qzgui_Root = nullptr;
qzguiitem* qzgui_Focus = nullptr;
std::int32_t qzgui_ShowFocus = 0;

// Class objects, unlike the constant-initialised variables above: C++ fixes no construction order
// across source files for globals that need run-time construction.
qzguiitemlist qzgui_Popups;
qzguiitemlist qzgui_ModalWindows;
qzguiitemlist qzgui_ExclusiveWindows;

qzguiitem* qzgui_KeyTarget = nullptr;
