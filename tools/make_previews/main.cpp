// make_previews DATA OUTPUT [ITEM...]: draws the picker previews of the sample content found under DATA and
// writes them under OUTPUT (the same folder to remake the committed ones). An ITEM is aircraft/<folder>,
// aircraft/<folder>/<paint scheme> or scenery/<name>; without any, every aircraft with its paint schemes and every
// scenery. Needs an X display with OpenGL (make previews starts a private Xvfb).
#include "qzpreviewmaker.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: make_previews DATA OUTPUT [aircraft/<folder>[/<scheme>] | scenery/<name>]...\n");
        return 2;
    }
    std::error_code error;
    const std::string data = std::filesystem::absolute(argv[1], error).string();
    const std::string output = std::filesystem::absolute(argv[2], error).string();
    std::vector<qzpreviewmaker::item> items;
    for (int i = 3; i < argc; ++i)
    {
        qzpreviewmaker::item what;
        std::string reason;
        if (!qzpreviewmaker::ParseItem(argv[i], what, reason))
        {
            std::fprintf(stderr, "make_previews: %s\n", reason.c_str());
            return 2;
        }
        items.push_back(what);
    }
    if (items.empty())
    {
        items = qzpreviewmaker::ListItems(data);
    }
    // The program finds its content relative to the data folder.
    if (chdir(data.c_str()) != 0)
    {
        std::fprintf(stderr, "make_previews: no data folder '%s'\n", data.c_str());
        return 2;
    }
    if (!qzpreviewmaker::OpenWindow())
    {
        std::fprintf(stderr, "make_previews: no X display with OpenGL\n");
        return 1;
    }
    int failed = 0;
    for (const qzpreviewmaker::item& what : items)
    {
        const std::string name =
            what.kind + "/" + what.name + (what.scheme.empty() ? std::string() : "/" + what.scheme);
        std::string reason;
        if (qzpreviewmaker::MakePreview(what, output, reason))
        {
            std::printf("%s -> %s\n", name.c_str(), qzpreviewmaker::OutputPath(output, what).c_str());
        }
        else
        {
            std::fprintf(stderr, "make_previews: %s: %s\n", name.c_str(), reason.c_str());
            ++failed;
        }
    }
    qzpreviewmaker::CloseWindow();
    return failed == 0 ? 0 : 1;
}
