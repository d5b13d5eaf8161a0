#pragma once
#include "core/memory/qzmemory.h"
#include "gui/base/qzgui_state.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzguieasystep.h"
#include "sim/qzcontrollers.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// The set-up windows on the GUI harness and a scripted device behind a live controller, for the wizard's
// calibrating steps: the test sets readings, then runs the GUI on in 0.021 s steps so that the steps' 0.02 s
// timer fires exactly once a step. Tests only.
class qztest_easywizard : public ::testing::Test
{
protected:
    static constexpr int32_t kRawUnit = 65536; // raw counts of one device unit

    void SetUp() override
    {
        qzsysinputdevice::DeleteDevices();
        gui = std::make_unique<qztest_gui>();
        host = std::make_unique<qztest_controllerhost>();
        qzeasysetup_CreateWindows();
        wizard = qzeasysetup_GetWizard();
        ASSERT_NE(wizard, nullptr);
    }

    void TearDown() override
    {
        host.reset();
        controller = nullptr;
        qzeasysetup_ClearWindows();
        gui.reset();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // The registry's controller of a fresh device of that kind (0: a USB RC interface, which skips the layout
    // question), as the simulator holds it.
    void Make(int32_t kind, int32_t axes, int32_t buttons)
    {
        device = qztest_inputdevice::Register(kind, ++m_NextId);
        for (int32_t a = 0; a < axes; ++a)
        {
            device->AddAxis("Axis " + std::to_string(a), 0.0);
        }
        for (int32_t b = 0; b < buttons; ++b)
        {
            device->AddButton("Button " + std::to_string(b));
        }
        qzcontrollers_destroy_all();
        qzcontrollers_rebuild();
        controller = nullptr;
        for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
        {
            if (qzcontrollers_GetAt(i)->GetDevice().id == m_NextId)
            {
                controller = qzcontrollers_GetAt(i);
            }
        }
        ASSERT_NE(controller, nullptr);
    }

    // The wizard on the given steps of a full set-up, the first one open.
    void Run(std::initializer_list<int32_t> steps)
    {
        wizard->SetController(controller);
        wizard->ResetSequence();
        for (int32_t step : steps)
        {
            wizard->AppendStep(step);
        }
        wizard->NextStep();
        wizard->SendEvent(32, nullptr);
    }

    // A reading whose raw value is exactly raw.
    static double Units(int32_t raw) { return double(raw) / kRawUnit; }

    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            gui->Advance(0.021);
        }
    }

    void Axis(int32_t axis, double value) { device->SetAxis(uint64_t(axis), value); }

    // Every axis from -1 to +1 and back to 0, one tick a reading.
    void SweepAll(int32_t axes)
    {
        for (double v : {-1.0, 1.0, 0.0})
        {
            for (int32_t a = 0; a < axes; ++a)
            {
                Axis(a, v);
            }
            Tick();
        }
    }

    // The RC-off info was asked for: shown, or queued behind the wizard, which is exclusive too.
    static bool RcOffInfoRequested()
    {
        if (qzeasysetup_rcoffinfo->IsShown())
        {
            return true;
        }
        for (qzguiitem* item : qzgui_ExclusiveWindows)
        {
            if (item == qzeasysetup_rcoffinfo)
            {
                return true;
            }
        }
        return false;
    }

    qzguieasystep* Current() const { return wizard->GetCurrentStep(); }

    void Next() { Current()->GetButtonFrame()->GetNextButton()->SendEvent(5, nullptr); }

    qzcontroller_rc::calibration Calibration(int32_t channel) const { return controller->GetCalibration(channel); }

    std::unique_ptr<qztest_gui> gui;
    std::unique_ptr<qztest_controllerhost> host;
    qzeasycalibration* wizard = nullptr;
    qzcontroller_rc* controller = nullptr;
    qztest_inputdevice* device = nullptr; // the registry's

private:
    uint64_t m_NextId = 0x200;
};
