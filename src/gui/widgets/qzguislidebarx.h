#pragma once
#include "gui/widgets/qzguislidebar.h"

// The horizontal slide bar (160 pixels long by its skin). Render thread only.
class qzguislidebarx : public qzguislidebar
{
public:
    std::string_view GetTypeName() const override { return "qzguislidebarx"; }

    const qzguiskin& GetSkin() const override;
};
