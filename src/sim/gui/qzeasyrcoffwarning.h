#pragma once
#include "gui/dialogs/qzguimessagebox.h"

class qzcontroller_rc;

// The warning that the transmitter behind an RC interface is off or not attached. Every 0.2 s (event 37) it
// looks at the device again and closes itself once the device reports a channel; OK closes it too. Made once by
// qzeasysetup_CreateWindows, owned by the GUI root; the controller is not owned. Render thread.
class qzeasyrcoffwarning : public qzguimessagebox
{
public:
    qzeasyrcoffwarning(const qzstring& title, const qzstring& text);

    void OnPeriodic() override;

    qzcontroller_rc* GetController() const { return m_Controller; }

    void SetController(qzcontroller_rc* controller) { m_Controller = controller; }

private:
    qzcontroller_rc* m_Controller = nullptr; // not owned
};

// Whether the controller is still registered and its device, refreshed now, reports an axis or a button.
bool qzeasysetup_DeviceHasChannels(qzcontroller_rc* controller);
