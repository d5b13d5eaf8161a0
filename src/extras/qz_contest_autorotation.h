#pragma once
#include "extras/qz_contest_spotlanding.h"

#include <cstdint>

// The autorotation landing contest: a helicopter climbs to the pad's height, switches to autorotation and lands in
// the pad's circle, five times per round. A spot landing window with its own pads, texts, opening and start. Made
// once by the framework; the GUI root owns it. Render thread only.
class qz_contest_autorotation : public qz_contest_spotlanding
{
public:
    qz_contest_autorotation();

    void Open() override;
    void Start() override;

protected:
    int32_t GetPadListKind() const override;
};
