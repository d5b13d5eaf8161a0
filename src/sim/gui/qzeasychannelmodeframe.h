#pragma once
#include "gui/base/qzguiframe.h"
#include "sim/gui/qzeasysetup.h"

#include <cstdint>

class qzcontroller_rc;
class qzguibuttonicon;
class qzguikeyselecticon;
class qzguilistbox;

// The channel-mode part of an assignment line: the analog and digital mode lists (advanced form only) and the
// key and button icons of a key or button binding. Shows and edits one function's slot of the controller's
// current configuration; its list edits go straight into the controller, then its 36 tells the line. Owned by
// its line; render thread only.
class qzeasychannelmodeframe : public qzguiframe, public qzeasysetup
{
public:
    qzeasychannelmodeframe(int32_t function, bool advanced);
    ~qzeasychannelmodeframe() override;

    std::string_view GetTypeName() const override { return "qzeasychannelmodeframe"; }

    std::string_view GetSetupTypeName() const override { return "qzeasychannelmodeframe"; }

    // A mode list changed: the slot takes the chosen mode, then the frame is laid out again.
    void OnChildEvent(qzguiobject* sender) override;

    // Sets the slot's output mode and shows the widgets that mode uses (0 and 5 none, 1 the analog list, 2 the
    // button icons, 4 the key icons, with the digital list in the advanced form).
    void SetOutputMode(int32_t mode);
    // Sets the slot's digital mode and shows as many key or button icons as it needs, with their keys and buttons.
    void SetDigitalMode(int32_t mode);

    qzcontroller_rc* GetController() const { return m_Controller; }

    void SetController(qzcontroller_rc* controller) { m_Controller = controller; }

    int32_t GetFunction() const { return m_Function; }

    bool IsAdvanced() const { return m_Advanced; }

    qzguilistbox* GetAnalogModeBox() const { return analog_mode_box; }

    qzguilistbox* GetDigitalModeBox() const { return digital_mode_box; }

    qzguikeyselecticon* GetFirstKeyIcon() const { return first_key_icon; }

    qzguikeyselecticon* GetSecondKeyIcon() const { return second_key_icon; }

    qzguibuttonicon* GetFirstButtonIcon() const { return first_button_icon; }

    qzguibuttonicon* GetSecondButtonIcon() const { return second_button_icon; }

private:
    void ShowButton(qzguibuttonicon* icon, int32_t button) const;
    void HideIcons();

    qzcontroller_rc* m_Controller = nullptr; // not owned
    int32_t m_Function = 0;                  // place in qzfunctioninfo_table
    qzguilistbox* analog_mode_box = nullptr; // the widgets are children of the frame tree
    qzguilistbox* digital_mode_box = nullptr;
    qzguikeyselecticon* second_key_icon = nullptr;
    qzguikeyselecticon* first_key_icon = nullptr;
    qzguibuttonicon* second_button_icon = nullptr;
    qzguibuttonicon* first_button_icon = nullptr;
    bool m_Advanced = false;
};

// What a line shows of a slot value read from a file: an output mode outside 0..5, an analog mode outside 0..3
// and a digital mode outside 0..5 are repaired to 0 in the slot; the value as repaired.
int32_t qzeasychannelmodeframe_ReadOutputMode(qzcontroller_rc& controller, int32_t function);
int32_t qzeasychannelmodeframe_ReadAnalogMode(qzcontroller_rc& controller, int32_t function);
int32_t qzeasychannelmodeframe_ReadDigitalMode(qzcontroller_rc& controller, int32_t function);
// A D-pad or hat direction by the button's input name ("DPad Up", "Pov 0 Left"): 0 up, 1 down, 2 left, 3 right;
// -1 for any other button.
int32_t qzeasychannelmodeframe_ArrowDirection(const qzcontroller_rc& controller, int32_t button);
// The chosen entry of a list box, -1 for none.
int32_t qzeasychannelmodeframe_GetChoice(const qzguilistbox& box);
// Chooses the entry only when it exists and is not chosen yet, so that showing a value raises no change.
void qzeasychannelmodeframe_Choose(qzguilistbox& box, int32_t entry);
