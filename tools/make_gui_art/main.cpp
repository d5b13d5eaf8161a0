#include "qzguiart.h"

#include <cstdio>
#include <string>

// make_gui_art <menu folder> <region source> <texture folder>
//     draws the ten GUI atlases, the ten device pictures of the controller set-up, the pickers' preview
//     placeholders, the settings window's wind rose and arrow, the transmitter window's background and the
//     multiplayer window's talk icon into the
//     menu folder (data/menu), writes the atlases' region table (src/gui/base/qzgui_regiontable.cpp) and draws the 2D
//     painter's default texture and the main menu's logos and icons into the texture folder (data/texture)
int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: make_gui_art <menu folder> <region source> <texture folder>\n");
        return 2;
    }
    std::string error;
    if (!qzguiart::WriteAtlases(qzguiart::DrawAtlases(), argv[1], argv[2], error) ||
        !qzguiart::WritePictures(qzguiart::DrawDevicePictures(), argv[1], error) ||
        !qzguiart::WritePictures(qzguiart::DrawPreviewPlaceholders(), argv[1], error) ||
        !qzguiart::WritePictures(qzguiart::DrawWindRosePictures(), argv[1], error) ||
        !qzguiart::WritePictures(qzguiart::DrawTransmitterPictures(), argv[1], error) ||
        !qzguiart::WritePictures(qzguiart::DrawPickerBackgrounds(), argv[1], error) ||
        !qzguiart::WritePictures(qzguiart::DrawTalkIcon(), argv[1], error) ||
        !qzguiart::WritePictures(qzguiart::DrawPaintColor(), argv[3], error) ||
        !qzguiart::WritePictures(qzguiart::DrawMainMenuPictures(), argv[3], error))
    {
        std::fprintf(stderr, "make_gui_art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
