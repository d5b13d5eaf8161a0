#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>
#include <ctime>

class qzrenderer_framebuffer;

// Screenshots: a render target read back and written as a BMP file into the user folder's "screenshots/", with a
// line on pilot 0's console saying where it went; and the screenshot mode, which holds pilot 0's aircraft still
// for posing. Render thread, after the frame has been drawn.
namespace qzsim
{
// Reads the target's viewport back and writes it as
//     <user folder>screenshots/rcsim_screenshot_<tag>_<number>_<yyyymmdd-hhmmss>.bmp
// (without "<tag>_" for an empty tag); number is the screenshot counter, raised first, at least two digits.
// Returns the path written; empty, with an error logged and nothing shown, when the viewport is larger than
// the target, the read-back fails or the file cannot be written.
qzstring SaveScreenshot(const qzrenderer_framebuffer& target, const char* tag);

// The file name above under folder (which ends in "/"), for a number and a local time.
qzstring MakeScreenshotPath(const qzstring& folder, const char* tag, int32_t number, const std::tm& local);

int32_t GetScreenshotCounter(); // screenshots read back since start
void ResetScreenshotCounter();  // back to 0 (tests)

// Turns the screenshot mode on or off and says so on pilot 0's console. On, pilot 0's aircraft stops and its
// "Fuselage" body is held in place; off, the body is free again. Without an aircraft or such a body only the
// mode and the message change.
void ToggleScreenshotMode();
} // namespace qzsim
