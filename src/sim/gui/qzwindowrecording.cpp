/*
 * Drives the flight recorder window with its transport tabs, time slider, and load and save
 * dialogs. Control runs in a loop: a click reaches OnChildEvent, which for the transport posts a
 * command for the first pilot and leaves the state as it was; the recorder's reports then arrive
 * in UpdateStatus, which sets the flags and calls SetState, and ApplyState dresses the widgets to
 * match. m_State, m_Available and m_Unsaved decide which controls are enabled. BuildLayout must
 * run before a state is set, and the host that Create registers is withdrawn in the destructor.
 */
#include "sim/gui/qzwindowrecording.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzgui_formatduration.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguitimer.h"
#include "gui/dialogs/qzguiloaddialog.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguirecordicon.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguislidebarx.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguisliderbuttonx.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "gui/widgets/qzguivalue.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzwindowrecordinghost.h"
#include "sim/model_recording_info.h"
#include "sim/qzscenemodel_recording.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_recordinghost.h"
#include "sim/qzsim_recordings.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimcommand_call.h"
#include "sim/qzsimcommand_call2.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

#include <array>
#include <cstdio>
#include <string>

namespace
{
constexpr char kRecordingTextContext[] = "qzwindowrecording";
QZ_LOCALIZED_TEXT(s_TextTitle, kRecordingTextContext, "none", "Flight Recording Center");
QZ_LOCALIZED_TEXT(s_TextLoadTitle, kRecordingTextContext, "none", "Load Recording");
QZ_LOCALIZED_TEXT(s_TextSaveTitle, kRecordingTextContext, "none", "Save Recording");
QZ_LOCALIZED_TEXT(s_TextModel, kRecordingTextContext, "none", "Model");
QZ_LOCALIZED_TEXT(s_TextScenery, kRecordingTextContext, "none", "Scenery");
QZ_LOCALIZED_TEXT(s_TextDescription, kRecordingTextContext, "none", "Description");
QZ_LOCALIZED_TEXT(s_TextDate, kRecordingTextContext, "none", "Date, Time");
QZ_LOCALIZED_TEXT(s_TextLength, kRecordingTextContext, "none", "Length");
QZ_LOCALIZED_TEXT(s_TextChangeScenery, kRecordingTextContext, "ML_ChangeSceneryText",
                  "Please load required scenery first!");
QZ_LOCALIZED_TEXT(s_TextRec, kRecordingTextContext, "none", "Rec");
QZ_LOCALIZED_TEXT(s_TextPlay, kRecordingTextContext, "none", "Play");
QZ_LOCALIZED_TEXT(s_TextPause, kRecordingTextContext, "none", "Pause");
QZ_LOCALIZED_TEXT(s_TextStop, kRecordingTextContext, "none", "Stop");
QZ_LOCALIZED_TEXT(s_TextRecording, kRecordingTextContext, "none", "Recording...");
QZ_LOCALIZED_TEXT(s_TextPlaying, kRecordingTextContext, "none", "Playing...");
QZ_LOCALIZED_TEXT(s_TextPaused, kRecordingTextContext, "none", "Playback Paused.");
QZ_LOCALIZED_TEXT(s_TextStopped, kRecordingTextContext, "none", " Stopped.");
QZ_LOCALIZED_TEXT(s_TextLoad, kRecordingTextContext, "none", "Load");
QZ_LOCALIZED_TEXT(s_TextSave, kRecordingTextContext, "none", "Save");
QZ_LOCALIZED_TEXT(s_TextLookAt, kRecordingTextContext, "RecordingLookAtText", "Look at recording: ");
QZ_LOCALIZED_TEXT(s_TextHideModel, kRecordingTextContext, "RecordingHideModelText", "Hide my model: ");
QZ_LOCALIZED_TEXT(s_TextNewRecording, kRecordingTextContext, "ML_NewRecording", "New Recording");

// These index m_Tabs and m_Icons, the icon skins in MakeTab, the captions in BuildLayout and the
// names in LogLayout, so all of them share this order.
constexpr int kRec = 0;
constexpr int kPlay = 1;
constexpr int kPause = 2;
constexpr int kStop = 3;

constexpr int kFontSize = 14;
constexpr double kMinimumLength = 0.01;     // s: anything shorter is no recording
constexpr double kLengthGuard = 0.00000001; // s: keeps the fraction finite for an empty recording
constexpr double kFadeDelay = 1.0;          // s without input before the window fades
constexpr double kFadeTime = 2.0;           // s from opaque to gone
constexpr double kBlinkPeriod = 0.5;        // s
constexpr int kEventMouseMove = 2;
constexpr int kEventPressed = 3;
constexpr int kEventClick = 5;
constexpr int kEventPointerMoved = 19;
constexpr int kEventDisabledEnter = 20;
constexpr int kEventDisabledLeave = 21;
constexpr int kEventDragMove = 23;
constexpr int kEventClose = 33;
constexpr int kEventChange = 36;
constexpr int kEventState = 37;
constexpr int kEventOK = 46;
constexpr int kEventCancel = 47;
constexpr int kEventFocus = 57;
constexpr int kEventShowAgain = 61;
constexpr int kEventBlink = 63;

const qzvector4f kNormalTextColour{0.0f, 0.0f, 0.0f, 1.0f};
const qzvector4f kErrorTextColour{1.0f, 0.1f, 0.1f, 1.0f};
const qzvector4f kGreen{0.1f, 1.0f, 0.1f, 1.0f};

// The column order is shared with kRecordingColumnWidths and with the texts that AddRow builds; a
// change in one needs the same change in the others.
const std::array<const qzlocalizedtext*, 5> kColumns = {&s_TextModel, &s_TextScenery, &s_TextDescription, &s_TextDate,
                                                        &s_TextLength};
// Each as wide as its widest text: a date with its time ("15.12.2026, 17:49") and the "Length" title.
constexpr std::array<int, 5> kRecordingColumnWidths = {140, 140, 280, 184, 72};
// The dialogs show every column whole: the columns, the list's frame and scroll bar, and the window's borders.
constexpr int kRecordingDialogWidth = 140 + 140 + 280 + 184 + 72 + 48;

qzguitext* MakeText(const qzstring& text)
{
    return new qzguitext(text, 0, kFontSize, kNormalTextColour.x, kNormalTextColour.y, kNormalTextColour.z,
                         kNormalTextColour.w, 0.0f, 0);
}

// Minutes and seconds, at least two digits each.
qzstring FormatLength(double seconds)
{
    qzstring text;
    return qzgui_FormatDuration(text, seconds, 2, 1, 5);
}

// The recordings of the user's folder, each with the path it is named by.
qzlist<model_recording_info> ListRecordings()
{
    const qzstring folder = qzsim::GetUserRecordingsFolder();
    qzlist<model_recording_info> list = qzscenemodel_recording::ListFolder(folder, qzstring(".trf"));
    for (model_recording_info& info : list)
    {
        // Folder and name are joined with nothing in between, so the folder text has to end with
        // its separator. AddRow enters the full path as the name of the row.
        info.file_name = folder.Concat(info.file_name);
    }
    return list;
}

void AddRow(qzguiloaddialog& dialog, const model_recording_info& info)
{
    const std::array<qzstring, 5> texts = {info.display_name, info.scenery_display_name, info.description, info.date,
                                           FormatLength(info.record_time_end - info.record_time_begin)};
    dialog.AddEntry(info.file_name, texts);
}

// Player 0, which may be null: PostAction and PostSeek test it before posting, the file commands
// when they run.
qzsimplayer* FirstPilot()
{
    return qzsim::GetPlayer(0);
}

// Under the test switch: where the window stands, in window pixels from the top-left corner, logged when it opens,
// moves or closes, so that a smoke test knows where to look.
constexpr int kRecordingLayoutLogEvent = 71; // reaches only bindings
constexpr double kLayoutLogPeriod = 0.25;    // s

bool TestSwitchOn()
{
    return qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off;
}

// Gives x, y, width and height, with y turned to count from the top. On a screen 1080 high an item
// at y 100 and 200 high gives 1080 - 100 - 200 = 780.
std::string RecordingRectText(const qzguiitem& item)
{
    const int32_t screenHeight = qzgui_Root != nullptr ? qzgui_Root->GetAbsoluteRect().height : 0;
    const qzguiarea& r = item.GetAbsoluteRect();
    return std::to_string(r.x) + " " + std::to_string(screenHeight - r.y - r.height) + " " + std::to_string(r.width) +
           " " + std::to_string(r.height);
}

// The simulator GUI's actions as commands with a pointer argument.
template <void (*Action)(qzsimplayer*)> void OnPilot(void* pilot)
{
    // The pointer has to come from a qzsimplayer*, which is what PostAction passes; the cast back
    // checks nothing.
    Action(static_cast<qzsimplayer*>(pilot));
}

void SeekPilot(void* pilot, double fraction)
{
    qzsimgui::SetPlaybackFraction(static_cast<qzsimplayer*>(pilot), fraction);
}

// Filled by position, so the entries have to follow the field order of qzwindowrecording_actions.
// Most share one type, and a swapped pair would still compile.
const qzwindowrecording_actions s_GuiActions = {
    &OnPilot<&qzsimgui::RecordStart>,    &OnPilot<&qzsimgui::RecordStop>,
    &OnPilot<&qzsimgui::RecordReset>,    &OnPilot<&qzsimgui::PlaybackStart>,
    &OnPilot<&qzsimgui::PlaybackStop>,   &OnPilot<&qzsimgui::PlaybackPause>,
    &OnPilot<&qzsimgui::PlaybackResume>, &SeekPilot,
};
// A replacement table set through SetActions; null stands for s_GuiActions. Only the pointer is
// kept, so the table has to live as long as it is set.
const qzwindowrecording_actions* s_Actions = nullptr;

// The posted file operations, on the pilot the command was posted for.
void LoadFile(qzsimplayer* pilot, const qzstring& path, const qzstring&)
{
    // With an empty result nothing is loaded. The unnamed third argument is there because
    // PostFileCommand takes one signature for loading and saving.
    const qzstring checked = qzsim::GetRecordingPath(path);
    if (pilot != nullptr && !checked.IsEmpty())
    {
        pilot->LoadRecording(checked);
    }
}

void SaveFile(qzsimplayer* pilot, const qzstring& path, const qzstring& description)
{
    if (pilot != nullptr)
    {
        qzsim::SaveRecording(*pilot, path, description);
    }
}
} // namespace

