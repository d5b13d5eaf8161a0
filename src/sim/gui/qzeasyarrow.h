#pragma once
#include "gui/widgets/qzguiarrow.h"

// The large arrow of the wizard's stick step, drawn from the set-up atlas: skin element 0 left, 1 right, 2 up,
// 3 down, 4 middle, 5 circle, chosen by its users with SetSkinElement. Starts pointing up. Owned by its frame;
// render thread.
class qzeasyarrow : public qzguiarrow
{
public:
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    static constexpr int kUp = 2;
    static constexpr int kDown = 3;
    static constexpr int kMiddle = 4;
    static constexpr int kCircle = 5;

    qzeasyarrow();

    std::string_view GetTypeName() const override { return "qzeasyarrow"; }

    const qzguiskin& GetSkin() const override;

    // Built on first use and kept; made before the set-up atlas loads so that the load resolves it.
    static const qzguiskin& Skin();
};
