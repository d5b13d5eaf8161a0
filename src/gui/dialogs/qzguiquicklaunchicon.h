#pragma once
#include "gui/widgets/qzguipicture.h"

// An icon of the quick-launch ring: a picture drawn from the quick-launch atlas through its class skin, one
// element per icon name. Owned by its icon frame; render thread.
class qzguiquicklaunchicon : public qzguipicture
{
public:
    // An empty picture with the class skin applied.
    qzguiquicklaunchicon();

    std::string_view GetTypeName() const override { return "qzguiquicklaunchicon"; }

    const qzguiskin& GetSkin() const override;

    // The skin element of that name, compared unit by unit; 0 (the first) when none has it.
    static int32_t FindElement(const qzstring& name);
};
