#include "gui/qzguiarrow.h"

qzguiarrow::qzguiarrow(int direction)
    : m_Direction(direction)
{
    SetSizing(0, 0);
}
