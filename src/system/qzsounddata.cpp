/*
 * Ties an engine buffer's lifetime to this object through a weak reference, so a sound can outlive
 * the audio engine.
 */
#include "system/qzsounddata.h"

#include "platform/qzplatform_audio.h"

#include <utility>

qzsounddata::qzsounddata(const qzstring_path& key, std::weak_ptr<qzplatform_audio> engine)
    : m_Key(key)
    , m_Engine(std::move(engine))
{
}

qzsounddata::~qzsounddata()
{
    if (m_Source == 0)
    {
        return;
    }
    if (std::shared_ptr<qzplatform_audio> engine = m_Engine.lock())
    {
        engine->DeleteBuffer(m_Source);
    }
}

bool qzsounddata::CreateSource(qzlist<uint8_t>&& samples, uint32_t bits, float frequency)
{
    // The samples are kept even when the engine is gone; m_Source then stays 0 and the destructor
    // frees nothing.
    m_Samples = std::move(samples);
    std::shared_ptr<qzplatform_audio> engine = m_Engine.lock();
    if (!engine)
    {
        return false;
    }
    m_Source = engine->CreateBuffer(m_Samples.data, m_Samples.count, bits, double(frequency));
    return m_Source != 0;
}