void qzwindowrecording::SetActions(const qzwindowrecording_actions* actions)
{
    s_Actions = actions;
}

const qzwindowrecording_actions& qzwindowrecording::GetActions()
{
    return s_Actions != nullptr ? *s_Actions : s_GuiActions;
}

// Posts the action for the first pilot instead of calling it. Nothing happens when the table has
// no such action or there is no pilot, and the window's state changes only when the recorder
// reports back.
void qzwindowrecording::PostAction(void (*action)(void*))
{
    qzsimplayer* pilot = FirstPilot();
    if (action != nullptr && pilot != nullptr)
    {
        qzsimgui::PostCallPtr(action, pilot);
    }
}

void qzwindowrecording::PostSeek(double fraction)
{
    qzsimplayer* pilot = FirstPilot();
    if (GetActions().set_playback_fraction != nullptr && pilot != nullptr)
    {
        qzsim::GetCommandQueue().Post<qzsimcommand_callwindow>(GetActions().set_playback_fraction, pilot, fraction);
    }
}

// The window owns the host, while the simulator gets a bare pointer to it; the destructor has to
// take that pointer back before the host goes.
qzguiwindow* qzwindowrecording::Create()
{
    auto* window = new qzwindowrecording;
    window->m_Host = std::make_unique<qzwindowrecordinghost>(window);
    qzsim::SetRecordingHost(window->m_Host.get());
    return window;
}

