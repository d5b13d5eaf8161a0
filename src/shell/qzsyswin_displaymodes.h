#pragma once
#include "core/memory/qzlist.h"
#include "platform/qzplatform_video.h"

#include <cstdint>

// One full-screen mode as the graphics settings offer it.
struct qzsyswin_displaymode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits_per_pixel = 0;
    int32_t frequency = 0; // Hz; 0 when the display does not say
    int32_t reserved = 0;
};

// The display modes of the primary display: every record the system listed, kept whole, and the accepted
// full-screen modes without near-duplicates, largest first. Filled by the window thread at its start.
class qzsyswin_displaymodes
{
public:
    void Clear();

    // Keeps the record. Accepts it as a full-screen mode (logged "(WxHxBxF) ") unless the list holds that size
    // within 4 Hz already, or it is not 17 to 32 bits deep, 16 to 16384 pixels wide and high and at least the
    // minimum client size. True when accepted.
    bool Add(const qzplatform_displaymode& mode, int32_t minWidth, int32_t minHeight);
    // Larger width first, then larger height.
    void Sort();
    static int Compare(const qzsyswin_displaymode& a, const qzsyswin_displaymode& b);

    const qzlist<qzplatform_displaymode, 4>& GetRawModes() const { return m_Raw; }

    const qzlist<qzsyswin_displaymode, 4>& GetModes() const { return m_Modes; }

private:
    qzlist<qzplatform_displaymode, 4> m_Raw;
    qzlist<qzsyswin_displaymode, 4> m_Modes;
};
