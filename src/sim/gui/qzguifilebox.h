#pragma once
#include "gui/widgets/qzguiwhitebox.h"

// The white box around the pickers' folder lists and thumbnails; it takes the keyboard focus for the list inside.
// Owned by its parent; render thread.
class qzguifilebox : public qzguiwhitebox
{
public:
    qzguifilebox();

    std::string_view GetTypeName() const override { return "qzguifilebox"; }
};
