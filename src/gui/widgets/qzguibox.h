#pragma once
#include "gui/base/qzguiframe.h"

// A plain skinned box around its children; no behaviour of its own. Owned by its frame; render thread.
class qzguibox : public qzguiframe
{
public:
    qzguibox();

    std::string_view GetTypeName() const override { return "qzguibox"; }

    const qzguiskin& GetSkin() const override;
};
