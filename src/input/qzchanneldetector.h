#pragma once
#include <cstdint>

class qzcontroller_rc;

// Finds the channel that the user moves while a set-up step waits for an input: a channel is reported after
// two counted movements, centre to end (and, in mode 0, end to end as well). Counts persist across steps
// until Reset. Reads the channel values of the controller's last update; render thread only.
class qzchanneldetector
{
public:
    static constexpr int32_t kChannels = 128;

    // Mode 0: an end-to-end swing counts too; any other mode: only movements from the centre count.
    explicit qzchanneldetector(int32_t mode = 0)
        : m_Mode(mode)
    {
    }

    void Reset(qzcontroller_rc* controller); // clears every mark and count
    // Refreshes the device and returns the first channel with two counted movements (its marks cleared),
    // or -1. Nothing without a controller.
    int32_t Step();

    void SetMode(int32_t mode) { m_Mode = mode; }

    int32_t GetMode() const { return m_Mode; }

    float GetDirection() const { return m_Direction; } // 1 when the reported channel was at or above 0

private:
    qzcontroller_rc* m_Controller = nullptr; // not owned
    int32_t m_Mode = 0;
    float m_Direction = 0.0f;
    int32_t m_WasCentred[kChannels] = {};
    int32_t m_ReachedHigh[kChannels] = {};
    int32_t m_ReachedLow[kChannels] = {};
    int32_t m_Count[kChannels] = {};
};
