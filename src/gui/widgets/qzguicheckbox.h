#pragma once
#include "gui/base/qzguiframe.h"

class qzguitext;

// The check box: a skinned box whose look (skin variant 0 or 1) shows its checked flag, with an optional label
// to its right that behaves as part of the box. A click toggles it through select (38) and deselect (39); every
// change of the flag raises 36. Owned by its frame; render thread.
class qzguicheckbox : public qzguiframe
{
public:
    // An empty text makes a box without label.
    explicit qzguicheckbox(const qzstring& text);

    std::string_view GetTypeName() const override { return "qzguicheckbox"; }

    const qzguiskin& GetSkin() const override;

    void OnClick() override;
    void OnCheck() override;
    void OnUncheck() override;
    // Sets the label's text; a box without label gets one for a text that is not empty.
    void SetText(const qzstring& text) override;
    // Around the label when there is one, else around the box.
    void DrawFocus() override;

    bool IsChecked() const { return m_Checked != 0; }

    // Raises 36 with parameter 0 when the flag changes.
    void SetChecked(bool checked);

    qzguitext* GetLabel() const { return m_Label; }

private:
    // Sets the flag and the look; whether the flag changed.
    bool StoreChecked(bool checked);
    void CreateLabel(const qzstring& text);

    uint8_t m_Checked = 0;
    qzguitext* m_Label = nullptr; // a child, or none
    int32_t m_LabelPlacement = 33;
};
