#include "qzsoundmaker.h"
#include "system/qzsoundeffect_data.h"

#include <cstdio>
#include <cstring>
#include <string>

// make_sounds <folder>                writes the glider, crash, engine, contest and variometer sounds into folder
// (data/sound) make_sounds --convert <in> <out>   converts a recording into a .tsb file make_sounds --music <folder>
// writes the background tune into folder (data/music)
int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--convert") == 0)
    {
        qzsoundeffect_data record;
        if (!qzsoundmaker::ConvertFile(argv[2], record) || !qzsoundmaker::SaveFile(argv[3], record))
        {
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--music") == 0)
    {
        return qzsoundmaker::WriteMusic(argv[2]) ? 0 : 1;
    }
    if (argc == 2)
    {
        if (!qzsoundmaker::WriteGliderSounds(argv[1]) || !qzsoundmaker::WriteCrashSounds(argv[1]) ||
            !qzsoundmaker::WriteEngineSounds(argv[1]) || !qzsoundmaker::WriteContestSounds(argv[1]) ||
            !qzsoundmaker::WriteVarioSounds(argv[1]))
        {
            std::fprintf(stderr, "make_sounds: cannot write the sounds into '%s'\n", argv[1]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: make_sounds <folder> | make_sounds --convert <in> <out> | make_sounds --music <folder>\n");
    return 2;
}
