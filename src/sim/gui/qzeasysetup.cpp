#include "sim/gui/qzeasysetup.h"

#include "gui/base/qzgui_state.h"
#include "gui/base/qzgui_texturecache.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzgui_buttonframe.h"
#include "gui/dialogs/qzguiokframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "input/qzcontroller_rc.h"
#include "sim/gui/qzadvancedsetup.h"
#include "sim/gui/qzeasyarrow.h"
#include "sim/gui/qzeasyassignprompt.h"
#include "sim/gui/qzeasycalibrateprompt.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasydeviceselection.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasyrcoffwarning.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/qzcontrollers.h"
#include "sim/qzcontrollers_pilot.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "system/qzsysinputdevice_info.h"
#include "xgl/textures/qztexture_ref.h"

qzguiobject* qzeasysetup_notifier = nullptr;
qzcontroller_rc* qzeasysetup_placeholder = nullptr;
qzeasyassignprompt* qzeasysetup_assignprompt = nullptr;
qzguiwindow* qzeasysetup_uncalibratedwarning = nullptr;
qzadvancedsetup* qzeasysetup_advancedsetup = nullptr;
qzeasycalibration* qzeasysetup_wizard = nullptr;
qzeasyconfigselector* qzeasysetup_selector = nullptr;
qzguiwindow* qzeasysetup_nointerfacewarning = nullptr;
qzeasycalibrateprompt* qzeasysetup_calibrateprompt[2] = {nullptr, nullptr};
qzeasyrcoffwarning* qzeasysetup_rcoffwarning = nullptr;
qzeasyrcoffinfo* qzeasysetup_rcoffinfo = nullptr;

namespace
{
// Whether the wizard has taken the uncalibrated warning into the GUI tree. Kept here rather than read from the
// warning: a GUI started again without a shutdown deletes the old root, and the warning with it.
bool s_WarningInTree = false;

constexpr int32_t kLayouts = 4;

// Device, move and center tables by layout, then the one select picture.
qztexture_ref s_Pictures[3][kLayouts];
qztexture_ref s_SelectPicture;
const qztexture_ref s_NoPicture;

constexpr const char* kPictureNames[3][3] = {
    {"menu/easy_rccontrol.png", "menu/easy_joystick.png", "menu/easy_gamepad.png"},
    {"menu/easy_rccontrol_move.png", "menu/easy_joystick_move.png", "menu/easy_gamepad_move.png"},
    {"menu/easy_rccontrol_center.png", "menu/easy_joystick_center.png", "menu/easy_gamepad_center.png"},
};

const qzvector4f kSetupBlack{0.0f, 0.0f, 0.0f, 1.0f};

void AddToRoot(qzguiitem* item)
{
    if (auto* root = dynamic_cast<qzguiframe*>(qzgui_Root))
    {
        root->AddFreeChild(item, 1, {});
        item->SetParent(root);
    }
}

void ReleasePictures()
{
    for (auto& table : s_Pictures)
    {
        for (auto& picture : table)
        {
            picture = qztexture_ref();
        }
    }
    s_SelectPicture = qztexture_ref();
}

// A picture is loaded when a window first asks for it: a pilot who never opens the set-up holds none. Only while
// the windows exist (the notifier marks them), so that none outlives the GUI.
const qztexture_ref& LoadedPicture(qztexture_ref& picture, const char* name)
{
    if (picture.IsEmpty() && qzeasysetup_notifier != nullptr)
    {
        picture = qzgui_LoadMenuTexture(qzstring::ConstructFromChars(~0ull, name), 0);
    }
    return picture;
}

void MakePlaceholder()
{
    delete qzeasysetup_placeholder;
    qzsysinputdevice_info device;
    device.kind = qzsysinputdevice_info::kJoystick;
    device.id = 0xFFFFFFFFu;
    device.name = qzstring_u8("dummy");
    qzeasysetup_placeholder = new qzcontroller_rc(device);
    qzeasysetup_placeholder->ResetAll();
}

// The two warnings share one build: a modal 360 x 200 window, a black message and a row of two buttons whose
// clicks raise the given events on the window; the second button is the default.
qzguiwindow* MakeWarning(const qzlocalizedtext& title, const qzlocalizedtext& message, const qzlocalizedtext& first,
                         const qzlocalizedtext& second, int firstEvent, int secondEvent)
{
    auto* window = new qzguiwindow(0);
    window->SetModal(true);
    window->SetNaturalSize(360, 200);
    // Laid out as a message box: the height follows the text, the button row sits below it, and the buttons
    // share the row instead of stacking on its right edge.
    window->SetSizing(0, 4);
    window->SetTitle(title.GetText());
    auto* row = new qzguiframe;
    qzgui_PrepareButtonFrame(*row);
    window->AddChild(row, 6, {}, 1);
    window->AddChild(qzguitext::ConstructLabel(message.GetText(), 0, kSetupBlack, 0), 12, qzguimargin(8), 1);
    auto* firstButton = new qzguibutton(first.GetText());
    auto* secondButton = new qzguibutton(second.GetText());
    row->AddChild(firstButton, 5, {6, 6, 0, 0}, 1);
    row->AddChild(secondButton, 5, {6, 6, 0, 0}, 1);
    secondButton->SetDefaultButton(true);
    qzguiobject_Connect(firstButton, 5, window, firstEvent);
    qzguiobject_Connect(secondButton, 5, window, secondEvent);
    return window;
}

// The pilot's controller while it is still registered.
qzcontroller_rc* PlayerController(int32_t player)
{
    qzcontrollers_pilot* pilot = qzcontrollers_GetPilot(player);
    if (pilot == nullptr)
    {
        return nullptr;
    }
    qzcontroller_rc* controller = pilot->GetController();
    return controller != nullptr && qzcontrollers_IsRegistered(controller) ? controller : nullptr;
}
} // namespace

