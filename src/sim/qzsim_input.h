#pragma once
#include <cstdint>

// The flight module's keyboard and mouse input as the shell hands it over: the in-flight GUI, mouse steering,
// dragging, view zoom and the key commands. Render thread.
namespace qzsim
{
// A key press; modifiers: 1024 ctrl + 512 shift.
void HandleKey(int32_t key, int32_t modifiers, int32_t character);
// kind 0 to 10, position with y up, motion, wheel steps and the ctrl state (1024 while ctrl is held).
void HandleMouse(int32_t kind, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t wheel, int32_t ctrlState);
// Clears the key's pressed entry (0..4095); true when it was set.
bool ClearPressedKey(int32_t key);
} // namespace qzsim
