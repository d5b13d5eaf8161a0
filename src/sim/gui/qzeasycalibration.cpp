#include "sim/gui/qzeasycalibration.h"

#include "core/qzsysdebug.h"

namespace
{
constexpr char kModule[] = "qzeasycalibration";

void NotBuilt()
{
    qzsysdebug::Debug(false, kModule, "(set-up wizard not built yet)\n");
}
} // namespace

qzeasycalibration::qzeasycalibration() = default;

qzeasycalibration::~qzeasycalibration() = default;

void qzeasysetup_StartFullSetup(qzcontroller_rc*)
{
    NotBuilt();
}

void qzeasysetup_StartCalibration(qzcontroller_rc*)
{
    NotBuilt();
}

void qzeasysetup_StartFunctionSetup(qzcontroller_rc*, int32_t)
{
    NotBuilt();
}

void qzeasysetup_ForgetWizardController()
{
}
