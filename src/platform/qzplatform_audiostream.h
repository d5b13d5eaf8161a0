#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class qzplatform_audio;
class qzplatform_songdecoder;

// A streaming voice of the sound engine: one source of its own fed by a decoder through four queued buffers. A
// thread of its own refills the buffers that have played; Pump does the same step on the caller's thread (a
// loopback test pumps before each render, so the queue never runs dry however the threads are scheduled).
// Positions are frames of the song. Owned by one user, whose calls may come from any thread; the engine must
// outlive the voice.
class qzplatform_audiostream
{
public:
    static constexpr uint32_t kBuffers = 4;
    static constexpr uint32_t kBufferFrames = 8192; // about 0.19 s at 44.1 kHz

    // decoder: open. Starts paused at the decoder's read position, as frame 0. IsReady tells whether the
    // engine gave a source.
    qzplatform_audiostream(std::shared_ptr<qzplatform_audio> engine, std::unique_ptr<qzplatform_songdecoder> decoder);
    qzplatform_audiostream(const qzplatform_audiostream&) = delete;
    qzplatform_audiostream& operator=(const qzplatform_audiostream&) = delete;
    ~qzplatform_audiostream(); // stops the thread, then the source; source and buffers go

    bool IsReady() const { return m_Source != 0; }

    void Play();  // from where it stands
    void Pause(); // where it stands
    void Seek(int64_t frame);
    void SetGain(double gain); // 0..1, linear
    // Frames played since the song's start, and the song's length: the declared one, or where decoding ended
    // when that came earlier (or later). At the end current equals length.
    void GetPositions(int64_t& current, int64_t& length);

    uint32_t GetRate() const { return m_Rate; }

    // Decoding stopped before the declared end; the decoder's text says why (may be empty).
    bool HasEndedEarly(std::string& failure);

    void Pump();

private:
    void PumpLocked();
    void FillLocked();
    void Run();

    std::shared_ptr<qzplatform_audio> m_Engine;
    std::unique_ptr<qzplatform_songdecoder> m_Decoder;
    uint32_t m_Rate = 0;
    uint32_t m_Format = 0; // AL format of the decoder's channels
    uint32_t m_Channels = 0;

    std::mutex m_Mutex; // everything below, and the decoder
    uint32_t m_Source = 0;
    uint32_t m_Buffers[kBuffers] = {};
    int64_t m_BufferFrames[kBuffers] = {}; // frames queued in each buffer
    std::vector<uint32_t> m_Free;          // buffer slots not queued
    std::vector<int16_t> m_Scratch;
    bool m_Playing = false;
    bool m_DecoderDone = false;
    bool m_EndedEarly = false;
    int64_t m_Base = 0;    // song frame at the start of the first buffer still queued
    int64_t m_Decoded = 0; // song frame the decoder reads next
    int64_t m_Length = 0;  // frames

    std::mutex m_WakeMutex;
    std::condition_variable m_Wake;
    bool m_Stop = false; // under m_WakeMutex
    std::thread m_Thread;
};