void qzwindowrecording::SetStateOf(qzguiwindow* window, int32_t state)
{
    if (auto* recording = dynamic_cast<qzwindowrecording*>(window))
    {
        recording->SetState(state);
    }
}

bool qzwindowrecording::HasRecording(qzguiwindow* window)
{
    const auto* recording = dynamic_cast<const qzwindowrecording*>(window);
    return recording != nullptr && recording->IsRecordingAvailable();
}

// Works on the window in the GUI's slot and ignores the pilot it is given. The list is read again
// before the dialog opens, so it shows the files now in the folder.
void qzwindowrecording::ShowLoadDialog(qzsimplayer*)
{
    if (auto* window = dynamic_cast<qzwindowrecording*>(qzsimgui::GetSlots().recording_window))
    {
        window->RefreshList();
        window->m_LoadDialog->Open();
    }
}

qzwindowrecording::qzwindowrecording()
    : qzguiwindow(1)
{
    // The widgets have to exist first, because SetState leads to ApplyState, which uses them
    // without a test.
    BuildLayout();
    SetState(kStopped);
}

qzwindowrecording::~qzwindowrecording()
{
    // Withdraws the host only if it is still the registered one; another host that has taken its
    // place stays registered.
    if (m_Host != nullptr && &qzsim::GetRecordingHost() == m_Host.get())
    {
        qzsim::SetRecordingHost(nullptr);
    }
    if (qzgui_Root != nullptr)
    {
        // Open binds the root's mouse movement to this window, and the root must not keep a
        // binding to a destroyed object.
        qzgui_Root->RemoveActionsTo(this);
    }
}

