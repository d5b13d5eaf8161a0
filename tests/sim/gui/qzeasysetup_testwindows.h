#pragma once
#include "gui/base/qzguiwindow.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/qzcontrollers.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"
#include "system/qzsysinputdevice.h"

#include <gtest/gtest.h>

#include <memory>

// A started GUI with the set-up's windows, a controller host with two pilots, and no input devices; everything
// is taken down again in the order the simulator does.
class qzeasysetup_testwindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzsysinputdevice::DeleteDevices();
        m_Gui = std::make_unique<qztest_gui>();
        m_Host = std::make_unique<qztest_controllerhost>();
        qzeasysetup_CreateWindows();
    }

    void TearDown() override
    {
        m_Host.reset();
        qzeasysetup_ClearWindows();
        m_Gui.reset();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // A registered device (with one axis unless told), the registry rebuilt, and player 0 given its controller.
    qzcontroller_rc* PlayerController(int32_t kind = 2, bool withAxis = true)
    {
        m_Device = qztest_inputdevice::Register(kind, 0x1234, "Stick");
        if (withAxis)
        {
            m_Device->AddAxis("X");
        }
        qzcontrollers_destroy_all();
        qzcontrollers_rebuild();
        qzcontroller_rc* controller = qzcontrollers_GetAt(0);
        m_Host->m_Pilots[0].SetController(controller, qzstring());
        return controller;
    }

    // Enough GUI time for n ticks of the 0.2 s timers.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            m_Gui->Advance(0.21);
        }
    }

    qztest_inputdevice* m_Device = nullptr; // owned by the device registry

    std::unique_ptr<qztest_gui> m_Gui;
    std::unique_ptr<qztest_controllerhost> m_Host;
};
