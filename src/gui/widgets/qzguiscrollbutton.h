#pragma once
#include "gui/base/qzguiframe.h"

// An arrow button at either end of a scroll bar; it takes the mouse as a whole. Its skin has no looks of its own
// (the arrow inside is what shows) but fixes its size. Render thread.
class qzguiscrollbutton : public qzguiframe
{
public:
    std::string_view GetTypeName() const override { return "qzguiscrollbutton"; }

    const qzguiskin& GetSkin() const override;
};
