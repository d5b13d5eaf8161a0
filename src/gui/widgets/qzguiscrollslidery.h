#pragma once
#include "gui/base/qzguiitem.h"

class qzguiscrollbaraxis;

// The vertical bar's slider, a plain item; its top layout margin is its position along the track. Render thread.
class qzguiscrollslidery : public qzguiitem
{
public:
    explicit qzguiscrollslidery(qzguiscrollbaraxis* bar);

    std::string_view GetTypeName() const override { return "qzguiscrollslidery"; }

    const qzguiskin& GetSkin() const override;

    void OnDragBegin(int x, int y) override;
    void OnDragMove(int dx, int dy) override;

private:
    int32_t m_DragStart = 0;
    qzguiscrollbaraxis* m_Bar;
};
