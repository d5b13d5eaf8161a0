/*
 * Plays mp3 files from two folders through a replaceable player, in order or at random. Init
 * builds the song list and playlist, PlayNextSongLocked picks an entry and hands its path to the
 * player, and the starting methods then set the volume and run it. One mutex guards all state:
 * public methods take it, and the methods ending in Locked expect it to be held, since locking it
 * twice on one thread is not allowed. A paused song still counts as playing, and wherever
 * m_Playing is cleared, m_Paused is too. Moving on to the next song depends on CheckSongEnd being
 * called repeatedly.
 */
#include "file/qzmusic.h"

#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "file/qzmusic_player.h"

#include <cmath>

namespace
{
bool Contains(const qzlist<qzstring>& list, const qzstring& name)
{
    for (const qzstring& entry : list)
    {
        if (entry.Compare(name) == 0)
        {
            return true;
        }
    }
    return false;
}

void ListSongs(qzlist<qzstring>& songs, const qzstring& folder)
{
    qzlist<qzstring_u8> names;
    qzsysfile_ListFiles(names, folder, qzstring("*.mp3"), true, true);
    for (const qzstring_u8& name : names)
    {
        const qzstring song = qzstring::ConstructFromBytes(name);
        if (!Contains(songs, song))
        {
            songs.PushBack(song);
        }
    }
}
} // namespace

qzmusic::qzmusic(std::unique_ptr<qzmusic_player> player)
    : m_Player(std::move(player))
{
}

qzmusic::~qzmusic()
{
    // Takes no lock, so no other thread may still be using the object.
    if (m_Player != nullptr && m_Player->HasFile())
    {
        m_Player->Release();
    }
}

void qzmusic::SetPlayer(std::unique_ptr<qzmusic_player> player)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // The assignment destroys the old player while the lock is held. The flags described its song,
    // so they are reset; mode, playlist and volume stay for the next start.
    m_Player = std::move(player);
    m_Playing = false;
    m_Paused = false;
    m_SongLoaded = false;
}

void qzmusic::Init(int32_t mode, const qzstring& programFolder, const qzstring& userFolder, float volume,
                   qzlist<qzstring>& saved)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_ProgramFolder = programFolder;
    m_UserFolder = userFolder;
    m_Playlist.Clear();
    m_Songs.Clear();
    // A name found in both folders is listed once. That is enough, because the folder is chosen
    // anew whenever a song is picked.
    ListSongs(m_Songs, m_UserFolder);
    ListSongs(m_Songs, m_ProgramFolder);
    qzsysdebug::Debug(false, "qzmusic", "(%d mp3 files found)", m_Songs.GetCount());

    // An empty saved list stands for all songs. Otherwise the saved order is kept and missing
    // names are dropped: A, B, C without a file for B becomes A, C, in the caller's list too. If
    // none is left, the playlist is empty and music goes off whatever the mode.
    if (!saved.IsEmpty())
    {
        for (const qzstring& name : saved)
        {
            if (Contains(m_Songs, name))
            {
                m_Playlist.PushBack(name);
            }
        }
        // Songs that are gone leave the setting.
        if (m_Playlist.GetCount() < saved.GetCount())
        {
            saved = m_Playlist;
        }
    }
    else
    {
        m_Playlist = m_Songs;
    }
    qzsysdebug::Debug(false, "qzmusic", "  (playlist = %d songs)", m_Playlist.GetCount());
    m_Volume = volume;
    m_Current = m_Playlist.GetCount(); // the first sequential pick is 0, the first random one unrestricted

    if (!m_Playlist.IsEmpty() && mode == kModeSequential)
    {
        qzmusic_Log("play all songs sequential\n");
        // The mode must be set before StartLocked, because picking a song does nothing while it is
        // off. If a song is already playing, StartLocked returns at once and the new playlist
        // counts from the next pick.
        m_Mode = kModeSequential;
        StartLocked();
    }
    else if (!m_Playlist.IsEmpty() && mode == kModeRandom)
    {
        qzmusic_Log("play songs randomly\n");
        m_Mode = kModeRandom;
        StartLocked();
    }
    else
    {
        qzmusic_Log("off\n");
        m_Mode = kModeOff;
        if (m_Playing)
        {
            if (m_Player != nullptr)
            {
                m_Player->Stop();
            }
            m_Playing = false;
            m_Paused = false;
        }
    }
}

