#pragma once
#include <cstdint>
#include <string>

struct sf_private_tag;

// A song file decoded through libsndfile (WAV, FLAC, Ogg Vorbis, Opus, MP3) into interleaved 16-bit frames of
// one or two channels; files of more channels give their first two. One thread at a time.
class qzplatform_songdecoder
{
public:
    enum class result
    {
        ok,
        not_found,    // no such file, or not a regular file
        unrecognised, // not a format the library knows
        malformed,    // a known format, damaged
        unsupported,  // a known format with an encoding the library cannot decode
        failed,       // anything else
    };

    qzplatform_songdecoder() = default;
    qzplatform_songdecoder(const qzplatform_songdecoder&) = delete;
    qzplatform_songdecoder& operator=(const qzplatform_songdecoder&) = delete;
    ~qzplatform_songdecoder(); // closes

    // utf8Path is handed to the system whole. A failure leaves the decoder closed.
    result Open(const std::string& utf8Path);
    void Close();

    bool IsOpen() const { return m_File != nullptr; }

    uint32_t GetChannels() const { return m_Channels; } // 1 or 2 as read

    uint32_t GetRate() const { return m_Rate; } // Hz

    int64_t GetFrames() const { return m_Frames; } // as the file declares them

    // Up to frames frames from the read position into interleaved (room for frames × GetChannels()). Fewer at
    // the end; 0 at the end or when decoding fails, which GetFailure then tells.
    int64_t Read(int16_t* interleaved, int64_t frames);
    // The read position to frame (clamped to the file); false when the file cannot seek.
    bool Seek(int64_t frame);

    // The library's text of the last failure (open or decode); empty when there was none.
    const std::string& GetFailure() const { return m_Failure; }

private:
    sf_private_tag* m_File = nullptr;
    uint32_t m_Channels = 0;     // as read (at most 2)
    uint32_t m_FileChannels = 0; // in the file
    uint32_t m_Rate = 0;
    int64_t m_Frames = 0;
    std::string m_Failure;
};
