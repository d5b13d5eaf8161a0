#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "qzdefaultfield.h"
#include "qzdefaultwindmill.h"

#include <cstdio>
#include <string>

// make_default_field <recipe folder> <folder> [<objects folder>]
//     writes the sample sceneries, their folders and previews into folder (data/scenery), and the objects they place
//     into the objects folder (data/objects) when it is given
int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: make_default_field <recipe folder> <folder> [<objects folder>]\n");
        return 2;
    }
    qzsyslog_Init(false, false);
    qzmodule::InitAll();
    std::string error;
    if (!qzdefaultfield::Write(argv[1], argv[2], error) || (argc == 4 && !qzdefaultwindmill::Write(argv[3], error)))
    {
        std::fprintf(stderr, "make_default_field: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
