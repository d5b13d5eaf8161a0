#pragma once
#include "gui/widgets/qzguislidebar.h"

// The vertical slide bar (160 pixels long by its skin). Render thread only.
class qzguislidebary : public qzguislidebar
{
public:
    std::string_view GetTypeName() const override { return "qzguislidebary"; }

    const qzguiskin& GetSkin() const override;
};
