#pragma once
#include "gui/base/qzguiframe.h"

class qzguitext;

// The push button: a skinned frame with a centred label, hit by its skin's shape as one unit so that a click on
// the label is a click on the button (event 5). The default button, which Return presses, draws its second look.
// Owned by its frame; render thread.
class qzguibutton : public qzguiframe
{
public:
    explicit qzguibutton(const qzstring& text);

    std::string_view GetTypeName() const override { return "qzguibutton"; }

    const qzguiskin& GetSkin() const override;

    void SetText(const qzstring& text) override;

    int IsDefaultButton(int /*kind*/) const override { return m_Default; }

    // The flag Return looks for, and skin element 1 ("button_default") while it is set.
    void SetDefaultButton(bool isDefault);

    qzguitext* GetLabel() const { return m_Label; }

private:
    qzguitext* m_Label = nullptr; // a child
    int32_t m_Default = 0;
};
