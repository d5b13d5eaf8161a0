#pragma once
#include "gui/qzguiitem.h"

// A small arrow drawn inside buttons: direction 0 left, 1 right, 2 up, 3 down; the direction also picks the skin
// variant. Render thread.
class qzguiarrow : public qzguiitem
{
public:
    explicit qzguiarrow(int direction);

    std::string_view GetTypeName() const override { return "qzguiarrow"; }

    int GetDirection() const { return m_Direction; }

private:
    int32_t m_Direction;
};
