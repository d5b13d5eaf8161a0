#pragma once
#include "gui/widgets/qzguiframebox.h"

class qzcontroller_rc;
class qzguieditbox;
class qzguiradiogroup;

// The configuration name box of the advanced set-up: four slot buttons A to D and the name of the current slot.
// Choosing an empty slot makes it a copy of the current one. Raises 37 on itself after each choice of a slot
// (not after renaming). Owned by its frame; the controller is not owned. Render thread.
class qzeasynameenterframe : public qzguiframebox
{
public:
    static constexpr int32_t kNameLength = 30;

    qzeasynameenterframe();
    ~qzeasynameenterframe() override;

    std::string_view GetTypeName() const override { return "qzeasynameenterframe"; }

    // The name edit box's text.
    const qzstring& GetText() const override;
    // Selects the controller's current slot and shows its name; null only forgets the controller.
    void SetController(qzcontroller_rc* controller);
    void OnChildEvent(qzguiobject* sender) override;

    qzcontroller_rc* GetController() const { return m_Controller; }

    qzguieditbox* GetNameBox() const { return m_Name; }

    qzguiradiogroup* GetSlotButtons() const { return m_Slots; }

private:
    void ChooseSlot(int32_t slot);

    qzguieditbox* m_Name = nullptr;          // a child
    qzguiradiogroup* m_Slots = nullptr;      // owned; its buttons are children of the inner frame
    qzcontroller_rc* m_Controller = nullptr; // not owned
};
