#pragma once
#include <cstdint>

class qzstring;

// The music player as the music list drives it: one file at a time, loaded by PlayFile and then run. The
// devices layer implements it; the tests fake it. With no file loaded every call but PlayFile does nothing
// (GetPositions answers false). Called under the music list's lock.
class qzmusic_player
{
public:
    virtual ~qzmusic_player() = default;

    virtual void PlayFile(const qzstring& path) = 0; // releases any previous file; loaded, not running
    virtual void Release() = 0;                      // stops and releases the file
    virtual bool HasFile() const = 0;

    virtual void Stop() = 0;
    virtual void Rewind() = 0; // to position 0, the stop position unchanged
    virtual void Pause() = 0;
    virtual void Run() = 0;
    virtual void SetVolume(int32_t hundredthsOfDecibel) = 0; // -10000 silence, 0 full
    virtual bool GetPositions(int64_t& current, int64_t& stop) = 0;
};
