#pragma once
#include "gui/dialogs/qzguimessagebox.h"
#include "sim/gui/qzeasysetup.h"

class qzguibutton;

// The prompt that offers the full set-up of a new, uncalibrated controller: OK starts the wizard, Cancel and
// the title-bar button close it. Two are made by qzeasysetup_CreateWindows, one per player; owned by the GUI
// root. The controller is not owned and is handed over again before every opening. Render thread.
class qzeasycalibrateprompt : public qzguimessagebox, public qzeasysetup
{
public:
    qzeasycalibrateprompt(const qzstring& title, const qzstring& text);

    // Stores the controller; for one that is not null the message names its device in green.
    void SetController(qzcontroller_rc* controller);
    void OnOK() override; // 46: the full set-up of the controller; the box's own binding closes it

    qzcontroller_rc* GetController() const { return m_Controller; }

    qzguibutton* GetCancelButton() const { return m_Cancel; }

private:
    qzcontroller_rc* m_Controller = nullptr; // not owned
    qzguibutton* m_Cancel = nullptr;         // child of the OK frame
};