// Builds the window and its two dialogs. The controls' events are bound to the window's change
// event with the widget as argument, which is how OnChildEvent knows who sent it.
void qzwindowrecording::BuildLayout()
{
    SetTitle(s_TextTitle.GetText());
    AddCloseButton();
    SetNaturalSize(320, 200);
    SetSizing(3, 4);
    GetContentFrame()->SetSizing(GetContentFrame()->GetSizing(0), 4);
    SetExtraPadding(qzguimargin(12));
    SetHitMode(2);

    m_Buttons = new qzguiokcancelframe;
    m_Buttons->GetOKButton()->SetText(s_TextSave.GetText());
    m_LoadButton = new qzguibutton(s_TextLoad.GetText());
    m_Buttons->AddChild(m_LoadButton, 4, {6, 6, 0, 0}, 1);
    AddChild(m_Buttons, 6, {}, 1);
    qzguiobject_ConnectWith(m_Buttons->GetOKButton(), kEventClick, this, kEventChange, m_Buttons->GetOKButton());
    qzguiobject_ConnectWith(m_LoadButton, kEventClick, this, kEventChange, m_LoadButton);
    qzguiobject_Connect(m_Buttons, kEventCancel, this, kEventCancel);
    qzguiobject_Connect(m_Buttons, kEventCancel, this, kEventClose);

    auto* body = new qzguiframe;
    AddChild(body, 7, qzguimargin(2), 1);

    m_InfoLine = MakeText(qzstring());
    body->AddChild(m_InfoLine, 7, {8, 8, 8, 4}, 1);

    auto* statusRow = new qzguiframe;
    statusRow->SetSizing(1, 4);
    body->AddChild(statusRow, 7, qzguimargin(8), 1);
    m_StatusText = MakeText(qzstring());
    m_PositionText = MakeText(FormatLength(0.0));
    m_LengthText = MakeText(FormatLength(0.0));
    statusRow->AddChild(m_StatusText, 1, qzguimargin(2), 1);
    statusRow->AddChild(m_PositionText, 4, qzguimargin(2), 1);
    statusRow->AddChild(m_LengthText, 5, qzguimargin(2), 1);
    // Created stopped; ApplyState starts it on entering the recording state, and Open when the
    // window reappears during one.
    m_BlinkTimer = m_StatusText->AddTimer(qzguitimer::kPeriodic, kBlinkPeriod, kEventBlink, 0.0, -1);
    m_BlinkTimer->Stop();

    auto* options = new qzguiframe;
    body->AddChild(options, 15, {12, 12, 4, 12}, 1);
    m_LookAt = new qzguicheckbox(qzstring());
    m_Hide = new qzguicheckbox(qzstring());
    options->AddChild(MakeText(s_TextLookAt.GetText()), 4, {}, 1);
    options->AddChild(m_LookAt, 4, {}, 1);
    options->AddChild(MakeText(s_TextHideModel.GetText()), 4, {}, 1);
    options->AddChild(m_Hide, 4, {}, 1);
    // Checked before the binding is made, so this first setting does not reach OnChildEvent.
    m_LookAt->SetChecked(true);
    qzguiobject_ConnectWith(m_LookAt, kEventChange, this, kEventChange, m_LookAt);
    qzguiobject_ConnectWith(m_Hide, kEventChange, this, kEventChange, m_Hide);

    auto* transportRow = new qzguiframe;
    body->AddChild(transportRow, 6, {8, 8, 18, 8}, 1);
    m_Transport = new qzguitabframe(3);
    transportRow->AddChild(m_Transport, 4, {}, 1);
    const qzstring texts[4] = {s_TextRec.GetText(), s_TextPlay.GetText(), s_TextPause.GetText(), s_TextStop.GetText()};
    for (int i = 0; i < 4; ++i)
    {
        // The tabs have no page, so the row serves as four buttons whose pressed look shows the
        // state.
        m_Transport->RegisterPage(MakeTab(i, texts[i]), nullptr, {});
        // After the tab row's own binding: the row presses the clicked tab, the window then sets the looks back.
        qzguiobject_ConnectWith(m_Tabs[i], kEventClick, this, kEventChange, m_Tabs[i]);
    }
    m_Transport->SendEvent(kEventChange, m_Tabs[kStop]);

    m_Slider = new timeslider(0);
    // The slider holds a fraction of the recording, not seconds: 0 is the start and 1 the end.
    m_Slider->GetValueEditor()->SetRange(0.0, 1.0, 0.0, 0.0);
    m_Slider->GetValueEditor()->SetDecimals(2);
    m_Slider->GetValueEditor()->SetTrim(true);
    m_Slider->SetSizing(2, 4);
    transportRow->AddChild(m_Slider, 29, qzguimargin(2), 1);
    // Only the pilot's own moves seek: a press on the slider or its bar, and the knob's drag. The value set from the
    // recorder's reports changes the model alone.
    qzguiobject_ConnectWith(m_Slider, kEventPressed, this, kEventChange, m_Slider);
    qzguiobject_ConnectWith(m_Slider->GetButton(), kEventDragMove, this, kEventChange, m_Slider);

    m_LoadDialog = new qzguiloaddialog(true);
    m_LoadDialog->SetTitle(s_TextLoadTitle.GetText());
    m_LoadDialog->SetNaturalSize(kRecordingDialogWidth, 480);
    m_LoadDialog->SetColumns(kColumns, kRecordingColumnWidths);
    m_SaveDialog = new qzguisavedialog(1, false);
    m_SaveDialog->SetTitle(s_TextSaveTitle.GetText());
    m_SaveDialog->SetNaturalSize(kRecordingDialogWidth, 480);
    m_SaveDialog->SetColumns(kColumns, kRecordingColumnWidths);
    // The dialogs hang on the root and not in this window, whose natural size of 320 by 200 is far
    // smaller than theirs.
    if (auto* root = dynamic_cast<qzguiframe*>(qzgui_Root))
    {
        root->AddFreeChild(m_LoadDialog, 1, {});
        m_LoadDialog->SetParent(root);
        root->AddFreeChild(m_SaveDialog, 1, {});
        m_SaveDialog->SetParent(root);
    }
    m_LoadDialog->Close();
    m_SaveDialog->Close();
    qzguiobject_ConnectWith(m_LoadDialog, kEventOK, this, kEventChange, m_LoadDialog);
    qzguiobject_ConnectWith(m_SaveDialog, kEventOK, this, kEventChange, m_SaveDialog);
    qzguiobject_ConnectWith(m_LoadDialog->GetDeleteButton(), kEventClick, this, kEventChange,
                            m_LoadDialog->GetDeleteButton());
    qzguiobject_ConnectWith(m_SaveDialog->GetDeleteButton(), kEventClick, this, kEventChange,
                            m_SaveDialog->GetDeleteButton());

    if (TestSwitchOn())
    {
        AddTimer(qzguitimer::kPeriodic, kLayoutLogPeriod, kRecordingLayoutLogEvent, 0.0, -1);
        auto* binding = new qzguiaction(kRecordingLayoutLogEvent, nullptr, 0, nullptr);
        binding->SetCallbackD([this](void*) { LogLayout(); });
        AddAction(binding);
    }

    // Left alone and without the focus the window fades out; any pointer movement brings it back.
    m_FadeTimer = AddTimer(qzguitimer::kFadeOut, kFadeDelay, 0, kFadeTime, -1);
    qzguiobject_Connect(this, kEventPointerMoved, this, kEventShowAgain);
}

