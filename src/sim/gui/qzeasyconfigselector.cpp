/*
 * Builds the controller window and turns its widgets' events into actions. The constructor
 * connects the Re-Scan button, the list and the Configure button to event 36, each passing itself
 * along, and OnChildEvent tells them apart by pointer. What the user picks is a device descriptor
 * from the list's copy; its id leads back to the registered controller, which SelectDevice hands
 * to pilot 0 and Configure passes to the full set-up. Rescan renews the registry first and the
 * list after it.
 */
#include "sim/gui/qzeasyconfigselector.h"

#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguiupframe.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasydeviceselection.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/qzcontrollers.h"
#include "sim/qzcontrollers_pilot.h"

namespace
{
// The first registered controller of the device, or null.
qzcontroller_rc* ControllerOfDevice(const qzsysinputdevice_info& device)
{
    for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
    {
        qzcontroller_rc* controller = qzcontrollers_GetAt(i);
        // Callers pass descriptors from the device list copy, so the ids are compared and not the
        // addresses.
        if (controller->GetDevice().id == device.id)
        {
            return controller;
        }
    }
    return nullptr;
}
} // namespace

qzeasyconfigselector::qzeasyconfigselector()
    : qzguiwindow(0)
{
    SetModal(true);
    SetSizing(4, 4);
    SetNaturalSize(480, 400);
    SetTitle(qzeasysetup_TextConfigSelectorTitle.GetText());
    AddCloseButton();
    // The refresh tick; Re-Scan starts it.
    AddTimer(1, 0.02, 36, 0.0, -1);
    StopTimers();

    auto* description = new qzguiupframe;
    description->SetSizing(2, 2);
    description->SetSizing(1, 4);
    AddChild(description, 7, qzguimargin(8), 1);
    description->AddChild(
        qzguitext::ConstructLabel(qzeasysetup_TextConfigShortDescription.GetText(), 2, {0.0f, 0.0f, 0.0f, 1.0f}, 0), 1,
        qzguimargin(8), 1);

    m_OKFrame = new qzguiokframe;
    AddChild(m_OKFrame, 6, {}, 1);
    qzguiobject_Connect(m_OKFrame, 46, this, 46);

    m_Rescan = new qzguibutton(qzeasysetup_TextRefresh.GetText());
    m_OKFrame->AddChild(m_Rescan, 4, qzguimargin(6), 0);
    qzguiobject_ConnectWith(m_Rescan, 5, this, 36, m_Rescan);

    auto* box = new qzguiframebox(qzeasysetup_TextAvailableControllers.GetText());
    AddChild(box, 12, qzguimargin(8), 1);

    m_List = new qzeasydeviceselection;
    m_List->SetSizing(4, 4);
    box->AddChild(m_List, 7, qzguimargin(4), 1);
    qzguiobject_ConnectWith(m_List, 36, this, 36, m_List);

    m_Configure = new qzguibutton(qzeasysetup_TextCalibrate.GetText());
    // Below the list, taking its own room: without a weight the button lay over a short list's header.
    box->AddChild(m_Configure, 6, qzguimargin(6), 1);
    qzguiobject_ConnectWith(m_Configure, 5, this, 36, m_Configure);
    m_Configure->Disable();
}

void qzeasyconfigselector::Open()
{
    qzguiwindow::Open();
    m_List->RestartTimers();
}

void qzeasyconfigselector::OnChildEvent(qzguiobject* sender)
{
    // Null has to leave before the comparisons: until the constructor has made the buttons and the
    // list, those members are null as well and would match it.
    if (sender == nullptr)
    {
        return;
    }
    if (sender == m_Rescan)
    {
        Rescan();
    }
    else if (sender == m_List)
    {
        SelectDevice();
    }
    else if (sender == m_Configure)
    {
        Configure();
    }
}

void qzeasyconfigselector::Rescan()
{
    StopTimers();
    qzcontrollers_rescan(false);
    qzcontrollers_rebuild();
    qzcontrollers_assign_players();
    // The rows are built from the registry, so this must follow the rebuild. It also drops the
    // selection, so SelectDevice below disables Configure until a row is picked again.
    qzeasysetup_RefreshDeviceList(m_List);
    SendEvent(37, nullptr);
    SelectDevice();
    RestartTimers();
    m_List->RestartTimers();
}

void qzeasyconfigselector::SelectDevice()
{
    const qzsysinputdevice_info* device = m_List->GetSelectedDevice();
    if (device == nullptr)
    {
        m_Configure->Disable();
        return;
    }
    m_Configure->Enable();
    qzcontroller_rc* controller = ControllerOfDevice(*device);
    qzcontrollers_pilot* pilot = qzcontrollers_GetPilot(0);
    // A device in the copy need not have a registered controller, and the pilot can be null; the
    // assignment is then left out.
    if (controller != nullptr && pilot != nullptr)
    {
        pilot->SetController(controller, qzcontrollers_GetIdText(*controller));
    }
}

void qzeasyconfigselector::Configure()
{
    const qzsysinputdevice_info* device = m_List->GetSelectedDevice();
    // The index is asked for now, while the descriptor dates from the list's last event or refill;
    // if either is missing there is nothing to configure.
    if (m_List->GetSelectedIndex() < 0 || device == nullptr)
    {
        return;
    }
    Close();
    if (qzcontroller_rc* controller = ControllerOfDevice(*device))
    {
        qzeasysetup_StartFullSetup(controller);
    }
    // The selector comes back when the wizard is finished or cancelled.
    if (qzeasysetup_wizard != nullptr)
    {
        qzguiobject_Connect(qzeasysetup_wizard, 47, this, 32);
        qzguiobject_Connect(qzeasysetup_wizard, 46, this, 32);
    }
}

void qzeasyconfigselector::OnOK()
{
    Close();
    if (qzeasysetup_notifier != nullptr)
    {
        qzeasysetup_notifier->SendEvent(46, nullptr);
    }
}

void qzeasyconfigselector::OnCancel()
{
    Close();
    if (qzeasysetup_notifier != nullptr)
    {
        // 47 goes first so that a listener knows of the cancel before the 46 that OK and cancel
        // have in common.
        qzeasysetup_notifier->SendEvent(47, nullptr);
        qzeasysetup_notifier->SendEvent(46, nullptr);
    }
}
