#pragma once
#include "system/qzsysinputdevice.h"

#include <cstdint>

// The mouse as the keyboard/mouse controller's input device: two axes "Mouse X" and "Mouse Y" from a
// position that the flight module's mouse steering moves. One instance (Get), never entered in the registry,
// so a game controller that happens to carry the same id cannot feed it. Render thread only.
class qzsysinputdevice_mouse : public qzsysinputdevice
{
public:
    static constexpr int32_t kKind = 4;
    static constexpr uint64_t kId = 1;
    static constexpr int32_t kPositionLimit = 32768; // the steering keeps x and y within ±this

    qzsysinputdevice_mouse();

    static qzsysinputdevice_mouse& Get();

    // Rebuilds the two axes (value = position × 2^-16 + 0.5) and copies them into info; no buttons. Returns 1.
    int32_t Update(qzsysinputdevice_info& info) override;

    void SetPosition(int32_t x, int32_t y);

    int32_t GetX() const { return m_X; }

    int32_t GetY() const { return m_Y; }

    void SetSensitivity(float sensitivity) { m_Sensitivity = sensitivity; }

    float GetSensitivity() const { return m_Sensitivity; }

private:
    float m_Sensitivity = 1.0f; // factor of the steering's movement
    int32_t m_X = 0;            // -32768 .. 32768
    int32_t m_Y = 0;
};
