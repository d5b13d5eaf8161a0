/*
 * Measures, gates, encodes, buffers and mixes voice in frames of 960 samples. On the sending side
 * a frame's level is compared with the activation threshold, and the encoder turns a frame into an
 * Opus packet. On the receiving side a jitter buffer per sender orders the packets, and each Pop
 * moves playback on by one frame, whether or not its packet came. Mix then joins the senders'
 * frames into one. Encoder and decoder carry state from frame to frame, so each needs its stream
 * in order.
 */
#include "net/qzsysnet_vcaudio.h"

#include "net/qzsysnet_vcprotocol.h"

#include <opus/opus.h>

#include <algorithm>
#include <cmath>

double qzsysnet_vcaudio::LevelDbfs(const float* samples, int32_t count)
{
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        sum += double(samples[i]) * double(samples[i]);
    }
    // The cut-off of 1e-6 is exactly -120 dB, so the scale meets kSilenceDbfs without a jump and
    // log10 is not given 0. A constant 0.1 reads -20 dBFS.
    const double rms = count > 0 ? std::sqrt(sum / count) : 0.0;
    // A full-scale sine has an RMS of 1/sqrt(2): -3 dBFS.
    return rms > 1e-6 ? 20.0 * std::log10(rms) : kSilenceDbfs;
}

double qzsysnet_vcaudio::ActivationThresholdDbfs(float handedLevel)
{
    // clamp would let NaN through, and a NaN threshold makes the comparison in ShouldSend false
    // for every level. Treated as 0, it gives -50 dBFS.
    const float level = std::isnan(handedLevel) ? 0.0f : std::clamp(handedLevel, -30.0f, 30.0f);
    return -50.0 + double(level);
}

// A level equal to the threshold is not sent. With a handed level of 10 the threshold is -40 dBFS,
// so a frame at -45 is held back that would pass at 0. Silence, at -120, lies below the lowest
// threshold of -80.
bool qzsysnet_vcaudio::ShouldSend(double levelDbfs, float handedLevel, bool inputHeld)
{
    return !inputHeld && levelDbfs > ActivationThresholdDbfs(handedLevel);
}

// Amplitude, not power, hence the divisor 20: 0 dB gives 1, -20 dB gives 0.1.
float qzsysnet_vcaudio::GainOfDb(double db)
{
    return float(std::pow(10.0, db / 20.0));
}