qzguitab* qzwindowrecording::MakeTab(int index, const qzstring& text)
{
    auto* holder = new qzguiframe;
    holder->SetSizing(4, 4);
    holder->SetHitMode(1);
    auto* icon = new qzguirecordicon;
    icon->SetSkinElement(index);
    holder->AddChild(icon, 4, {0, 2, 0, 0}, 1);
    holder->AddChild(MakeText(text), 4, {}, 1);
    auto* tab = new qzguitab(holder);
    tab->SetHitMode(3);
    tab->SetSizing(4, 4);
    // Passes the tab's pointer events on to the icon, so that the icon can react together with its
    // tab.
    qzguiobject_Connect(tab, qzguiaction::kAnyPointerEvent, icon, qzguiaction::kAnyPointerEvent);
    m_Tabs[index] = tab;
    m_Icons[index] = icon;
    return tab;
}

qzguibutton* qzwindowrecording::GetSaveButton() const
{
    return m_Buttons->GetOKButton();
}

bool qzwindowrecording::IsPressed(int index) const
{
    const qzguitab* tab = m_Tabs[index];
    return tab->GetSkinElement() == tab->GetBaseVariant() + qzguitab::kSelected;
}

// Sets a tab's look without a click event, so OnTransport does not run and no action is posted.
void qzwindowrecording::SetTab(int index, bool enabled, bool pressed)
{
    qzguitab* tab = m_Tabs[index];
    // A disabled item takes no events, so its state is set directly.
    qzguiobject_SetEnabled(tab, enabled);
    qzguiobject_SetEnabled(m_Icons[index], enabled);
    tab->SetSkinElement(tab->GetBaseVariant() + (pressed ? qzguitab::kSelected : 0));
    if (pressed)
    {
        tab->SendEvent(kEventFocus, nullptr);
    }
}

void qzwindowrecording::SetTimeValue(double fraction)
{
    m_Slider->GetValueEditor()->SetValue(fraction);
}

// A repeated state is dropped, so the one-off steps of entering, such as the seek and the new file
// name, run once per change. m_State has to be set before ApplyState, which reads it.
void qzwindowrecording::SetState(int32_t state)
{
    if (state == m_State)
    {
        return;
    }
    m_State = state;
    ApplyState(true);
    SendEvent(kEventState, nullptr);
}

