/*
 * Checks whether a controller's device reports any channel, and closes the warning once it does.
 */
#include "sim/gui/qzeasyrcoffwarning.h"

#include "input/qzcontroller_rc.h"
#include "sim/qzcontrollers.h"

bool qzeasysetup_DeviceHasChannels(qzcontroller_rc* controller)
{
    if (controller == nullptr || !qzcontrollers_IsRegistered(controller))
    {
        return false;
    }
    // Only after the registration test: a controller no longer registered may be gone and must not
    // be touched.
    controller->RefreshDevice();
    const qzsysinputdevice_info& device = controller->GetDevice();
    return device.axes.GetCount() + device.buttons.GetCount() > 0;
}

qzeasyrcoffwarning::qzeasyrcoffwarning(const qzstring& title, const qzstring& text)
    : qzguimessagebox(title, text)
{
}

void qzeasyrcoffwarning::OnPeriodic()
{
    if (qzeasysetup_DeviceHasChannels(m_Controller))
    {
        Close();
    }
}
