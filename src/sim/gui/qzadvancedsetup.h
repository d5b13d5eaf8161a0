#pragma once
#include "gui/base/qzguiwindow.h"
#include "sim/gui/qzeasysetup.h"

#include <cstdint>

class qzcontroller_rc;
class qzeasynameenterframe;
class qzguidownframe;
class qzguieasysetupline;
class qzguiflat;
class qzguiframebox;
class qzguilistbox;
class qzguinode;
class qzguiokcancelframe;
class qzguitext;
class qzguitree;
class qzguivaluebar;
class qzguiwhitebox;

// The advanced channel set-up: every control function of one controller in a scrolled tree of advanced
// assignment lines under column headings, a live monitor of the axis channels, the configuration slot A-D with
// its name, the transmitter stick modes for airplanes and helicopters (always showing the mode the stick
// assignments form) and the dual-rate switch. Edits act on the live controller at once; the opener takes a full
// copy first, so Cancel (47) puts it back and "Save" (46) keeps the edits for the notifier's owner to save. Built
// once, owned by the GUI root; render thread only.
class qzadvancedsetup : public qzguiwindow, public qzeasysetup
{
public:
    static constexpr int32_t kMonitorChannels = 128;
    static constexpr int32_t kMaxLines = 128;
    static constexpr int32_t kHeadings = 8;
    static constexpr int32_t kWidth = 960;
    static constexpr int32_t kHeight = 782;

    qzadvancedsetup();
    ~qzadvancedsetup() override;

    std::string_view GetTypeName() const override { return "qzadvancedsetup"; }

    std::string_view GetSetupTypeName() const override { return "qzadvancedsetup"; }

    // A first opening starts the list at its top; the mode box shows only for transmitters and gamepads.
    void Open() override;
    // No sender: the 0.02 s tick. Else a mode list, a line, the function list or the configuration box.
    void OnChildEvent(qzguiobject* sender) override;
    void OnOK() override;     // "Save": closes; the notifier's owner saves
    void OnCancel() override; // Cancel or the title-bar close: the snapshot goes back into the controller

    // Every line and the monitor show this controller from now on. Null stands for the placeholder.
    void SetController(qzcontroller_rc* controller);
    // Replaces the snapshot by a full copy of the current controller.
    void TakeSnapshot();
    // The registry is about to delete its controllers: back to the placeholder, and the snapshot (a copy of a
    // controller that will be gone) is dropped, so neither the tick nor Cancel reaches a deleted controller.
    void ForgetController();
    // Brings every control up to date from the controller.
    void Refresh();
    // Selects in each mode list the mode that the current stick assignments form (0, "Custom", when none).
    void RecognizeStickModes();

    qzcontroller_rc* GetController() const { return m_Controller; }

    const qzcontroller_rc* GetSnapshot() const { return m_Snapshot; }

    qzguitree* GetFunctionList() const { return m_FunctionList; }

    int32_t GetLineCount() const { return m_LineCount; }

    qzguieasysetupline* GetLine(int32_t index) const
    {
        return index >= 0 && index < m_LineCount ? m_Lines[index] : nullptr;
    }

    // The line of a function index, or none.
    qzguieasysetupline* FindLine(int32_t function) const;
    // The tree node that a heading or a line heads, or none.
    static qzguinode* NodeOf(const qzguiitem* header);

    qzguiframebox* GetStickModeBox() const { return m_StickModeBox; }

    qzguilistbox* GetModeList(int32_t modelKind) const { return modelKind == 2 ? m_HeliModes : m_AirplaneModes; }

    qzguiwhitebox* GetMonitorCell(int32_t channel) const { return m_MonitorCells[channel]; }

    qzguivaluebar* GetMonitorBar(int32_t channel) const { return m_MonitorBars[channel]; }

    qzguiframe* GetMonitor() const { return m_Monitor; }

    qzguiokcancelframe* GetButtonRow() const { return m_Buttons; }

    qzguidownframe* GetListArea() const { return m_ListArea; }

    qzeasynameenterframe* GetConfigurationBox() const { return m_ConfigBox; }

    qzguiframebox* GetDualRateBox() const { return m_DualRateBox; }

    qzguieasysetupline* GetDualRateLine() const { return m_DualRateLine; }

    qzguiflat* GetHeading(int32_t index) const { return m_Headings[index]; }

    qzguitext* GetHint() const { return m_Hint; }

    int32_t GetLastChannelCount() const { return m_LastChannelCount; }

private:
    void BuildHeadings(qzguiframe* upper);
    qzguilistbox* MakeModeList(const qzstring& caption);
    void BuildMonitor();
    void BuildFunctionList();
    void BuildDualRateBox();
    void Tick();
    // Applies the mode chosen in a list to the controller and refreshes the lines of that model kind's sticks.
    void ApplyListMode(qzguilistbox* list, int32_t modelKind);
    // The recognised mode of one model kind: stored when it differs from the controller's, then shown.
    void ApplyRecognizedMode(int32_t mode, int32_t modelKind);
    void RefreshLines();
    int32_t IndexOfLine(const qzguiobject* sender) const;

    qzcontroller_rc* m_Controller = nullptr; // not owned; the placeholder when there is no other
    qzcontroller_rc* m_Snapshot = nullptr;   // owned full copy taken at opening
    qzguitree* m_FunctionList = nullptr;     // the widgets live in the window's frame tree
    qzguiframebox* m_StickModeBox = nullptr;
    qzguilistbox* m_AirplaneModes = nullptr;
    qzguilistbox* m_HeliModes = nullptr;
    qzguiwhitebox* m_MonitorCells[kMonitorChannels] = {};
    qzguivaluebar* m_MonitorBars[kMonitorChannels] = {};
    qzguiokcancelframe* m_Buttons = nullptr;
    qzguidownframe* m_ListArea = nullptr;
    qzeasynameenterframe* m_ConfigBox = nullptr;
    qzguiframebox* m_DualRateBox = nullptr;
    qzguieasysetupline* m_DualRateLine = nullptr;
    qzguieasysetupline* m_Lines[kMaxLines] = {}; // in table order
    int32_t m_LineCount = 0;
    qzguiframe* m_HeaderRow = nullptr;
    qzguiflat* m_Headings[kHeadings] = {};
    qzguitext* m_Hint = nullptr;
    qzguiframe* m_Monitor = nullptr;
    int32_t m_LastChannelCount = -1; // axes plus buttons at the last tick
    bool m_RefreshingLines = false;  // the lines' echo of what the window shows them is not an edit
};
