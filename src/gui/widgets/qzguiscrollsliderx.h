#pragma once
#include "gui/base/qzguiframe.h"

class qzguiscrollbaraxis;

// The horizontal bar's slider; its left layout margin is its position along the track. Render thread.
class qzguiscrollsliderx : public qzguiframe
{
public:
    explicit qzguiscrollsliderx(qzguiscrollbaraxis* bar);

    std::string_view GetTypeName() const override { return "qzguiscrollsliderx"; }

    const qzguiskin& GetSkin() const override;

    void OnDragBegin(int x, int y) override;
    void OnDragMove(int dx, int dy) override;

private:
    int32_t m_DragStart = 0;
    qzguiscrollbaraxis* m_Bar;
};
