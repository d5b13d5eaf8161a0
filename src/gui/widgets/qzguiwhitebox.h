#pragma once
#include "gui/base/qzguiframe.h"

// A plain skinned panel behind lists and input fields; the value boxes and file boxes derive from it. Hit by its
// skin's shape. Owned by its parent; render thread.
class qzguiwhitebox : public qzguiframe
{
public:
    qzguiwhitebox(); // sizing 2/2

    std::string_view GetTypeName() const override { return "qzguiwhitebox"; }

    const qzguiskin& GetSkin() const override;
};
