#pragma once
#include "gui/base/qzguiwindow.h"
#include "sim/gui/qzeasysetup.h"

class qzeasydeviceselection;
class qzguibutton;
class qzguiokframe;

// "Scan for controllers": the list of the controllers found, Re-Scan to search the devices again, Configure to
// run the wizard on the selected one, OK or the close button to leave (the set-up notifier hears 46, or 47 then
// 46). Selecting a row gives the first player that controller. Raises 37 after a Re-Scan. Made once by
// qzeasysetup_CreateWindows and owned by the GUI root. Render thread.
class qzeasyconfigselector : public qzguiwindow, public qzeasysetup
{
public:
    qzeasyconfigselector();

    std::string_view GetTypeName() const override { return "qzeasyconfigselector"; }

    std::string_view GetSetupTypeName() const override { return "qzeasyconfigselector"; }

    void Open() override; // and the list's timers run again
    // The Re-Scan button, the device list or the Configure button.
    void OnChildEvent(qzguiobject* sender) override;
    void OnOK() override;
    void OnCancel() override;

    qzguibutton* GetRescanButton() const { return m_Rescan; }

    qzguibutton* GetConfigureButton() const { return m_Configure; }

    qzguiokframe* GetOKFrame() const { return m_OKFrame; }

    qzeasydeviceselection* GetDeviceList() const { return m_List; }

private:
    void Rescan();
    void SelectDevice();
    void Configure();

    qzguibutton* m_Rescan = nullptr;         // in the OK frame
    qzguibutton* m_Configure = nullptr;      // in the frame box
    qzguiokframe* m_OKFrame = nullptr;       // in the content frame
    qzeasydeviceselection* m_List = nullptr; // in the frame box
};
