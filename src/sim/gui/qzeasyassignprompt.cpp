#include "sim/gui/qzeasyassignprompt.h"

qzeasyassignprompt::qzeasyassignprompt() = default;

qzeasyassignprompt::~qzeasyassignprompt() = default;

void qzeasysetup_ForgetPromptController()
{
}
