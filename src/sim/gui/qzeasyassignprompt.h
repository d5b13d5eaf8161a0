#pragma once
#include "gui/base/qzguiwindow.h"
#include "sim/gui/qzeasysetup.h"

#include <cstdint>

class qzchanneldetector;
class qzcontroller_rc;
class qzguicancelframe;
class qzguitext;

// The small modal window that binds one control function of a controller to the next input the user gives: an
// analog channel moved or thrown, a button pressed or an allowed key typed. One for the whole program, built by
// qzeasysetup_CreateWindows; each opening is prepared by Setup. A periodic timer of its builder sends 36 every 0.02 s,
// which is the tick that watches the channels. Raises 46 after every assignment it makes and closes when the function
// is complete; Cancel and the close button (47) close it without a change. Changes go straight into the live
// controller. Render thread only.
class qzeasyassignprompt : public qzguiwindow, public qzeasysetup
{
public:
    // What the prompt asks for.
    static constexpr int32_t kFirstInput = 1;  // the first key or button
    static constexpr int32_t kSecondInput = 2; // the second key or button
    static constexpr int32_t kAnyInput = 3;    // a channel, or the first key or button

    qzeasyassignprompt();
    ~qzeasyassignprompt() override;

    // Prepares the next opening: the controller edited (not owned), the function's table index (-1: nothing is
    // taken), whether any channel may be taken (the advanced set-up) and the kind asked for.
    void Setup(qzcontroller_rc* controller, int32_t function, bool unrestricted, int32_t kind);
    // The controller is about to be deleted (a rebuild): the prompt forgets it and takes nothing any more.
    void ForgetController();

    void Open() override;
    void OnChildEvent(qzguiobject* sender) override; // the tick
    void OnCancel() override;
    // An allowed key (keypad digits as digits) is assigned; any other is refused on the console and then gets
    // the window's own handling (Escape closes).
    int OnKeyDown(int key, int modifiers, int character) override;

    qzcontroller_rc* GetController() const { return m_Controller; }

    int32_t GetFunction() const { return m_Function; }

    int32_t GetKind() const { return m_Kind; }

    bool IsUnrestricted() const { return m_Unrestricted; }

    int32_t GetLastChannel() const { return m_LastChannel; }

    qzguicancelframe* GetButtonRow() const { return m_ButtonRow; }

    qzguitext* GetPromptText() const { return m_Prompt; }

    qzguitext* GetFunctionText() const { return m_FunctionText; }

    qzguitext* GetNote() const { return m_Note; }

    qzchanneldetector* GetDetector() const { return m_Detector; }

private:
    // Whether the tick may take channel c: sticks stay reserved for stick functions on transmitter and gamepad
    // layouts, the game controller offers six channels, and a button counts only while pressed.
    bool MayTake(int32_t channel) const;
    void TakeAxis(int32_t channel, float sign);
    void TakeButton(int32_t channel);
    // The first of two inputs was taken: the prompt blinks and asks again for the second.
    void AskSecond();
    void Finish(); // close, then 46

    qzguicancelframe* m_ButtonRow = nullptr; // children
    qzguitext* m_Prompt = nullptr;
    qzguitext* m_FunctionText = nullptr;
    qzguitext* m_Note = nullptr;
    qzchanneldetector* m_Detector = nullptr; // owned; mode 0
    qzcontroller_rc* m_Controller = nullptr; // not owned
    int32_t m_Function = -1;
    int32_t m_LastChannel = -1;
    bool m_Unrestricted = false;
    int32_t m_Kind = kAnyInput;
};

// The controller registry deletes its controllers: the prompt forgets the one it holds.
void qzeasysetup_ForgetPromptController();
