#pragma once
#include "gui/base/qzguiframe.h"

// The track a slider's knob runs along; the horizontal and vertical kinds only bring their skins. Owned by its
// slider; render thread only.
class qzguislidebar : public qzguiframe
{
public:
    std::string_view GetTypeName() const override { return "qzguislidebar"; }
};
