// The music list: a saved playlist (one name a line, the first byte the play mode) against folders holding a
// few songs, then the choices of the next songs.
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "file/qzmusic.h"
#include "qzfuzz_input.h"
#include "support/qztest_musicplayer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The song folder, made once per process beside the input file.
const std::string& SongFolder()
{
    static const std::string folder = []
    {
        const uint8_t none = 0;
        const std::string first = qzfuzz_WriteFile("a.mp3", &none, 0);
        qzfuzz_WriteFile("b.mp3", &none, 0);
        qzfuzz_WriteFile("caf\xc3\xa9.mp3", &none, 0);
        qzfuzz_WriteFile("notes.txt", &none, 0);
        return first.substr(0, first.size() - 5);
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t mode = size > 0 ? int32_t(data[0] % 4) : 0;
    qzlist<qzstring> saved;
    std::string line;
    for (size_t i = 1; i <= size; ++i)
    {
        if (i == size || data[i] == '\n')
        {
            saved.PushBack(qzstring::ConstructFromChars(line.size(), line.c_str()));
            line.clear();
            continue;
        }
        line += char(data[i]);
    }
    auto calls = std::make_shared<std::vector<std::string>>();
    qzmusic music(std::make_unique<qztest_musicplayer>(calls));
    music.Init(mode, qzfuzz_String(SongFolder()), qzfuzz_String(SongFolder() + "absent/"), 0.5f, saved);
    for (int i = 0; i < 3; ++i)
    {
        music.PlayNextSong();
    }
    music.Start();
    music.SetMode(mode == 2 ? 1 : 2);
    music.PlayNextSong();
    return 0;
}