void qzmusic::PlayNextSong()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    PlayNextSongLocked();
}

void qzmusic::PlayNextSongLocked()
{
    const uint64_t n = m_Playlist.GetCount();
    if (m_Mode == kModeOff || n == 0)
    {
        return;
    }
    if (m_Mode == kModeSequential)
    {
        // Wraps after the last entry: three songs run 0, 1, 2, 0. The count that Init stores as
        // the index also leads to 0.
        m_Current = m_Current + 1 >= n ? 0 : m_Current + 1;
    }
    else if (n == 1)
    {
        // Needs its own case: the loop below refuses the current index and would never end with a
        // single song.
        m_Current = 0;
    }
    else
    {
        // Single precision as the pick has always been made: x0 × 2^-32 can round up to n, which is redrawn.
        uint64_t pick = n;
        // Starting at n makes the loop run at least once, and the same song is never picked twice
        // in a row. With 3 songs, a unit of 0.5 gives 1.5 and so index 1, which is redrawn if it
        // is the current one.
        while (pick == n || pick == m_Current)
        {
            const float unit = float(qzrandom_generator.Next()) * 2.3283064365386963e-10f;
            pick = uint64_t(unit * float(n));
        }
        m_Current = pick;
    }

    const qzstring& name = m_Playlist[m_Current];
    qzstring path;
    if (m_UserFolder.GetLength() > 0)
    {
        path = m_UserFolder.Concat(name);
    }
    // The user folder wins; a file that is missing or empty there is taken from the program folder
    // instead. The folder and name are joined without adding a separator here.
    if (m_UserFolder.GetLength() == 0 || qzsysfile_GetFileSize(path) <= 0)
    {
        path = m_ProgramFolder.Concat(name);
    }
    if (m_Player != nullptr)
    {
        m_Player->PlayFile(path);
        // Records that a path was handed over, not that the player could open it.
        m_SongLoaded = true;
    }
}

bool qzmusic::ReplacePlaylist(const qzlist<qzstring>& list)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    bool same = list.GetCount() == m_Playlist.GetCount();
    for (uint64_t i = 0; same && i < list.GetCount(); ++i)
    {
        same = list[i] == m_Playlist[i];
    }
    // An unchanged list, order included, leaves the current song undisturbed.
    if (same)
    {
        return false;
    }
    if (m_Playing && m_Player != nullptr)
    {
        m_Player->Stop();
    }
    m_Playing = false;
    m_Paused = false;
    // Must be cleared before the pick below, so that the later test tells whether a new song was
    // really handed over; with the mode off none is.
    m_SongLoaded = false;
    m_Playlist = list;
    // The last index, so that the next song in sequential order is the first.
    m_Current = list.GetCount() > 0 ? list.GetCount() - 1 : 0;
    if (list.GetCount() == 0)
    {
        return true;
    }
    PlayNextSongLocked();
    if (m_SongLoaded && m_Player != nullptr)
    {
        m_Player->SetVolume(ToPlayerVolume(m_Volume));
        m_Player->Pause();
        m_Player->Run();
        m_Playing = true;
        m_Paused = false;
    }
    return true;
}

void qzmusic::Start()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    StartLocked();
}

void qzmusic::StartLocked()
{
    // This also holds for a paused song, which ResumeSong or RestartSong sets going again.
    if (m_Playing)
    {
        return;
    }
    // A song loaded earlier is kept and played from its beginning, so stopping through SetMode and
    // starting again does not move on in the playlist.
    if (!m_SongLoaded)
    {
        PlayNextSongLocked();
    }
    if (!m_SongLoaded || m_Player == nullptr)
    {
        return;
    }
    m_Player->Stop();
    m_Player->Rewind();
    m_Player->SetVolume(ToPlayerVolume(m_Volume));
    m_Player->Pause();
    m_Player->Run();
    m_Playing = true;
    m_Paused = false;
}

