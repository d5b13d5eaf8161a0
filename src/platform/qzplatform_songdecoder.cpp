/*
 * Turns a song file into 16-bit frames through one libsndfile handle. Open lets the library parse
 * the header and copies the rate, length and channel counts from it; Read and Seek then work on
 * the handle's own position, so a Read goes on where the last Read or Seek left off. With no
 * handle open, Read gives 0 and Seek false.
 */
#include "platform/qzplatform_songdecoder.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

qzplatform_songdecoder::~qzplatform_songdecoder()
{
    Close();
}

qzplatform_songdecoder::result qzplatform_songdecoder::Open(const std::string& utf8Path)
{
    Close();
    // Close keeps the failure text, so the text of an earlier file has to be cleared here.
    m_Failure.clear();
    // A folder would open and then read as an unknown format; it is no song file at all.
    struct stat status = {};
    if (stat(utf8Path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        m_Failure = "no such file";
        return result::not_found;
    }
    SF_INFO info = {};
    SNDFILE* file = sf_open(utf8Path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        // A failed open leaves no handle to ask, so code and text come from the library's global
        // error state.
        const int code = sf_error(nullptr);
        m_Failure = sf_strerror(nullptr);
        switch (code)
        {
        case SF_ERR_UNRECOGNISED_FORMAT:
            return result::unrecognised;
        case SF_ERR_MALFORMED_FILE:
            return result::malformed;
        case SF_ERR_UNSUPPORTED_ENCODING:
            return result::unsupported;
        default:
            return result::failed;
        }
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
    {
        sf_close(file);
        m_Failure = "no audio stream";
        return result::malformed;
    }
    m_File = file;
    m_FileChannels = uint32_t(info.channels);
    m_Channels = std::min<uint32_t>(m_FileChannels, 2);
    m_Rate = uint32_t(info.samplerate);
    m_Frames = int64_t(info.frames);
    return result::ok;
}

void qzplatform_songdecoder::Close()
{
    if (m_File != nullptr)
    {
        sf_close(m_File);
    }
    m_File = nullptr;
    m_Channels = 0;
    m_FileChannels = 0;
    m_Rate = 0;
    m_Frames = 0;
}

int64_t qzplatform_songdecoder::Read(int16_t* interleaved, int64_t frames)
{
    if (m_File == nullptr || interleaved == nullptr || frames <= 0)
    {
        return 0;
    }
    sf_count_t got = 0;
    if (m_FileChannels == m_Channels)
    {
        got = sf_readf_short(m_File, interleaved, frames);
    }
    else
    {
        // The library reads whole frames, so the buffer needs room for every channel: 1024 frames
        // of 6 channels take 6144 samples, of which frame i keeps samples 6i and 6i + 1.
        std::vector<int16_t> all(size_t(frames) * m_FileChannels);
        got = sf_readf_short(m_File, all.data(), frames);
        for (sf_count_t i = 0; i < got; ++i)
        {
            interleaved[2 * i] = all[size_t(i) * m_FileChannels];
            interleaved[2 * i + 1] = all[size_t(i) * m_FileChannels + 1];
        }
    }
    if (got <= 0)
    {
        // No frames can mean the end or an error; only an error changes the failure text.
        const int code = sf_error(m_File);
        if (code != SF_ERR_NO_ERROR)
        {
            m_Failure = sf_error_number(code);
        }
        return 0;
    }
    return int64_t(got);
}

bool qzplatform_songdecoder::Seek(int64_t frame)
{
    if (m_File == nullptr)
    {
        return false;
    }
    // m_Frames itself is allowed: it is the position just behind the last frame.
    const int64_t to = std::clamp<int64_t>(frame, 0, m_Frames);
    return sf_seek(m_File, sf_count_t(to), SEEK_SET) == sf_count_t(to);
}