void qzeasysetup_CreateWindows()
{
    qzeasyarrow::Skin(); // registered before the atlas loads, which resolves it
    qzgui_LoadComplexTexture(qzstring("menu/easysetup.png"), 0);
    MakePlaceholder();

    delete qzeasysetup_notifier;
    qzeasysetup_notifier = new qzguiobject;

    qzeasysetup_assignprompt = new qzeasyassignprompt;
    AddToRoot(qzeasysetup_assignprompt);
    qzeasysetup_assignprompt->AddTimer(1, 0.02, 36, 0.0, -1);

    // Left out of the root until the wizard binds it; kept here until then so that it is never lost.
    if (qzeasysetup_uncalibratedwarning != nullptr && !s_WarningInTree)
    {
        delete qzeasysetup_uncalibratedwarning;
    }
    s_WarningInTree = false;
    qzeasysetup_uncalibratedwarning =
        MakeWarning(qzeasysetup_TextUncalibratedWarningTitle, qzeasysetup_TextUncalibratedWarning,
                    qzeasysetup_TextUncalibratedAccept, qzeasysetup_TextUncalibratedCorrect, 46, 47);

    // The advanced set-up (a line of 128 channel buttons for each function, some 20 MB) is built when a pilot
    // first asks for it: qzeasysetup_GetAdvancedSetup.
    qzeasysetup_advancedsetup = nullptr;

    // The wizard (its seven steps with their pictures and channel bars, some 14 MB) is built when it is first
    // needed: qzeasysetup_GetWizard.
    qzeasysetup_wizard = nullptr;

    qzeasysetup_selector = new qzeasyconfigselector;
    AddToRoot(qzeasysetup_selector);

    qzeasysetup_nointerfacewarning =
        MakeWarning(qzeasysetup_TextNoInterfaceWarningTitle, qzeasysetup_TextNoInterfaceWarning, qzeasysetup_TextExit,
                    qzeasysetup_TextSearch, 47, 46);
    qzeasysetup_nointerfacewarning->SetExclusive(true);
    AddToRoot(qzeasysetup_nointerfacewarning);
    qzguiobject_Connect(qzeasysetup_nointerfacewarning, 46, qzeasysetup_nointerfacewarning, 33);

    for (qzeasycalibrateprompt*& prompt : qzeasysetup_calibrateprompt)
    {
        prompt = new qzeasycalibrateprompt(qzeasysetup_TextHaveToCalibrateTitle.GetText(), qzstring());
        AddToRoot(prompt);
        prompt->SetExclusive(true);
    }

    qzeasysetup_rcoffwarning = new qzeasyrcoffwarning(qzeasysetup_TextDeviceOffWarningTitle.GetText(),
                                                      qzeasysetup_TextDeviceOffWarning.GetText());
    qzeasysetup_rcoffwarning->GetOKFrame()->GetOKButton()->SetText(qzeasysetup_TextDeviceOffSelect.GetText());
    AddToRoot(qzeasysetup_rcoffwarning);
    qzeasysetup_rcoffwarning->AddTimer(1, 0.2, 37, 0.0, 10000000);
    qzeasysetup_rcoffwarning->SetExclusive(true);

    auto* info =
        new qzeasyrcoffinfo(qzeasysetup_TextDeviceOffInfoTitle.GetText(), qzeasysetup_TextDeviceOffInfo.GetText());
    qzeasysetup_rcoffinfo = info;
    AddToRoot(info);
    info->AddTimer(1, 0.2, 37, 0.0, -1);
    info->SetExclusive(true);
    // The stored setting, so that the info shows until the user asks otherwise, and that choice lasts.
    info->GetNeverShowBox()->SetChecked(!qzsim::GetSettings().show_controller_warning);
    auto* store = new qzguiaction(46, nullptr, 0, nullptr);
    store->SetCallbackD([info](void*)
                        { qzsim::GetSettings().show_controller_warning = !info->GetNeverShowBox()->IsChecked(); });
    info->AddAction(store);

    qzcontrollers_SetDestroyHook(&qzeasysetup_ForgetControllers);
}

