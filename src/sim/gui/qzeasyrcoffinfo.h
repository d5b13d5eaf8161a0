#pragma once
#include "gui/dialogs/qzguimessagebox.h"

#include <cstdint>

class qzcontroller_rc;
class qzguicheckbox;

// The small notice that the transmitter is off, with a never-show box. After the user closes it, the next 300
// open requests are dropped (the wizard asks every 0.02 s while the device has no channels, about 6 s); a
// returning transmitter closes it and clears that countdown. Made once by qzeasysetup_CreateWindows, owned by the
// GUI root; the controller is not owned. Render thread.
class qzeasyrcoffinfo : public qzguimessagebox
{
public:
    static constexpr int32_t kSuppressedOpens = 300;

    qzeasyrcoffinfo(const qzstring& title, const qzstring& text);

    void Open() override;  // nothing while the never-show box is ticked or the countdown runs
    void Close() override; // by the user: starts the countdown
    void OnPeriodic() override;

    qzcontroller_rc* GetController() const { return m_Controller; }

    void SetController(qzcontroller_rc* controller) { m_Controller = controller; }

    int32_t GetCountdown() const { return m_Countdown; }

    qzguicheckbox* GetNeverShowBox() const { return m_NeverShow; }

private:
    qzcontroller_rc* m_Controller = nullptr; // not owned
    int32_t m_Countdown = 0;                 // open requests still to drop
    qzguicheckbox* m_NeverShow = nullptr;    // child of the content frame
};
