#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The picker previews of the sample content, drawn by the program itself: the simulator starts in a scenery with
// an aircraft on an OpenGL window, and after its first frames either the aircraft alone is drawn three-quarter from
// the front and above onto a neutral sky, or the view from the start position is taken as the scenery's picture.
// Either picture is drawn at twice the preview's size and averaged down, then written as a 24-bit BMP through a
// temporary file. Needs an X display with OpenGL; main thread, which plays the window thread's part.
namespace qzpreviewmaker
{
constexpr int32_t kPreviewSize = 256; // pixels a side, the picker's natural size

// One preview to draw: "aircraft/<folder>" or "aircraft/<folder>/<paint scheme>" (written as preview.bmp in that
// folder) or "scenery/<name>" (written as <name>.bmp beside the scenery's .tsc).
struct item
{
    std::string kind;   // "aircraft" or "scenery"
    std::string name;   // aircraft folder or scenery name
    std::string scheme; // paint scheme folder; empty for the standard scheme
};

// "aircraft/trainer40/red" and the like; false with the reason for any other shape or a part that is not a plain
// file name (letters, digits, "_", "-", ".", never "." or ".." alone).
bool ParseItem(const std::string& text, item& out, std::string& error);

// Every aircraft folder of data/aircraft with a definition, each with its paint schemes (sub-folders holding a
// ".tps"), and every scenery of data/scenery, in name order.
std::vector<item> ListItems(const std::string& dataFolder);

// Where the item's preview goes under outputFolder.
std::string OutputPath(const std::string& outputFolder, const item& what);

// Opens the display and a window for the drawing; false when there is no X display with OpenGL.
bool OpenWindow();
void CloseWindow();

// Draws the item from the content of dataFolder (the working folder must be dataFolder) and writes its preview.
// False with the reason when the aircraft or scenery does not load, nothing could be drawn or the file could not
// be written; no half-written file is left then.
bool MakePreview(const item& what, const std::string& outputFolder, std::string& error);
} // namespace qzpreviewmaker
