#pragma once
#include "gui/base/qzguiframe.h"
#include "sim/gui/qzeasysetup.h"

#include <cstdint>

class qzcontroller_rc;
class qzeasyassignprompt;
class qzeasychannelmodeframe;
class qzguicheckbox;
class qzguilistbox;
class qzguiradiogroup;
class qzguivaluebar;
class qzguiwhitebox;
template <class T> class qzguivalueupdownbox;

// One assignment line: the row through which the user binds one control function of a controller to an axis
// channel, keys, buttons, "Automatic" or nothing. The easy form (wizard) shows the function bar, the binding list,
// the key and button icons and the invert box; the advanced form adds a radio button per axis channel, the mode
// lists and the expo and rate boxes. It keeps no copy of the binding: Refresh reads the controller's current slot,
// every edit writes it at once through the slot editors. Every edit raises the line's 36 for its owner. Owned by
// its owner's frame; never owns the controller. Render thread only.
class qzguieasysetupline : public qzguiframe, public qzeasysetup
{
public:
    static constexpr int32_t kChannels = 128;
    // Entry codes of the binding list besides channel indices.
    static constexpr int32_t kCodeOff = -1;
    static constexpr int32_t kCodeKeyboard = -2;
    static constexpr int32_t kCodeButtons = -3;
    static constexpr int32_t kCodeAutomatic = -4;

    // The function index must name a record of qzfunctioninfo_table. Starts with the set-up's placeholder
    // controller.
    qzguieasysetupline(int32_t function, bool advanced);
    ~qzguieasysetupline() override;

    std::string_view GetTypeName() const override { return "qzguieasysetupline"; }

    std::string_view GetSetupTypeName() const override { return "qzguieasysetupline"; }

    void OnChildEvent(qzguiobject* sender) override;

    // The line and its mode frame edit this controller from now on; then FillChannelList and Refresh.
    void SetController(qzcontroller_rc* controller);
    // Rebuilds the binding list from the controller's device; owners call it when the channel count changes.
    void FillChannelList();
    // Shows the slot's binding in every widget.
    void Refresh();
    // The owners' 0.02 s tick: the live value and a change of the dual-rate set. Named apart from the item's
    // Update, which is the GUI's own frame step.
    void UpdateLine();

    qzcontroller_rc* GetController() const { return m_Controller; }

    int32_t GetFunction() const { return m_Function; }

    bool IsAdvanced() const { return m_Advanced; }

    qzguiwhitebox* GetFunctionBox() const { return function_box; }

    qzguivaluebar* GetFunctionBar() const { return function_bar; }

    qzguicheckbox* GetInvertBox() const { return invert_box; }

    qzguiradiogroup* GetChannelButtons() const { return channel_buttons; }

    qzguiframe* GetChannelFrame() const { return channel_frame; }

    qzguilistbox* GetChannelBox() const { return channel_box; }

    qzeasychannelmodeframe* GetModeFrame() const { return mode_frame; }

    qzguivalueupdownbox<int32_t>* GetExpoBox() const { return expo_box; }

    qzguivalueupdownbox<int32_t>* GetRateBox() const { return rate_box; }

    // What entry e of the binding list means; kCodeOff (-1) outside the list.
    int32_t GetEntryCode(int32_t entry) const;
    // The entry of channel c, or -1.
    int32_t GetChannelEntry(int32_t channel) const;

    int32_t GetAutomaticEntry() const { return m_AutomaticEntry; }

    int32_t GetKeyboardEntry() const { return m_KeyboardEntry; }

    int32_t GetButtonsEntry() const { return m_ButtonsEntry; }

    int32_t GetShownRateSet() const { return m_ShownRateSet; }

private:
    static constexpr int32_t kEntries = 4 + kChannels; // the fixed choices and every channel

    void AppendEntry(const qzstring& text, int32_t code);
    void ShowRates(int32_t rateSet);
    // Writes value into the rate set's expo (or rate) of the function and its linked sub-functions.
    void WriteRates(bool expo, int32_t rateSet, float value);
    void OpenPrompt(int32_t kind);

    qzcontroller_rc* m_Controller = nullptr; // not owned
    int32_t m_Function = 0;                  // place in qzfunctioninfo_table
    qzguiwhitebox* function_box = nullptr;   // the widgets live in the frame tree
    qzguivaluebar* function_bar = nullptr;
    qzguicheckbox* invert_box = nullptr;
    qzguiradiogroup* channel_buttons = nullptr; // advanced form; an attached child of channel_frame
    qzguiframe* channel_frame = nullptr;
    qzguilistbox* channel_box = nullptr;
    qzeasychannelmodeframe* mode_frame = nullptr;
    qzguivalueupdownbox<int32_t>* expo_box = nullptr; // advanced form, percent
    qzguivalueupdownbox<int32_t>* rate_box = nullptr;
    int32_t m_EntryCodes[kEntries] = {};
    int32_t m_EntryCount = 0;
    int32_t m_ChannelEntries[kChannels] = {};
    int32_t m_AutomaticEntry = -1;
    int32_t m_KeyboardEntry = -1;
    int32_t m_ButtonsEntry = -1;
    bool m_Advanced = false;
    int32_t m_ShownRateSet = 0;
    bool m_Refreshing = false; // the widgets' echo of what Refresh shows is not an edit
};
