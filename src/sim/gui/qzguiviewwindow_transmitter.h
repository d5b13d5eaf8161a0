#pragma once
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qztransmittersticks.h"

#include <cstdint>

class qzguilistbox;
class qzguipicture;
class qzscenemodel;

// The transmitter window: the transmitter picture with "Use Mode:", which sets the stick mode of the pilot's
// controller for the aircraft's kind, and "Display Mode:", which only changes how the sticks are shown; both list
// the nine stick modes. Each frame the window works out the two sticks' tilts from the pilot's inputs (the
// controller's values, or the model's input table when the model is played back or flown by someone else) in the
// display mode. Owned by the GUI root; render thread only.
class qzguiviewwindow_transmitter : public qzguiviewwindow
{
public:
    explicit qzguiviewwindow_transmitter(qzsimplayer* player);

    // The controller's stick mode for the aircraft's kind is shown when the pilot has a controller.
    void Open() override;
    // Mode 0 to 8 selects it in both boxes (use first); anything else clears both.
    void ShowStickMode(int32_t mode);
    // From the use-mode box: the controller's stick mode for the model kind, then the display box follows; from the
    // display-mode box: the display mode. Both refresh the menus.
    void OnChildEvent(qzguiobject* sender) override;
    // The render step's pass: the sticks' tilts of this frame.
    void RenderOffscreen() override;

    // The four axis values of set A the window shows for the pilot now: false, all 0, when there is nothing to show
    // (no pilot in a slot, no aircraft in the scene).
    bool ReadAxisValues(double values[qztransmittersticks::kAxisCount]) const;

    int32_t GetDisplayMode() const { return m_DisplayMode; }

    // [0] left about x, [1] left about y, [2] right about x, [3] right about y, degrees, of the last pass.
    const double* GetStickAngles() const { return m_Angles; }

    qzguilistbox* GetUseModeBox() const { return m_UseMode; }

    qzguilistbox* GetDisplayModeBox() const { return m_DisplayModeBox; }

    qzguipicture* GetBackground() const { return m_Background; }

    // The stick mover's display mode: pilot 0's window while it is shown, else 0.
    static int32_t GetShownDisplayMode();
    // The info-window set's factory of this kind and its stick-mode refresh.
    static void Install();

private:
    // The pilot's aircraft in the current scene, or null.
    const qzscenemodel* FindAircraft() const;
    // 1 airplane, 2 helicopter, 0 neither (0 without aircraft).
    int32_t ModelKind() const;

    qzguipicture* m_Background = nullptr; // children
    qzguilistbox* m_UseMode = nullptr;
    qzguilistbox* m_DisplayModeBox = nullptr;
    int32_t m_DisplayMode = 0;
    double m_Angles[qztransmittersticks::kAxisCount] = {};
};