void qzmusic::RestartSong()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Player == nullptr || !m_SongLoaded)
    {
        return;
    }
    m_Player->Rewind();
    // A playing song only needs the rewind; a paused one must also be set running.
    if (m_Paused)
    {
        m_Player->SetVolume(ToPlayerVolume(m_Volume));
        m_Player->Pause();
        m_Player->Run();
        m_Paused = false;
    }
}

void qzmusic::SetMode(int32_t mode)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // An unknown mode counts as off. Switching between sequential and random leaves the current
    // song alone and shows only at the next pick.
    m_Mode = (mode == kModeSequential || mode == kModeRandom) ? mode : kModeOff;
    if (m_Mode == kModeOff && m_Playing)
    {
        if (m_Player != nullptr)
        {
            m_Player->Stop();
        }
        m_Playing = false;
        m_Paused = false;
    }
}

void qzmusic::ApplyPlayMode(int32_t mode)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Mode = (mode == kModeSequential || mode == kModeRandom) ? mode : kModeOff;
    m_Paused = false;
    if (m_Player != nullptr)
    {
        // Unlike SetMode, this stops whatever is playing and moves to another song at once, even
        // if the mode is the same as before.
        m_Player->Stop();
    }
    m_Playing = false;
    if (m_Mode == kModeOff)
    {
        return;
    }
    PlayNextSongLocked();
    if (m_Player == nullptr || !m_SongLoaded)
    {
        return;
    }
    m_Player->SetVolume(ToPlayerVolume(m_Volume));
    m_Player->Pause();
    m_Player->Run();
    m_Playing = true;
}

void qzmusic::SetVolume(float volume)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // Kept even when nothing plays, since each start passes m_Volume to the player again.
    m_Volume = volume;
    if (m_Playing && m_Player != nullptr)
    {
        m_Player->SetVolume(ToPlayerVolume(volume));
    }
}

int32_t qzmusic::ToPlayerVolume(float volume)
{
    // The test is negated because any comparison with NaN is false. Above the limit the scale is
    // logarithmic: 1.0 gives 0, 0.5 gives -693 and 0.001 gives -6907, from where it drops straight
    // to -10000.
    if (!(volume >= 0.001f))
    {
        return -10000; // silence; also for NaN
    }
    return int32_t(std::log(double(volume)) * 1000.0);
}

void qzmusic_Log(const qzstring_view& text)
{
    qzsysdebug::Debug(false, "qzmusic", text);
}

void qzmusic::PauseSong()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Player != nullptr && m_Playing && !m_Paused)
    {
        m_Player->Pause();
        m_Paused = true;
    }
}

void qzmusic::ResumeSong()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Player != nullptr && m_Paused)
    {
        m_Player->SetVolume(ToPlayerVolume(m_Volume));
        m_Player->Pause();
        m_Player->Run();
        m_Paused = false;
    }
}

void qzmusic::CheckSongEnd()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Player == nullptr)
    {
        return;
    }
    int64_t current = 0;
    int64_t stop = 0;
    // Unknown positions also count as an ended song. In these units a three-minute song has a stop
    // of 1800000000, and a current position up to 9999 is still treated as not started.
    const bool known = m_Player->GetPositions(current, stop);
    // 10000 units are 1 ms: a song that has not even started counts as ended, so a song that fails to load is
    // not waited on for good.
    if (known && current < stop && current / 10000 != 0)
    {
        return;
    }
    PlayNextSongLocked();
    m_Player->SetVolume(ToPlayerVolume(m_Volume));
    m_Player->Pause();
    m_Player->Run();
    m_Paused = false;
    m_Playing = true;
}

bool qzmusic::GetSongPositions(int64_t& current, int64_t& stop)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // Zeroed first, so the caller gets defined values even without a player.
    current = 0;
    stop = 0;
    return m_Player != nullptr && m_Player->GetPositions(current, stop);
}
