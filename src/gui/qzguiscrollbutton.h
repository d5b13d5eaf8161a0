#pragma once
#include "gui/qzguiframe.h"

// An arrow button at either end of a scroll bar; it takes the mouse as a whole. Render thread.
class qzguiscrollbutton : public qzguiframe
{
public:
    std::string_view GetTypeName() const override { return "qzguiscrollbutton"; }
};
