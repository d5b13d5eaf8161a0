#include "core/qzmodule.h"
#include "core/qzsysdebug.h"
#include "qzdefaultfield.h"

#include <cstdio>
#include <string>

// make_default_field <recipe folder> <folder>   writes the sample sceneries, their folders and previews into folder
//                                               (data/scenery)
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: make_default_field <recipe folder> <folder>\n");
        return 2;
    }
    qzsyslog_Init(false, false);
    qzmodule::InitAll();
    std::string error;
    if (!qzdefaultfield::Write(argv[1], argv[2], error))
    {
        std::fprintf(stderr, "make_default_field: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
