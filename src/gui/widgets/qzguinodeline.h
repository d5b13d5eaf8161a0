#pragma once
#include "gui/base/qzguiitem.h"

// The connecting line that a tree node draws beside the list of its children; its skin is the whole look.
// Owned by its node; render thread only.
class qzguinodeline : public qzguiitem
{
public:
    qzguinodeline();
    ~qzguinodeline() override;

    std::string_view GetTypeName() const override { return "qzguinodeline"; }

    const qzguiskin& GetSkin() const override;
};
