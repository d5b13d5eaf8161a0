#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguiwindow.h"
#include "sim/gui/qzeasysetup.h"

#include <cstdint>

class qzcontroller_rc;
class qzguieasystep;
class qzguiflat;

// The set-up wizard: one 920 × 640 window, built once, that walks the user through configuring a controller in
// a sequence of steps (0 device type, 1 limits, 2 centres, 3 sticks, 4 modes, 5 functions). It edits the live
// controller, so the simulator flies with every change at once, and keeps a full copy taken when the controller
// is handed over: Cancel puts the copy back. Done (46) and cancelled (47) go on to the set-up notifier, whose
// owner saves the controllers. Its type name stays "qzguiwindow" for the toolkit's type tests. Owned by the GUI
// root; render thread only.
class qzeasycalibration : public qzguiwindow, public qzeasysetup
{
public:
    static constexpr int32_t kSteps = 6;

    qzeasycalibration();
    ~qzeasycalibration() override;

    // Size, bindings to the notifier (made again each time, so they never stack), then the window opens.
    void Open() override;
    void OnOK() override;     // 46: done
    void OnCancel() override; // 47: the backup goes back into the live controller

    // Takes a fresh full copy for Cancel and hands the controller to every step. Null: the steps get nothing.
    void SetController(qzcontroller_rc* controller);
    // The registry is about to delete its controllers: the wizard and its steps fall back to the placeholder, so
    // that nothing hidden keeps a pointer into a deleted controller.
    void ForgetController();
    void ResetSequence();
    void AppendStep(int32_t index); // outside 0..5: nothing
    void NextStep();                // past the end: finishes (46)
    void PreviousStep();            // before the first: opens nothing

    qzguieasystep* GetStep(int32_t index) const { return index >= 0 && index < kSteps ? m_Steps[index] : nullptr; }

    // The open step, or none.
    qzguieasystep* GetCurrentStep() const;

    const qzlist<int32_t, 16>& GetSequence() const { return m_Sequence; }

    int32_t GetPosition() const { return m_Position; }

    qzguiframe* GetHeaderRow() const { return m_HeaderRow; }

    qzguiflat* GetHeaderCell(int32_t index) const { return m_HeaderCells[index]; }

    qzcontroller_rc* GetController() const { return m_Controller; }

    const qzcontroller_rc* GetBackup() const { return m_Backup; }

    int32_t GetModelPlayer() const { return m_ModelPlayer; }

    void SetModelPlayer(int32_t player) { m_ModelPlayer = player == 1 ? 1 : 0; }

private:
    // Steps 1 and 2: their overlay pictures; step 1: the uncalibrated-channels warning, bound and added to the root.
    void AddCalibrationOverlays();
    // The step at sequence entry i, or none.
    qzguieasystep* StepAt(int64_t entry) const;
    void Renumber();

    qzguieasystep* m_Steps[kSteps] = {}; // children of the content frame
    qzlist<int32_t, 16> m_Sequence;      // step indices of the current run
    int32_t m_Position = -1;             // entry of the open step; -1 before the first
    qzguiframe* m_HeaderRow = nullptr;   // shown by the function step above its list; a child of this window
    qzguiflat* m_HeaderCells[4] = {};
    qzcontroller_rc* m_Controller = nullptr; // live, not owned
    qzcontroller_rc* m_Backup = nullptr;     // owned full copy
    int32_t m_ModelPlayer = 0;
};

// The three ways into the wizard. Each does nothing for a null controller.
void qzeasysetup_StartFullSetup(qzcontroller_rc* controller);
void qzeasysetup_StartCalibration(qzcontroller_rc* controller);
void qzeasysetup_StartFunctionSetup(qzcontroller_rc* controller, int32_t player);
// The controller registry deletes its controllers: the wizard forgets the one it holds.
void qzeasysetup_ForgetWizardController();
