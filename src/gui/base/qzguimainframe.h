#pragma once
#include "gui/base/qzguiframe.h"

// The skinned panel that holds a window's content (every window but the plain style-1 ones). Owned by its window;
// render thread.
class qzguimainframe : public qzguiframe
{
public:
    std::string_view GetTypeName() const override { return "qzguimainframe"; }

    const qzguiskin& GetSkin() const override;
};
