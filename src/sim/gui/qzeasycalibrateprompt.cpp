/*
 * Asks the user to run the full set-up of a controller: SetController builds the message around
 * the device's name, and OnOK hands the stored controller to the wizard.
 */
#include "sim/gui/qzeasycalibrateprompt.h"

#include "gui/dialogs/qzguiokframe.h"
#include "gui/widgets/qzguibutton.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/qzcontrollers.h"

qzeasycalibrateprompt::qzeasycalibrateprompt(const qzstring& title, const qzstring& text)
    : qzguimessagebox(title, text)
{
    AddCloseButton();
    m_Cancel = new qzguibutton(qzeasysetup_TextCancelHaveToCalibrate.GetText());
    GetOKFrame()->AddChild(m_Cancel, 5, qzguimargin(6), 1);
    m_Cancel->BringToFront();
    qzguiobject_Connect(m_Cancel, 5, this, 33);
}

void qzeasycalibrateprompt::SetController(qzcontroller_rc* controller)
{
    m_Controller = controller;
    // The pointer is stored before this test, so null clears the former controller while the
    // former message stays, and OnOK then starts nothing.
    if (controller == nullptr)
    {
        return;
    }
    qzstring message = qzeasysetup_TextHaveToCalibrateText1.GetText();
    message.Append(qzstring("\n\n    #g"));
    message.Append(qzstring::ConstructFromBytes(controller->GetDevice().name));
    message.Append(qzstring("#!\n\n"));
    message.Append(qzeasysetup_TextHaveToCalibrateText2.GetText());
    SetText(message);
}

void qzeasycalibrateprompt::OnOK()
{
    // A rebuild may have deleted the controller while the prompt waited.
    if (m_Controller != nullptr && qzcontrollers_IsRegistered(m_Controller))
    {
        // With a wizard at hand this resets the controller before the first step opens.
        qzeasysetup_StartFullSetup(m_Controller);
    }
}
