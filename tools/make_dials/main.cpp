#include "qzdials.h"

#include <cstdio>
#include <string>

// make_dials <menu folder>
//     draws the dial windows' and the radar's eleven pictures into the menu folder (data/menu), each as a bitmap with
//     its
//     "_trans.bmp" alpha companion
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_dials <menu folder>\n");
        return 2;
    }
    std::string error;
    if (!qzguiart::WritePictures(qzdials::DrawDials(), argv[1], error))
    {
        std::fprintf(stderr, "make_dials: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
