#pragma once
#include "gui/base/qzguiitem.h"

// A small arrow drawn inside buttons: direction 0 left, 1 right, 2 up, 3 down; the direction is also the skin
// variant drawn. Owned by its frame; render thread.
class qzguiarrow : public qzguiitem
{
public:
    explicit qzguiarrow(int direction = 0);

    std::string_view GetTypeName() const override { return "qzguiarrow"; }

    const qzguiskin& GetSkin() const override;

    // Direction and skin variant together.
    void SetDirection(int direction);

    int GetDirection() const { return m_Direction; }

private:
    int32_t m_Direction = 0;
};
