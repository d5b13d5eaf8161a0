#pragma once
#include "gui/base/qzguiitem.h"

// The horizontal line between groups of pull-down entries; no behaviour of its own. Owned by its frame; render
// thread.
class qzguiseparatorh : public qzguiitem
{
public:
    qzguiseparatorh();

    std::string_view GetTypeName() const override { return "qzguiseparatorh"; }

    const qzguiskin& GetSkin() const override;
};
