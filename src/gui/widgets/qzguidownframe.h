#pragma once
#include "gui/base/qzguiframe.h"

// The sunken frame that its users fill; no behaviour of its own. Owned by its frame; render thread.
class qzguidownframe : public qzguiframe
{
public:
    qzguidownframe();

    std::string_view GetTypeName() const override { return "qzguidownframe"; }

    const qzguiskin& GetSkin() const override;
};
