#pragma once
#include "gui/qzguiwindow.h"
#include "sim/gui/qzeasysetup.h"

// The assignment prompt: the small modal window that binds one control function of a controller to the next
// input moved or pressed. Made once by qzeasysetup_CreateWindows, which gives it a 0.02 s timer raising 36;
// owned by the GUI root. Render thread.
class qzeasyassignprompt : public qzguiwindow, public qzeasysetup
{
public:
    qzeasyassignprompt();
    ~qzeasyassignprompt() override;
};

// The controller registry deletes its controllers: the prompt forgets the one it holds.
void qzeasysetup_ForgetPromptController();
