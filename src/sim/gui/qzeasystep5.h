#pragma once
#include "sim/gui/qzguieasystep.h"

class qzguibutton;
class qzguiframebox;
class qzguieasysetupline;
class qzguitabframe;
class qzguitext;
template <class T> class qzguislider;

// Step 5 of the wizard: one assignment line per assignable control function, on an Airplanes and a Helis tab,
// filtered by the device layout (a transmitter's sticks were set in the earlier steps, so it lists only switches)
// and, in the function-only start, by what the pilot's current model uses. Offers "Reset to default", the mouse
// sensitivity of a keyboard-and-mouse controller and a note when rudder mixing will stand in for a missing rudder
// axis. The lines edit the live controller directly. Owned by the wizard's content frame; render thread only.
class qzeasystep5 : public qzguieasystep
{
public:
    static constexpr int32_t kLines = 128;
    static constexpr int32_t kTabAirplanes = 1; // tab mask bits
    static constexpr int32_t kTabHelis = 2;

    explicit qzeasystep5(qzeasycalibration* wizard);

    std::string_view GetTypeName() const override { return "qzeasystep5"; }

    void Open() override;
    // None (the tick), the reset button, the sensitivity slider or the tab frame.
    void OnChildEvent(qzguiobject* sender) override;
    // Finishes the wizard whatever the sequence.
    void OnNext() override;
    void RefreshChannelBars() override;
    void SetController(qzcontroller_rc* controller) override;
    // The function-only start: only the functions the model player's model uses; no tab row.
    void ApplyModelFilter() override;

    // Shows the lines the layout and the selected tab allow, for a placed model only.
    void FilterLines();

    // Whether the wizard's model player has a model in the scene.
    bool PlayerModelPlaced() const;

    // The hover hint for a GUI item's type name; horizontal applies to value bars.
    static const qzstring& HintFor(std::string_view typeName, bool horizontal);

    int32_t GetLineCount() const { return m_LineCount; }

    qzguieasysetupline* GetLine(int32_t index) const
    {
        return index >= 0 && index < m_LineCount ? m_Lines[index] : nullptr;
    }

    // The line of a function index, or none.
    qzguieasysetupline* FindLine(int32_t function) const;

    qzguiframe* GetListFrame() const { return m_ListFrame; }

    qzguitabframe* GetTabs() const { return m_Tabs; }

    qzguibutton* GetResetButton() const { return m_ResetButton; }

    qzguitext* GetHint() const { return m_Hint; }

    qzguiframebox* GetSensitivityBox() const { return m_SensitivityBox; }

    qzguislider<float>* GetSensitivitySlider() const { return m_SensitivitySlider; }

    qzguitext* GetRudderHint() const { return m_RudderHint; }

    int32_t GetTabMask() const { return m_TabMask; }

    int32_t GetLastChannelCount() const { return m_LastChannelCount; }

private:
    void RefreshLines();
    void RebuildLines();
    void HideModeBoxes(qzguieasysetupline* line);

    qzguiframe* m_ListFrame = nullptr; // the header row and the lines, in the tabs' shared page
    qzguitabframe* m_Tabs = nullptr;
    qzguieasysetupline* m_Lines[kLines] = {};
    qzguibutton* m_ResetButton = nullptr; // in the description box
    qzguitext* m_Hint = nullptr;          // in the button frame
    qzguiframebox* m_SensitivityBox = nullptr;
    qzguislider<float>* m_SensitivitySlider = nullptr;
    qzguitext* m_RudderHint = nullptr; // in the description box
    int32_t m_LineCount = 0;
    int32_t m_LastChannelCount = 0;
    int32_t m_TabMask = kTabAirplanes;
    bool m_ShowingSensitivity = false; // the slider's echo of the stored value is not an edit
};
