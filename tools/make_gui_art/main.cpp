#include "qzguiart.h"

#include <cstdio>
#include <string>

// make_gui_art <menu folder> <region source>   draws the pointer atlas into the folder (data/menu) and writes
//                                              its region rows (src/gui/qzgui_regiontable.cpp)
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_gui_art <menu folder> <region source>\n");
        return 2;
    }
    if (!qzguiart::WritePointers(argv[1]) || !qzguiart::WriteRegionSource(argv[2]))
    {
        std::fprintf(stderr, "make_gui_art: cannot write into '%s' or '%s'\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
