#pragma once
#include "gui/dialogs/qzguiloaddialog.h"

// The load dialog as "Save As" with OK reading "Save". Kind 1 adds a description field, kind 0 also a
// configuration-name field; kind 2 and above add nothing and ignore changes. Kind 1: editing the description
// enables OK (even with an empty name) and clears the list's selection; a selected row copies its name but leaves
// OK as it is. Kind 0: the load dialog's handling, and a changed configuration name enables OK. The owner reads the
// fields when 46 arrives. Owned by its parent; render thread.
class qzguisavedialog : public qzguiloaddialog
{
public:
    qzguisavedialog(int kind, bool acceptOnDoubleClick);
    ~qzguisavedialog() override;

    std::string_view GetTypeName() const override { return "qzguisavedialog"; }

    void OnChildEvent(qzguiobject* sender) override;

    // None unless kind 0.
    qzguieditbox* GetConfigurationField() const { return m_ConfigurationField; }

    // None above kind 1.
    qzguieditbox* GetDescriptionField() const { return m_DescriptionField; }

    int32_t GetKind() const { return m_Kind; }

private:
    qzguieditbox* m_ConfigurationField = nullptr; // children, through the body frame
    qzguieditbox* m_DescriptionField = nullptr;
    int32_t m_Kind = 0;
};
