/*
 * Turns the single command line argument into a folder prefix, hands it to the help writer and
 * reports the outcome as exit code: 0 written, 1 write failed, 2 wrong usage.
 */
#include "qzhelpmaker.h"

#include <cstdio>
#include <string>

// make_help <folder>   writes general_help.qzh and tipsoftheday.qzh into folder (data/help)
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_help <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    // An empty argument stays empty: adding the slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/')
    {
        folder += '/';
    }
    if (!qzhelpmaker::WriteHelpFiles(folder))
    {
        std::fprintf(stderr, "make_help: cannot write the help files into '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