void qzsysnet_vcaudio::Mix(const std::vector<mix_input>& inputs, double playbackDb, float* out)
{
    // Cleared before the mute test, so the caller gets a full frame of silence even when nothing
    // is mixed.
    std::fill(out, out + kFrameSamples, 0.0f);
    if (playbackDb <= kMuteThresholdDb)
    {
        return;
    }
    const float playback = GainOfDb(playbackDb);
    for (const mix_input& input : inputs)
    {
        if (input.muted || input.frame == nullptr)
        {
            continue;
        }
        // Multiplying gains adds their decibels: -6 dB for the sender and -14 dB for playback make
        // -20 dB, a factor of 0.1.
        const float gain = GainOfDb(input.gain_db) * playback;
        for (int32_t i = 0; i < kFrameSamples; ++i)
        {
            out[i] += gain * input.frame[i];
        }
    }
    // Limited only after the whole sum: 0.8 + 0.7 - 0.6 gives 0.9, whereas limiting after each
    // sender would give 0.4.
    for (int32_t i = 0; i < kFrameSamples; ++i)
    {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

qzsysnet_vcencoder::qzsysnet_vcencoder()
{
    int error = 0;
    m_Encoder = opus_encoder_create(qzsysnet_vcaudio::kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK)
    {
        // A null encoder is the mark of failure: IsReady turns false and Encode returns an empty
        // packet.
        m_Encoder = nullptr;
        return;
    }
    opus_encoder_ctl(m_Encoder, OPUS_SET_BITRATE(qzsysnet_vcaudio::kBitrate));
    // Speech keeps the encoder in the modes that carry in-band FEC.
    opus_encoder_ctl(m_Encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    opus_encoder_ctl(m_Encoder, OPUS_SET_INBAND_FEC(1));
    // In-band FEC also needs an expected loss above 0; at 0 the encoder would add no recovery data
    // for Pop to use.
    opus_encoder_ctl(m_Encoder, OPUS_SET_PACKET_LOSS_PERC(10));
}

qzsysnet_vcencoder::~qzsysnet_vcencoder()
{
    if (m_Encoder != nullptr)
    {
        opus_encoder_destroy(m_Encoder);
    }
}

std::vector<uint8_t> qzsysnet_vcencoder::Encode(const float* frame)
{
    if (m_Encoder == nullptr)
    {
        return {};
    }
    // Sized for the largest packet, then cut to the real length. At 24 kbit/s a 20 ms frame
    // averages about 60 bytes.
    std::vector<uint8_t> packet(qzsysnet_vc::kMaxOpusPacket);
    const opus_int32 length =
        opus_encode_float(m_Encoder, frame, qzsysnet_vcaudio::kFrameSamples, packet.data(), opus_int32(packet.size()));
    if (length <= 0)
    {
        return {};
    }
    packet.resize(size_t(length));
    return packet;
}

qzsysnet_vcjitterbuffer::qzsysnet_vcjitterbuffer()
{
    int error = 0;
    m_Decoder = opus_decoder_create(qzsysnet_vcaudio::kSampleRate, 1, &error);
    if (error != OPUS_OK)
    {
        m_Decoder = nullptr;
    }
}

qzsysnet_vcjitterbuffer::~qzsysnet_vcjitterbuffer()
{
    if (m_Decoder != nullptr)
    {
        opus_decoder_destroy(m_Decoder);
    }
}

bool qzsysnet_vcjitterbuffer::Push(uint32_t sequence, const uint8_t* packet, uint32_t length)
{
    // This looks only at the packet's framing. A packet that passes but fails to decode becomes
    // silence in Pop.
    if (length == 0 || length > qzsysnet_vc::kMaxOpusPacket ||
        opus_packet_get_nb_frames(packet, opus_int32(length)) < 1)
    {
        ++m_Refused;
        return false;
    }
    // The signed difference works across the 32-bit wrap: with m_Next at 2, sequence 0xFFFFFFFF
    // gives -3 and is late. Before playback starts there is no position to be late for.
    if (m_Playing && int32_t(sequence - m_Next) < 0)
    {
        ++m_Late;
        return false;
    }
    if (m_Packets.size() >= qzsysnet_vcaudio::kMaxFrames)
    {
        // More than 200 ms waiting: the oldest goes, the buffer never grows past its bound.
        m_Packets.erase(m_Packets.begin());
        // Playback skips to the oldest packet left, so Pop does not conceal the dropped one. With
        // 10 to 19 held and 20 arriving, 10 goes and m_Next becomes 11.
        if (m_Playing)
        {
            m_Next = m_Packets.empty() ? sequence : m_Packets.begin()->first;
        }
    }
    // Copies the bytes, so the caller may reuse its buffer. A repeated sequence number replaces
    // the held packet.
    m_Packets[sequence].assign(packet, packet + length);
    return true;
}

bool qzsysnet_vcjitterbuffer::Pop(float* frame)
{
    if (m_Decoder == nullptr)
    {
        return false;
    }
    if (!m_Playing)
    {
        // Waiting for three packets lets early disorder settle: if 7, 5 and 6 arrive, playback
        // starts at 5. Once started, gaps are filled instead of waited out.
        if (m_Packets.size() < qzsysnet_vcaudio::kTargetFrames)
        {
            return false;
        }
        m_Playing = true;
        m_Next = m_Packets.begin()->first;
    }
    const int32_t samples = qzsysnet_vcaudio::kFrameSamples;
    auto found = m_Packets.find(m_Next);
    int decoded = 0;
    if (found != m_Packets.end())
    {
        decoded =
            opus_decode_float(m_Decoder, found->second.data(), opus_int32(found->second.size()), frame, samples, 0);
        m_Packets.erase(found);
    }
    else if (auto after = m_Packets.find(m_Next + 1); after != m_Packets.end())
    {
        // The next packet carries this frame's FEC copy.
        decoded =
            opus_decode_float(m_Decoder, after->second.data(), opus_int32(after->second.size()), frame, samples, 1);
        // The next packet stays in the map, since the following Pop decodes it again for its own
        // frame.
        ++m_Recovered;
    }
    else
    {
        decoded = opus_decode_float(m_Decoder, nullptr, 0, frame, samples, 0);
        ++m_Concealed;
    }
    // An error or a packet of another duration ends as silence. The call still returns true and
    // moves on, so a bad packet costs one frame and does not stall the sender.
    if (decoded != samples)
    {
        std::fill(frame, frame + samples, 0.0f);
    }
    ++m_Next;
    return true;
}
