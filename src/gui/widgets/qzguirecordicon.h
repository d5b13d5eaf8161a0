#pragma once
#include "gui/base/qzguiitem.h"

// The recording window's symbols: skin element 0 record, 1 play, 2 pause, 3 stop, each with its disabled and
// pointer-over looks, under the pointing finger. The owner picks the symbol with SetSkinElement and sizes it. Owned by
// its frame; render thread.
class qzguirecordicon : public qzguiitem
{
public:
    static constexpr int32_t kRecord = 0;
    static constexpr int32_t kPlay = 1;
    static constexpr int32_t kPause = 2;
    static constexpr int32_t kStop = 3;

    qzguirecordicon(); // the skin applied: the record symbol at the image's size

    std::string_view GetTypeName() const override { return "qzguirecordicon"; }

    const qzguiskin& GetSkin() const override;
};
