/*
 * Holds the current music object, which may be null, and passes playlists to it while recording
 * them in the settings.
 */
#include "sim/qzsim_music.h"

#include "file/qzmusic.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

namespace
{
qzmusic* s_Music = nullptr;
} // namespace

namespace qzsim
{
void SetMusic(qzmusic* music)
{
    s_Music = music;
}

qzmusic* GetMusic()
{
    return s_Music;
}

void SetMusicPlaylist(const qzlist<qzstring>& list)
{
    if (s_Music == nullptr)
    {
        return;
    }
    GetSettings().music_list = list;
    s_Music->ReplacePlaylist(list);
}

const qzlist<qzstring>& GetMusicPlaylist()
{
    // Static, because the caller receives a reference that has to outlive this call.
    static const qzlist<qzstring> kNone;
    return s_Music != nullptr ? s_Music->GetSongs() : kNone;
}
} // namespace qzsim