qzeasycalibration* qzeasysetup_GetWizard()
{
    // Like the advanced set-up: only while the other windows exist, from CreateWindows to ClearWindows.
    if (qzeasysetup_wizard == nullptr && qzeasysetup_notifier != nullptr)
    {
        qzeasysetup_wizard = new qzeasycalibration;
        // The wizard takes the uncalibrated warning into the tree when it binds it.
        s_WarningInTree =
            qzeasysetup_uncalibratedwarning != nullptr && qzeasysetup_uncalibratedwarning->GetParent() != nullptr;
        qzeasysetup_wizard->SetModal(true);
        qzeasysetup_wizard->SetExclusive(true);
        AddToRoot(qzeasysetup_wizard);
    }
    return qzeasysetup_wizard;
}

qzadvancedsetup* qzeasysetup_GetAdvancedSetup()
{
    // The notifier lives exactly as long as the other windows: from qzeasysetup_CreateWindows to ClearWindows.
    if (qzeasysetup_advancedsetup == nullptr && qzeasysetup_notifier != nullptr)
    {
        qzeasysetup_advancedsetup = new qzadvancedsetup;
        qzeasysetup_advancedsetup->SetModal(true);
        AddToRoot(qzeasysetup_advancedsetup);
    }
    return qzeasysetup_advancedsetup;
}

void qzeasysetup_ClearWindows()
{
    qzcontrollers_SetDestroyHook(nullptr);
    delete qzeasysetup_notifier;
    qzeasysetup_notifier = nullptr;
    if (qzeasysetup_uncalibratedwarning != nullptr && !s_WarningInTree)
    {
        delete qzeasysetup_uncalibratedwarning;
    }
    qzeasysetup_uncalibratedwarning = nullptr;
    s_WarningInTree = false;
    qzeasysetup_assignprompt = nullptr;
    qzeasysetup_advancedsetup = nullptr;
    qzeasysetup_wizard = nullptr;
    qzeasysetup_selector = nullptr;
    qzeasysetup_nointerfacewarning = nullptr;
    qzeasysetup_calibrateprompt[0] = qzeasysetup_calibrateprompt[1] = nullptr;
    qzeasysetup_rcoffwarning = nullptr;
    qzeasysetup_rcoffinfo = nullptr;
    ReleasePictures();
}

void qzeasysetup_Release()
{
    qzeasysetup_ReleaseDeviceList();
    delete qzeasysetup_placeholder;
    qzeasysetup_placeholder = nullptr;
}

void qzeasysetup_ForgetControllers()
{
    for (qzeasycalibrateprompt* prompt : qzeasysetup_calibrateprompt)
    {
        if (prompt != nullptr)
        {
            prompt->SetController(nullptr);
        }
    }
    if (qzeasysetup_rcoffwarning != nullptr)
    {
        qzeasysetup_rcoffwarning->SetController(nullptr);
    }
    if (qzeasysetup_rcoffinfo != nullptr)
    {
        qzeasysetup_rcoffinfo->SetController(nullptr);
    }
    if (qzeasysetup_advancedsetup != nullptr)
    {
        qzeasysetup_advancedsetup->ForgetController();
    }
    qzeasysetup_ForgetWizardController();
    qzeasysetup_ForgetPromptController();
}

