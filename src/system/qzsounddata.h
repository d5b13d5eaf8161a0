#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"

#include <cstdint>
#include <memory>

class qzplatform_audio;

// One loaded sound: its key (the file path without extension), the engine buffer made from its samples and
// the samples themselves. Shared by every instance of that sound; the sound system's cache only watches it,
// so it dies with its last instance and frees its buffer then (when the engine still exists).
class qzsounddata
{
public:
    qzsounddata(const qzstring_path& key, std::weak_ptr<qzplatform_audio> engine);
    qzsounddata(const qzsounddata&) = delete;
    qzsounddata& operator=(const qzsounddata&) = delete;
    ~qzsounddata();

    // Hands the samples to the engine (bits 8 or 16, mono). False when the engine is gone or refuses them.
    bool CreateSource(qzlist<uint8_t>&& samples, uint32_t bits, float frequency);

    const qzstring_path& GetKey() const { return m_Key; }

    uint32_t GetSource() const { return m_Source; }

    const qzlist<uint8_t>& GetSamples() const { return m_Samples; }

    float GetFrequency() const { return m_Frequency; }

    void SetFrequency(float frequency) { m_Frequency = frequency; }

private:
    qzstring_path m_Key;
    std::weak_ptr<qzplatform_audio> m_Engine; // the engine that owns m_Source
    uint32_t m_Source = 0;                    // engine buffer; 0 for none
    qzlist<uint8_t> m_Samples;
    float m_Frequency = 44100.0f; // Hz
};
