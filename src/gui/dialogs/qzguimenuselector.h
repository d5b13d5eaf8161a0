#pragma once
#include "gui/widgets/qzguiselectorframe.h"

// One title of a menu bar, holding its text and its pull-down. A selector frame with its own look. Owned by its
// bar; render thread.
class qzguimenuselector : public qzguiselectorframe
{
public:
    explicit qzguimenuselector(int entryMode);

    std::string_view GetTypeName() const override { return "qzguimenuselector"; }

    const qzguiskin& GetSkin() const override;
};
