#pragma once
#include "gui/widgets/qzguicheckbox.h"

// A check mark: a check box without label that wears the check skin ("check", "check_checked"). It is a check
// box in every respect, its type name included. Owned by its frame; render thread.
class qzguicheck : public qzguicheckbox
{
public:
    qzguicheck();

    const qzguiskin& GetSkin() const override;
};
