#pragma once
#include "gui/qzguiselectorframe.h"

// One entry of a pull-down: a left column (check mark or icon), its text and a right column (key name). A selector
// frame with its own look. Owned by its pull-down; render thread.
class qzguipulldownselector : public qzguiselectorframe
{
public:
    explicit qzguipulldownselector(int entryMode);

    std::string_view GetTypeName() const override { return "qzguipulldownselector"; }

    const qzguiskin& GetSkin() const override;
};