const qztexture_ref& qzeasysetup_GetPicture(int32_t table, int32_t layout)
{
    if (table == kEasyPictureSelect)
    {
        return layout == 0 ? LoadedPicture(s_SelectPicture, "menu/easy_selectdevice.png") : s_NoPicture;
    }
    // The keyboard-and-mouse layout has no picture.
    if (table < 0 || table >= 3 || layout < 0 || layout >= 3)
    {
        return s_NoPicture;
    }
    return LoadedPicture(s_Pictures[table][layout], kPictureNames[table][layout]);
}

void qzeasysetup_ConfigureForPlayer(int32_t player)
{
    if (qzcontroller_rc* controller = PlayerController(player))
    {
        qzeasysetup_StartFullSetup(controller);
    }
}

void qzeasysetup_CalibrateForPlayer(int32_t player)
{
    if (qzcontroller_rc* controller = PlayerController(player))
    {
        qzeasysetup_StartCalibration(controller);
    }
}

void qzeasysetup_AssignFunctionsForPlayer(int32_t player)
{
    if (qzcontroller_rc* controller = PlayerController(player))
    {
        qzeasysetup_StartFunctionSetup(controller, player);
    }
}

void qzeasysetup_ScanForControllers()
{
    if (qzeasysetup_selector == nullptr)
    {
        return;
    }
    qzeasysetup_RefreshDeviceList(qzeasysetup_selector->GetDeviceList());
    qzeasysetup_selector->OnChildEvent(qzeasysetup_selector->GetRescanButton());
    qzeasysetup_selector->SendEvent(32, nullptr);
}

void qzeasysetup_AdvancedSetupForPlayer(int32_t player)
{
    qzcontroller_rc* controller = PlayerController(player);
    if (controller == nullptr)
    {
        return;
    }
    if (controller->GetIsCalibrated() == 0)
    {
        qzeasysetup_StartFullSetup(controller);
        return;
    }
    qzadvancedsetup* setup = qzeasysetup_GetAdvancedSetup();
    if (setup == nullptr)
    {
        return;
    }
    setup->SetController(controller);
    setup->TakeSnapshot();
    // Bound anew at each opening, so that the bindings never stack.
    setup->RemoveActions(46);
    setup->RemoveActions(47);
    if (qzeasysetup_notifier != nullptr)
    {
        qzguiobject_ConnectWith(setup, 46, qzeasysetup_notifier, 46, setup);
        qzguiobject_ConnectWith(setup, 47, qzeasysetup_notifier, 47, setup);
    }
    setup->SendEvent(32, nullptr);
}

namespace
{
// A deferred command's controller: null when it is gone, or the windows are.
bool Usable(const qzcontroller_rc* controller, const void* window)
{
    return controller != nullptr && window != nullptr && qzcontrollers_IsRegistered(controller);
}

void ShowCalibratePrompt(int32_t index, qzcontroller_rc* controller)
{
    qzeasycalibrateprompt* prompt = qzeasysetup_calibrateprompt[index];
    if (Usable(controller, prompt))
    {
        prompt->SetController(controller);
        prompt->Open();
    }
}
} // namespace

void qzeasysetup_ShowCalibratePromptFirst(qzcontroller_rc* controller)
{
    ShowCalibratePrompt(0, controller);
}

void qzeasysetup_ShowCalibratePromptSecond(qzcontroller_rc* controller)
{
    ShowCalibratePrompt(1, controller);
}

void qzeasysetup_ShowRcOffWarning(qzcontroller_rc* controller)
{
    if (Usable(controller, qzeasysetup_rcoffwarning))
    {
        qzeasysetup_rcoffwarning->SetController(controller);
        qzeasysetup_rcoffwarning->Open();
    }
}

void qzeasysetup_ShowRcOffInfo(qzcontroller_rc* controller)
{
    if (Usable(controller, qzeasysetup_rcoffinfo))
    {
        qzeasysetup_rcoffinfo->SetController(controller);
        qzeasysetup_rcoffinfo->Open();
    }
}
