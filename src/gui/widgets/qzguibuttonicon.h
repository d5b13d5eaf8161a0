#pragma once
#include "gui/base/qzguiframe.h"

class qzguiarrow;
class qzguitext;

// A small button that shows either a text or an arrow, never both (the joystick-button icons of the controller
// set-up). Owned by its frame; render thread.
class qzguibuttonicon : public qzguiframe
{
public:
    qzguibuttonicon();

    std::string_view GetTypeName() const override { return "qzguibuttonicon"; }

    const qzguiskin& GetSkin() const override;

    // Shows the label with the text and hides the arrow.
    void SetText(const qzstring& text) override;

    // Empties and hides the label and shows the arrow; 0 up, 1 down, 2 left, 3 right turn and offset it, other
    // values leave it as it was.
    void SetArrowDirection(int direction);

    qzguitext* GetLabel() const { return m_Label; }

    qzguiarrow* GetArrow() const { return m_Arrow; }

private:
    qzguitext* m_Label = nullptr; // children
    qzguiarrow* m_Arrow = nullptr;
};
