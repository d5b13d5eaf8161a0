#pragma once
#include "core/strings/qzstring.h"
#include "input/qzcontroller_rc.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "sim/qzcontrollers.h"
#include "sim/qzcontrollers_host.h"
#include "sim/qzcontrollers_pilot.h"
#include "support/qztest_records.h"

#include <string>
#include <vector>

// A pilot whose aircraft the test places by hand: it records what the controller registry did to it and, when
// given a model, binds and unbinds the model's receiver as the simulator's player does. Tests only.
class qztest_pilot final : public qzcontrollers_pilot
{
public:
    explicit qztest_pilot(int32_t index)
        : m_Index(index)
    {
    }

    int32_t GetIndex() const override { return m_Index; }

    qzcontroller_rc* GetController() const override { return m_Controller; }

    void SetController(qzcontroller_rc* controller, const qzstring& idText) override
    {
        m_Controller = controller;
        m_UniqueId = idText;
        if (m_Model != nullptr)
        {
            qzmodel_AssignController(*m_Model, controller, 1);
        }
    }

    void ReleaseController() override
    {
        m_Controller = nullptr;
        ++m_Releases;
        if (m_Model != nullptr && m_Placed)
        {
            qzmodel_UnbindController(*m_Model);
        }
    }

    const qzstring& GetUniqueControllerId() const override { return m_UniqueId; }

    bool IsPlaced() const override { return m_Placed; }

    double GetViewDistance() const override { return m_Distance; }

    double GetHeightAboveGround() const override { return m_Height; }

    double GetBoundingRadius() const override { return m_Radius; }

    const qzstring& GetReceiverInputNames() const override { return m_InputNames; }

    int32_t m_Index = 0;
    qzcontroller_rc* m_Controller = nullptr;
    qzstring m_UniqueId;
    int32_t m_Releases = 0;
    bool m_Placed = false;
    double m_Distance = 0.0; // m
    double m_Height = 100.0; // m
    double m_Radius = 1.0;   // m
    qzstring m_InputNames;
    qzmodel* m_Model = nullptr; // not owned
};

// The simulator around the registry: two pilot slots, a reliability setting, a console that keeps its
// messages, a load screen and a clock that only moves when the registry sleeps. Install sets it as the
// registry's host; the destructor destroys the controllers and unhooks it. Tests only.
class qztest_controllerhost final : public qzcontrollers_host
{
public:
    struct message
    {
        std::string text;
        colour c;
        double seconds = 0.0;
        int32_t player = 0;
    };

    qztest_controllerhost() { qzcontrollers_SetHost(this); }

    ~qztest_controllerhost() override
    {
        qzcontrollers_destroy_all();
        qzcontrollers_SetHost(nullptr);
    }

    qzcontrollers_pilot* GetPilot(int32_t slot) override
    {
        return slot >= 0 && slot < 2 && m_HasPilot[slot] ? &m_Pilots[slot] : nullptr;
    }

    double GetTransmitterReliability() override { return m_Reliability; }

    bool IsMouseInteractionIdle() override { return m_MouseIdle; }

    void ShowConsoleMessage(const qzstring& text, const colour& c, double seconds, int32_t player) override
    {
        ++m_MessageCount;
        if (m_KeepMessages)
        {
            m_Messages.push_back({qztest_Narrow(text), c, seconds, player});
        }
    }

    void ClearPressedKeys() override { ++m_PressedKeyClears; }

    const qzsysinputdevice::usb_settings& GetSearchSettings() override { return m_Search; }

    void BeginLoadScreen(const qzstring& text) override { m_Events.push_back("begin " + qztest_Narrow(text)); }

    void DrawLoadScreen() override { ++m_Draws; }

    void EndLoadScreen() override { m_Events.push_back("end"); }

    void OpenControllerSetupForPlayer(int32_t player) override
    {
        m_Events.push_back("setup " + std::to_string(player));
    }

    void RefreshMenuState() override { m_Events.push_back("menus"); }

    double GetSeconds() override { return m_Clock; }

    void Sleep(double seconds) override { m_Clock += seconds; }

    qztest_pilot m_Pilots[2] = {qztest_pilot(0), qztest_pilot(1)};
    bool m_HasPilot[2] = {true, true};
    double m_Reliability = 1.0;
    bool m_MouseIdle = true;
    bool m_KeepMessages = true; // off: only counted, so the console allocates nothing
    int32_t m_MessageCount = 0;
    std::vector<message> m_Messages;
    int32_t m_PressedKeyClears = 0;
    int32_t m_Draws = 0;
    std::vector<std::string> m_Events;
    qzsysinputdevice::usb_settings m_Search;
    double m_Clock = 0.0; // s
};
