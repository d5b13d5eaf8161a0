#pragma once
#include "gui/qzguiwindow.h"
#include "sim/gui/qzeasysetup.h"

#include <cstdint>

class qzcontroller_rc;

// The set-up wizard: one modal, exclusive window that leads through the steps of a controller's set-up. Made once
// by qzeasysetup_CreateWindows and owned by the GUI root; its 46 and 47 reach the set-up notifier. Render thread.
class qzeasycalibration : public qzguiwindow, public qzeasysetup
{
public:
    qzeasycalibration();
    ~qzeasycalibration() override;
};

// The wizard's three ways in; each does nothing for a null controller.
void qzeasysetup_StartFullSetup(qzcontroller_rc* controller);
void qzeasysetup_StartCalibration(qzcontroller_rc* controller);
void qzeasysetup_StartFunctionSetup(qzcontroller_rc* controller, int32_t player);
// The controller registry deletes its controllers: the wizard forgets the one it holds.
void qzeasysetup_ForgetWizardController();
