#pragma once
#include "gui/base/qzguiframe.h"

class qzguitext;

// A key cap showing a key's name in its one text item; the key-select icon derives from it. Owned by its
// parent; render thread.
class qzguikeyicon : public qzguiframe
{
public:
    qzguikeyicon(); // an empty name; sizing 0/0, clipped to the parent's clip area

    std::string_view GetTypeName() const override { return "qzguikeyicon"; }

    const qzguiskin& GetSkin() const override;

    qzguitext* GetKeyText() const { return m_Text; }

private:
    qzguitext* m_Text; // a child of the frame
};
