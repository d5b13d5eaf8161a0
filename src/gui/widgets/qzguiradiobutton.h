#pragma once
#include "gui/widgets/qzguicheckbox.h"

class qzguiradiogroup;

// A check box without label that belongs to a radio group: a click goes to the group, which checks and unchecks
// its buttons by its click mode; arrows step the group, Tab and back-tab leave it. Made by its group, owned by the
// frame it is placed in. Render thread only.
class qzguiradiobutton : public qzguicheckbox
{
public:
    explicit qzguiradiobutton(qzguiradiogroup* group);

    std::string_view GetTypeName() const override { return "qzguiradiobutton"; }

    const qzguiskin& GetSkin() const override;

    void OnClick() override;
    // Hands the focus to the group's selected button, unless the pointer is pressing this one.
    void SetFocus() override;
    int OnKeyDown(int key, int modifiers, int character) override;

    qzguiradiogroup* GetGroup() const { return m_Group; }

private:
    int PassKeyOn(int key, int modifiers, int character);

    qzguiradiogroup* m_Group = nullptr; // not owned; it outlives the buttons' use
};
