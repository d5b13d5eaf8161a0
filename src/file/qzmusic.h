#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <cstdint>
#include <memory>
#include <mutex>

class qzmusic_player;
class qzstring_view;

// The background music: the mp3 files of the program's and the user's music folders, the playlist chosen
// from them, the play mode and the volume; it picks and loads the next song into the player. The compute
// thread (end of song) and the render thread (GUI) both call it; one lock keeps their calls apart.
class qzmusic
{
public:
    enum : int32_t
    {
        kModeOff = 0,
        kModeSequential = 1,
        kModeRandom = 2,
    };

    explicit qzmusic(std::unique_ptr<qzmusic_player> player = nullptr);
    qzmusic(const qzmusic&) = delete;
    qzmusic& operator=(const qzmusic&) = delete;
    ~qzmusic(); // releases the player's file and deletes the player

    // The one player; a previous one is deleted.
    void SetPlayer(std::unique_ptr<qzmusic_player> player);

    // Lists the songs (user folder first, then program-folder names not yet present), builds the playlist
    // from saved (shortening saved when songs are gone) or from every song, and starts playing in mode 1 or
    // 2 when there is anything to play; otherwise the mode becomes 0.
    void Init(int32_t mode, const qzstring& programFolder, const qzstring& userFolder, float volume,
              qzlist<qzstring>& saved);

    void PlayNextSong(); // loads the next song by the mode; nothing in mode 0 or with an empty playlist
    void Start();        // runs the player from the start of the song, loading one first if needed
    // A model's restart: the loaded song goes back to its start and keeps playing; a paused one runs again. A
    // stopped player stays stopped, so music the pilot turned off stays off.
    void RestartSong();
    void SetMode(int32_t mode); // 0 stops the player
    // The settings window's play-mode choice in one step under the lock, since the compute thread also reaches the
    // music: 0 stops the player; 1 and 2 stop it, load the next song, set the volume, pause and run.
    void ApplyPlayMode(int32_t mode);
    void SetVolume(float volume);
    // Makes list the playlist and plays its first song (in sequential order) when it has any; a playing song
    // stops first. False, with nothing changed, when list already is the playlist.
    bool ReplacePlaylist(const qzlist<qzstring>& list);

    // Volume 0..1 to the player's hundredths of a decibel: int(ln v × 1000), -10000 below 0.001.
    static int32_t ToPlayerVolume(float volume);

    // The simulator's check every 100 compute steps: when the player cannot tell its positions, stands at or past
    // the stop position, or has played less than 1 ms, the next song starts (volume, pause, run) and the player
    // counts as playing, not paused.
    void CheckSongEnd();
    // The player's current and stop positions (100-ns units); false without player or song.
    bool GetSongPositions(int64_t& current, int64_t& stop);

    bool HasPlayer() const { return m_Player != nullptr; }

    // The music key's pause: the song stops where it is and goes on from there at the volume then set.
    void PauseSong();
    void ResumeSong();

    bool IsPaused() const { return m_Paused; }

    bool IsPlaying() const { return m_Playing; }

    bool IsSongLoaded() const { return m_SongLoaded; }

    int32_t GetMode() const { return m_Mode; }

    uint64_t GetCurrent() const { return m_Current; }

    float GetVolume() const { return m_Volume; }

    const qzlist<qzstring>& GetSongs() const { return m_Songs; }

    const qzlist<qzstring>& GetPlaylist() const { return m_Playlist; }

private:
    void PlayNextSongLocked();
    void StartLocked();

    std::mutex m_Mutex; // PlayNextSong, Start, mode and playlist changes
    std::unique_ptr<qzmusic_player> m_Player;
    bool m_Playing = false;
    bool m_SongLoaded = false;
    bool m_Paused = false; // by PauseSong
    int32_t m_Mode = kModeOff;
    uint64_t m_Current = 0;   // playlist index of the song last chosen
    float m_Volume = 1.0f;    // 0..1
    qzstring m_ProgramFolder; // "music/" beside the program
    qzstring m_UserFolder;    // the user data folder's "music/"
    qzlist<qzstring> m_Songs; // file names with extension, no folder
    qzlist<qzstring> m_Playlist;
};

void qzmusic_Log(const qzstring_view& text); // one text under "qzmusic"
