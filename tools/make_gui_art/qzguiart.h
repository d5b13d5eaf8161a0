#pragma once
#include <cstdint>
#include <string>
#include <vector>

class qzguiartcanvas;

// The GUI art generator: draws the ten GUI atlases ("menu/frames.png" ... "menu/quicklaunch.png") in the
// project's own plain style from its own shapes, and writes each as a 24-bit bitmap with its "_trans.bmp" alpha
// companion, plus the region table the GUI resolves its skins against as a generated source. One thread.
namespace qzguiart
{
// One row of the region table: a cell of a region's grid and where it lies in the atlas, y from the top.
struct Row
{
    int32_t column = 0;
    int32_t row = 0;
    int32_t column_repeat = 0; // 1: repeated at natural width when drawn wider
    int32_t row_repeat = 0;    // 1: repeated at natural height when drawn taller
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string region;
};

// One atlas: its name under menu/ without extension ("frames"), size, rows in table order and pixels as
// R, G, B, A bytes, top row first.
struct Atlas
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Row> rows;
    std::vector<uint8_t> rgba;

    // The name the region table and the GUI use, "menu/<name>.png".
    std::string TextureFile() const { return "menu/" + name + ".png"; }
};

// A single picture (no regions) of the painted canvas, named as an atlas is.
Atlas PictureOf(const std::string& name, const qzguiartcanvas& canvas);

// The ten atlases in table order.
std::vector<Atlas> DrawAtlases();

// Whether every row lies inside its image, no two regions overlap (but for "tab_standard", which lies over
// "button") and the cells of every region line up (the unused "mousepointe" and cells beyond the 4 × 4 grid
// excepted); the first fault in error.
bool CheckAtlases(const std::vector<Atlas>& atlases, std::string& error);

// Checks the atlases, then writes <name>.bmp and <name>_trans.bmp of each into menuFolder and the region-table
// source to sourcePath, each through a temporary file. Writes nothing when the check fails; false with the reason
// in error on any failure.
bool WriteAtlases(const std::vector<Atlas>& atlases, const std::string& menuFolder, const std::string& sourcePath,
                  std::string& error);

// The controller set-up's ten device pictures, named as their files under menu/ ("easy_rccontrol" for
// "menu/easy_rccontrol.png"): device, move and center pictures of the transmitter, joystick and gamepad, then the
// device type choice. Pictures have no regions.
std::vector<Atlas> DrawDevicePictures();

// The pickers' placeholders for a missing preview: "noscenerypreview" and "nomodelpreview" (menu/<name>.png).
std::vector<Atlas> DrawPreviewPlaceholders();
// The aircraft picker's background behind the preview: "modelloader_background" (menu/<name>.png).
std::vector<Atlas> DrawPickerBackgrounds();
// The multiplayer window's talk icon, "menu/talkicon.png", 32 x 32 with alpha.
std::vector<Atlas> DrawTalkIcon();

// The settings window's compass rose ("windrose": ticks and N, E, S, W, no blue) and wind arrow
// ("windrose_arrow": blue, pointing up), 256 pixels square.
std::vector<Atlas> DrawWindRosePictures();

// The transmitter window's background, "transmitter_background" for "menu/transmitter_background.png": the
// transmitter with its gimbals where the window draws the sticks.
std::vector<Atlas> DrawTransmitterPictures();

// The 2D painter's default texture, "paint_color" for "texture/paint_color": an opaque white cell at the
// bottom-left, where untextured styles sample it, and a 4 × 4 grid of icons, white on transparent, cells counted
// from the bottom-left: (0, 1) the back arrow pointing left, (1, 1) the arrow pointing right.
std::vector<Atlas> DrawPaintColor();

// The main menu's pictures under texture/, white on transparent: "logo_program" (512 × 128, the aircraft and
// "rcsim" with an accent), "logo_maker" (256 × 64) and the 128-pixel button icons "menu_icon_settings",
// "menu_icon_info", "menu_icon_update", "menu_icon_exit", "menu_icon_play", "menu_icon_help" and "menu_icon_vr",
// in that order.
std::vector<Atlas> DrawMainMenuPictures();

// Writes <name>.bmp and <name>_trans.bmp of each picture into menuFolder, each through a temporary file; false
// with the reason in error on any failure.
bool WritePictures(const std::vector<Atlas>& pictures, const std::string& menuFolder, std::string& error);

// The region-table source for the atlases.
std::string RegionSource(const std::vector<Atlas>& atlases);
} // namespace qzguiart
