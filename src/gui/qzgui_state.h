#pragma once
#include <cstdint>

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

class qzguitexturematrix;
class qzrenderer_state;
class qzxglshader;

// Drawing: the context of the frame being drawn, the shader of lines (vertex colour; skins use the global gui
// shader), and the pointer sprite with its shape (element), state (0 normal, 3 pressed) and opacity.
extern qzrenderer_state* qzgui_RenderContext;
extern qzxglshader* qzgui_LineShader;
extern qzguitexturematrix* qzgui_PointerMatrix;
extern std::int32_t qzgui_PointerShape;
extern std::int32_t qzgui_PointerState;
extern float qzgui_PointerAlpha;
