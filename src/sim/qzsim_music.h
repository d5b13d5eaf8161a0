#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

class qzmusic;

// The simulator's background music and its playlist, kept in the simulator settings between runs. Render
// thread; the music list locks itself against the compute thread.
namespace qzsim
{
void SetMusic(qzmusic* music); // not owned; null while music is off
qzmusic* GetMusic();
// Stores the playlist in the settings and plays it from its first song; nothing without music. The same
// playlist again only stores the setting; an empty one stops the music.
void SetMusicPlaylist(const qzlist<qzstring>& list);
// The songs there are to choose from (not the playlist); an empty list without music.
const qzlist<qzstring>& GetMusicPlaylist();
} // namespace qzsim
