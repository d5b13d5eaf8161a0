#pragma once
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzmodelfunctionrow.h"

#include <cstdint>
#include <vector>

class qzguibutton;
class qzguiframe;
class qzguitext;
class qzscenemodel;

// The model functions window: a value bar for each proportional, switch and dual-rate control function the pilot's
// aircraft has, with the transmitter control it is assigned to, and "Assign Controls" (event 46 on the window)
// towards the controller set-up; "No special functions" when the aircraft has none. The rows are made once for
// every such function of the program; Refresh decides which show, DrawContents moves the bars every frame. Owned by
// the GUI root; render thread only.
class qzguiviewwindow_modelfunctions : public qzguiviewwindow
{
public:
    explicit qzguiviewwindow_modelfunctions(qzsimplayer* player);
    ~qzguiviewwindow_modelfunctions() override;

    // The rows, panel and button for the pilot's aircraft and controller, the title, then the assignment texts.
    void Refresh();
    // Each shown row's control name, or "recorded" / "network" while the model's values come from elsewhere.
    void UpdateAssignmentTexts();
    // The bars follow the model's input table.
    void DrawContents() override;

    // The simulator frame's rebuild for a pilot: its slot's window, when there is one, refreshes.
    static void RefreshPilot(qzsimplayer& pilot);
    // The info-window set's factory of this kind and the simulator frame's rebuild.
    static void Install();

    const std::vector<qzmodelfunctionrow>& GetRows() const { return m_Rows; }

    qzguibutton* GetAssignButton() const { return m_Assign; }

    qzguiframe* GetNoFunctionsPanel() const { return m_NoFunctions; }

private:
    // The pilot's aircraft in the current scene, or null.
    qzscenemodel* FindAircraft() const;

    std::vector<qzmodelfunctionrow> m_Rows; // the frames are the content area's
    qzguibutton* m_Assign = nullptr;        // in the window's own content frame
    qzguiframe* m_NoFunctions = nullptr;    // in the content area
};