// Brings the widgets into line with m_State, m_Available and m_Unsaved. SetState passes true for a
// new state; OnTransport and UpdateStatus pass false to restore the looks without seeking or
// proposing a new name.
void qzwindowrecording::ApplyState(bool entering)
{
    m_BlinkTimer->Stop();
    // Blinking may have been stopped at a dim moment, so the text is made fully visible again.
    m_StatusText->SetAlpha(1.0f);
    switch (m_State)
    {
    case kStopped:
        SetTab(kRec, true, false);
        SetTab(kPlay, m_Available, false);
        SetTab(kPause, false, false);
        SetTab(kStop, true, true);
        // Saving needs a recording that is long enough and has not been saved yet; a loaded one
        // counts as saved.
        qzguiobject_SetEnabled(GetSaveButton(), m_Available && m_Unsaved);
        qzguiobject_SetEnabled(m_LoadButton, true);
        m_StatusText->SetText(s_TextStopped.GetText());
        m_StatusText->SetColour(kNormalTextColour);
        qzguiobject_SetEnabled(m_Slider, m_Available);
        SetTimeValue(0.0);
        m_PositionText->SetText(FormatLength(0.0));
        if (entering && m_Available)
        {
            // Rewinds the recorder to match the slider just set to 0; without a recording there is
            // nothing to seek in.
            PostSeek(0.0);
        }
        break;
    case kRecording:
        SetTab(kRec, true, true);
        SetTab(kPlay, false, false);
        SetTab(kPause, false, false);
        SetTab(kStop, true, false);
        qzguiobject_SetEnabled(GetSaveButton(), false);
        qzguiobject_SetEnabled(m_LoadButton, false);
        m_StatusText->SetText(s_TextRecording.GetText());
        m_StatusText->SetColour(kErrorTextColour);
        qzguiobject_SetEnabled(m_Slider, false);
        SetTimeValue(0.0);
        if (entering)
        {
            m_BlinkTimer->Restart(qzgui_Time);
            m_InfoLine->SetText(s_TextNewRecording.GetText());
            // m_Clock, when set, takes the place of the system time. The name is made as recording
            // starts, so its stamp, model and scenery are those of the start, not of the moment of
            // saving.
            const std::time_t now = m_Clock != nullptr ? m_Clock() : std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            const qzsettings_simulator& settings = qzsim::GetSettings();
            // The aircraft's own default configuration has no name of its own: its folder names the file.
            const qzsettings_model& model = settings.GetModelSettings(0);
            m_ProposedName = MakeProposedName(model.model_config.IsEmpty() ? model.model : model.model_config,
                                              settings.scenery, local);
        }
        break;
    case kPlaying:
        SetTab(kRec, false, false);
        SetTab(kPlay, true, true);
        SetTab(kPause, true, false);
        SetTab(kStop, true, false);
        qzguiobject_SetEnabled(GetSaveButton(), false);
        qzguiobject_SetEnabled(m_LoadButton, false);
        m_StatusText->SetText(s_TextPlaying.GetText());
        m_StatusText->SetColour(kGreen);
        qzguiobject_SetEnabled(m_Slider, true);
        break;
    case kPlaybackPaused:
        SetTab(kRec, false, false);
        // Play stays pressed together with Pause, and a click on either resumes. Unlike during
        // playback, loading is allowed here.
        SetTab(kPlay, true, true);
        SetTab(kPause, true, true);
        SetTab(kStop, true, false);
        qzguiobject_SetEnabled(GetSaveButton(), false);
        qzguiobject_SetEnabled(m_LoadButton, true);
        m_StatusText->SetText(s_TextPaused.GetText());
        m_StatusText->SetColour(kNormalTextColour);
        qzguiobject_SetEnabled(m_Slider, true);
        break;
    default:
        break;
    }
}

// Works through a report in a fixed order: times first, then the flags, then the state, because
// SetState enables Play, Save and the slider by the flags.
void qzwindowrecording::UpdateStatus(const qzsim_recordingstatus& status)
{
    m_LengthText->SetText(FormatLength(status.length));
    if (status.state == qzsimplayer::kRecorderPlaying)
    {
        // 15 s into a recording of 60 s gives 0.25; at length 0 and position 0 the guard makes it
        // 0 / 0.00000001 = 0 instead of a division by zero.
        SetTimeValue(status.position / (status.length + kLengthGuard));
        m_PositionText->SetText(FormatLength(status.position));
    }
    else if (status.state == qzsimplayer::kRecorderRecording)
    {
        SetTimeValue(0.0);
        m_PositionText->SetText(FormatLength(status.length));
        m_Unsaved = true;
    }
    const bool wasAvailable = m_Available;
    const bool wasUnsaved = m_Unsaved;
    // A recording of 0.01 s or less counts as none, which also clears the unsaved mark set above
    // for a recording that has just begun.
    if (status.length <= kMinimumLength)
    {
        m_Unsaved = false;
        m_Available = false;
    }
    else
    {
        m_Available = true;
    }
    if (status.state == qzsimplayer::kRecorderPlaying)
    {
        SetState(status.playback_paused ? kPlaybackPaused : kPlaying);
        // Brings the window up even when playback was not started from it; while it is shown the
        // call returns at once.
        Open();
    }
    else if (status.state == qzsimplayer::kRecorderRecording)
    {
        SetState(kRecording);
        Open();
    }
    else if (status.state == qzsimplayer::kRecorderStopped)
    {
        // A report that only changes what is available leaves the state as it is: its buttons follow.
        if (m_State == kStopped && (wasAvailable != m_Available || wasUnsaved != m_Unsaved))
        {
            ApplyState(false);
        }
        // After recording or playback this enters the stopped state, which rewinds; if the window
        // was already stopped it does nothing.
        SetState(kStopped);
    }
}

// Does nothing while shown, which also keeps the mouse binding on the root from being added twice;
// Close removes it again.
void qzwindowrecording::Open()
{
    if (IsShown())
    {
        return;
    }
    if (qzgui_Root != nullptr)
    {
        qzguiobject_Connect(qzgui_Root, kEventMouseMove, this, kEventShowAgain);
    }
    if (!m_Available)
    {
        m_InfoLine->SetText(qzstring());
    }
    qzguiwindow::Open();
    SendEvent(kEventShowAgain, nullptr);
    if (m_State == kRecording)
    {
        m_BlinkTimer->Restart(qzgui_Time);
    }
    ApplyViewOptions();
}

