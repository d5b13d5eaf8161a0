#pragma once
#include "gui/base/qzguiframe.h"

class qzguiarrow;

// The flat button of column headers, hit by its skin's shape as one unit. Kind 1 carries a hidden arrow in a
// 12 × 12 holder at its right edge, which owners show and turn, e.g. as a sort marker. Owned by its frame;
// render thread.
class qzguiflat : public qzguiframe
{
public:
    explicit qzguiflat(int kind);

    std::string_view GetTypeName() const override { return "qzguiflat"; }

    const qzguiskin& GetSkin() const override;

    // None unless kind 1.
    qzguiarrow* GetArrow() const { return m_Arrow; }

private:
    qzguiarrow* m_Arrow = nullptr; // a grandchild, or none
};