void qzwindowrecording::LogLayout()
{
    // The controls too, so that a smoke test can press them, and the state they show.
    std::string line = "window open title=Flight Recording Center rect=" + RecordingRectText(*this) +
                       " content=" + RecordingRectText(*GetContentFrame());
    const char* const tabs[4] = {"rec", "play", "pause", "stop"};
    for (int i = 0; i < 4; ++i)
    {
        line += std::string(" ") + tabs[i] + "=" + RecordingRectText(*m_Tabs[i]) +
                (m_Tabs[i]->GetState() == qzguiitem::kDisabled ? ",off" : "");
    }
    line += " slider=" + RecordingRectText(*m_Slider) + " save=" + RecordingRectText(*GetSaveButton()) +
            (GetSaveButton()->GetState() == qzguiitem::kDisabled ? ",off" : "") +
            " load=" + RecordingRectText(*m_LoadButton) + " state=" + std::to_string(m_State) +
            " available=" + (m_Available ? "1" : "0");
    char at[32];
    std::snprintf(at, sizeof at, " at=%.3f", m_Slider->GetValueEditor()->GetValue());
    line += at;
    // Compared as a whole with the last line, so the periodic call logs only when a position,
    // state or slider value has changed.
    if (line != m_LoggedLayout)
    {
        m_LoggedLayout = line;
        qzsysdebug::Debug(false, "qzwindowrecording", "%s\n", line.c_str());
    }
}

void qzwindowrecording::Close()
{
    if (IsShown() && !m_LoggedLayout.empty())
    {
        // Cleared so that the next opening is logged even at the same place. An empty text also
        // means that no opening was logged, and then no closing is either.
        m_LoggedLayout.clear();
        qzsysdebug::Debug(false, "qzwindowrecording", "window closed title=Flight Recording Center\n");
    }
    if (qzgui_Root != nullptr)
    {
        qzgui_Root->RemoveActionsTo(this);
    }
    qzguiwindow::Close();
}

void qzwindowrecording::OnCancel()
{
    PostAction(GetActions().record_reset);
}

void qzwindowrecording::ApplyViewOptions()
{
    if (qzsimplayer* pilot = FirstPilot())
    {
        pilot->SetPlaybackViewOptions(m_LookAt->IsChecked(), m_Hide->IsChecked());
    }
}

// Fills the dialog in two passes: recordings of the current scenery first, then the others as
// disabled rows. Both passes run from the end of the folder listing.
void qzwindowrecording::RefreshList()
{
    m_LoadDialog->ClearEntries();
    qzguitext* hint = m_LoadDialog->GetStatusText();
    hint->SetText(s_TextChangeScenery.GetText());
    const qzlist<model_recording_info> list = ListRecordings();
    const qzstring& scenery = qzsim::GetSettings().scenery;
    // Counts down without going below zero: with 3 entries i is 2, 1, 0, and with an empty list
    // the body does not run.
    for (uint64_t i = list.count; i-- > 0;)
    {
        if (list[i].scenery == scenery)
        {
            AddRow(*m_LoadDialog, list[i]);
        }
    }
    for (uint64_t i = list.count; i-- > 0;)
    {
        if (list[i].scenery == scenery)
        {
            continue;
        }
        AddRow(*m_LoadDialog, list[i]);
        // The row just added is the last one, so this has to follow AddRow directly.
        if (qzguiselectorframe* row = m_LoadDialog->GetList()->GetLastRow())
        {
            // While the pointer is over a recording of another scenery the dialog says why it cannot be loaded.
            row->Disable();
            qzguiobject_ConnectWith(row, kEventDisabledEnter, m_LoadDialog, kEventChange, hint);
            qzguiobject_ConnectWith(row, kEventDisabledLeave, m_LoadDialog, kEventChange, nullptr);
        }
    }
}

// Unlike RefreshList it leaves out what does not match instead of disabling it: a row needs both
// the current scenery and the current model configuration.
void qzwindowrecording::RefreshSaveList()
{
    m_SaveDialog->ClearEntries();
    const qzlist<model_recording_info> list = ListRecordings();
    const qzsettings_simulator& settings = qzsim::GetSettings();
    const qzstring& model = settings.GetModelSettings(0).model_config;
    for (uint64_t i = list.count; i-- > 0;)
    {
        if (list[i].scenery == settings.scenery && list[i].model == model)
        {
            AddRow(*m_SaveDialog, list[i]);
        }
    }
}

// The file name is the one proposed when recording began, not one from the dialog; the dialog
// gives the description, empty when it has no field. A missing pilot is caught by SaveFile when
// the command runs.
void qzwindowrecording::SaveRecording()
{
    const qzstring path = qzsim::GetUserRecordingsFolder().Concat(m_ProposedName).Concat(qzstring(".trf"));
    const qzguieditbox* field = m_SaveDialog->GetDescriptionField();
    const qzstring description = field != nullptr ? field->GetText() : qzstring();
    PostFileCommand(&SaveFile, FirstPilot(), path, description);
}

// Returns false when the queue took no command. The pilot is fixed at the time of posting and is
// the one the function gets.
bool qzwindowrecording::PostFileCommand(void (*function)(qzsimplayer*, const qzstring&, const qzstring&),
                                        qzsimplayer* pilot, const qzstring& first, const qzstring& second)
{
    return qzsim::GetCommandQueue().Post<qzsimcommand_call2>(function, pilot, first, second) != nullptr;
}

// Translates a click into the action that fits the present state: Play resumes when paused, Pause
// switches between pausing and resuming, and Stop ends playback or recording and posts nothing
// when stopped.
void qzwindowrecording::OnTransport(int index)
{
    switch (index)
    {
    case kRec:
        PostAction(GetActions().record_start);
        break;
    case kPlay:
        PostAction(m_State == kPlaybackPaused ? GetActions().playback_resume : GetActions().playback_start);
        break;
    case kPause:
        if (m_State == kPlaying)
        {
            PostAction(GetActions().playback_pause);
        }
        else if (m_State == kPlaybackPaused)
        {
            PostAction(GetActions().playback_resume);
        }
        break;
    case kStop:
        if (m_State == kPlaying || m_State == kPlaybackPaused)
        {
            PostAction(GetActions().playback_stop);
        }
        else if (m_State == kRecording)
        {
            PostAction(GetActions().record_stop);
        }
        break;
    default:
        break;
    }
    // The tab row pressed the clicked tab; the looks stay those of the state until the action sets another.
    ApplyState(false);
}

void qzwindowrecording::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    for (int i = 0; i < 4; ++i)
    {
        if (sender == m_Tabs[i])
        {
            OnTransport(i);
            return;
        }
    }
    if (sender == m_LoadDialog)
    {
        // A loaded recording already exists as a file, so nothing is left to save.
        m_Unsaved = false;
        PostFileCommand(&LoadFile, FirstPilot(), m_LoadDialog->GetName(), qzstring());
        // SetState does nothing if the window is already stopped, so the button is switched off
        // directly.
        GetSaveButton()->Disable();
        SetState(kStopped);
        Open();
        // The window may have faded while the dialog was open.
        SetAlpha(1.0f);
    }
    else if (sender == m_LoadButton)
    {
        RefreshList();
        m_LoadDialog->Open();
    }
    else if (sender == GetSaveButton())
    {
        RefreshSaveList();
        m_SaveDialog->Open();
        if (qzguieditbox* field = m_SaveDialog->GetDescriptionField())
        {
            field->SetText(m_InfoLine->GetText());
            field->SendEvent(kEventFocus, nullptr);
        }
    }
    else if (sender == m_SaveDialog)
    {
        SaveRecording();
        if (const qzguieditbox* field = m_SaveDialog->GetDescriptionField())
        {
            m_InfoLine->SetText(field->GetText());
        }
        m_Unsaved = false;
        GetSaveButton()->Disable();
    }
    else if (sender == m_LoadDialog->GetDeleteButton())
    {
        // The list is read again from the folder, so it shows what is left there.
        qzsim::DeleteFile(m_LoadDialog->GetName());
        RefreshList();
    }
    else if (sender == m_SaveDialog->GetDeleteButton())
    {
        qzsim::DeleteFile(m_SaveDialog->GetName());
        RefreshSaveList();
    }
    else if (sender == m_Slider)
    {
        if (m_State == kPlaying || m_State == kPlaybackPaused)
        {
            PostSeek(m_Slider->GetValueEditor()->GetValue());
        }
    }
    else if (sender == m_LookAt || sender == m_Hide)
    {
        ApplyViewOptions();
    }
}

// Makes a text fit to stand inside a file name by replacing characters one for one with an
// underscore, so the length stays the same: "a/b..c" becomes "a_b__c", while the single dot in
// "v1.2" stays.
qzstring qzwindowrecording::MakeNamePart(const qzstring& text)
{
    qzstring part;
    const uint64_t n = text.GetLength();
    for (uint64_t i = 0; i < n; ++i)
    {
        const char16_t c = text[i];
        // A dot counts if either neighbour in the original text is a dot, so both dots of a pair
        // are replaced; the range tests come first to keep the index inside the text.
        const bool dotDot = c == u'.' && ((i + 1 < n && text[i + 1] == u'.') || (i > 0 && text[i - 1] == u'.'));
        const bool unsafe = c < 0x20 || c == 0x7f || c == u'/' || c == u'\\' || c == u':' || dotDot;
        part = part.ConcatChar(unsafe ? u'_' : c);
    }
    return part;
}

// Joins the parts with underscores, for example rec_glider_alps_20261215_174930. Both names pass
// through MakeNamePart, so neither can bring a path separator into the file name. The extension is
// added by SaveRecording.
qzstring qzwindowrecording::MakeProposedName(const qzstring& configuration, const qzstring& scenery,
                                             const std::tm& when)
{
    char stamp[128] = {};
    // strftime returns 0 when the text does not fit, and the buffer's contents are then
    // unspecified, so it is made empty.
    if (std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &when) == 0)
    {
        stamp[0] = 0;
    }
    qzstring name("rec_");
    name.Append(MakeNamePart(configuration));
    name = name.ConcatChar(u'_');
    name.Append(MakeNamePart(scenery));
    name = name.ConcatChar(u'_');
    name.AppendChars(sizeof(stamp), stamp);
    return name;
}
