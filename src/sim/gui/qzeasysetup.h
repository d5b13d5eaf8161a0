#pragma once
#include <cstdint>
#include <string_view>

class qzadvancedsetup;
class qzcontroller_rc;
class qzeasyassignprompt;
class qzeasycalibrateprompt;
class qzeasycalibration;
class qzeasyconfigselector;
class qzeasyrcoffinfo;
class qzeasyrcoffwarning;
class qzguiobject;
class qzguiwindow;
class qztexture_ref;

// The second base of the controller set-up's windows and frames: its type name and a virtual destructor. Named
// apart from the GUI's own type name so that a window with both bases keeps one unambiguous GetTypeName.
class qzeasysetup
{
public:
    virtual std::string_view GetSetupTypeName() const { return "qzeasysetup"; }

    virtual ~qzeasysetup() = default;
};

// The controller set-up's windows, one of each (the calibration prompt twice, one per player), made by
// qzeasysetup_CreateWindows and owned by the GUI root as closed free children of the root screen. The pointers
// are cleared by qzeasysetup_ClearWindows when the GUI goes. Render thread only.
extern qzguiobject* qzeasysetup_notifier;                     // 46 done, 47 cancelled; in no tree, owned here
extern qzcontroller_rc* qzeasysetup_placeholder;              // shown until a real controller is handed over
extern qzeasyassignprompt* qzeasysetup_assignprompt;          // the assignment prompt
extern qzguiwindow* qzeasysetup_uncalibratedwarning;          // the wizard adds it to the root when it binds it
extern qzadvancedsetup* qzeasysetup_advancedsetup;            // the advanced channel set-up, once asked for
extern qzeasycalibration* qzeasysetup_wizard;                 // the set-up wizard, once asked for
extern qzeasyconfigselector* qzeasysetup_selector;            // the controller selector
extern qzguiwindow* qzeasysetup_nointerfacewarning;           // 46 Search, 47 Quit
extern qzeasycalibrateprompt* qzeasysetup_calibrateprompt[2]; // first and second player
extern qzeasyrcoffwarning* qzeasysetup_rcoffwarning;
extern qzeasyrcoffinfo* qzeasysetup_rcoffinfo;

// Picture tables of the device pictures, indexed by the controller's layout (0 RC, 1 joystick, 2 gamepad; 3,
// keyboard and mouse, stays empty); the select table has one entry.
constexpr int32_t kEasyPictureDevice = 0;
constexpr int32_t kEasyPictureMove = 1;
constexpr int32_t kEasyPictureCenter = 2;
constexpr int32_t kEasyPictureSelect = 3;

// Builds every set-up window but the wizard and the advanced set-up, the placeholder controller (the previous one
// is deleted first), the notifier and the atlas. Needs the GUI root (qzgui_Init). Running it again makes new windows;
// the old ones stay closed children of the root, which deletes them with itself.
void qzeasysetup_CreateWindows();
// The set-up wizard, built on the first call after qzeasysetup_CreateWindows; null without the windows. Whoever
// opens or drives the wizard asks here; a look at whether it is shown reads qzeasysetup_wizard.
qzeasycalibration* qzeasysetup_GetWizard();
// The advanced channel set-up, built on the first call after qzeasysetup_CreateWindows; null without the windows.
qzadvancedsetup* qzeasysetup_GetAdvancedSetup();
// The GUI is going: forgets the windows (the root deletes them), deletes the notifier and the warning the root
// never took, and releases the pictures.
void qzeasysetup_ClearWindows();
// Program exit: the placeholder controller and the set-up's device list copy.
void qzeasysetup_Release();
// The controller registry deletes its controllers: every window forgets the one it was handed.
void qzeasysetup_ForgetControllers();

// A device picture, loaded on the first ask while the windows exist; an empty reference for an index outside its
// table, for the keyboard-and-mouse layout and without the windows.
const qztexture_ref& qzeasysetup_GetPicture(int32_t table, int32_t layout);

// The per-player entries of the Controller menu (player 0 or 1); nothing without a pilot or a controller.
void qzeasysetup_ConfigureForPlayer(int32_t player);
void qzeasysetup_CalibrateForPlayer(int32_t player);
void qzeasysetup_AssignFunctionsForPlayer(int32_t player);
void qzeasysetup_AdvancedSetupForPlayer(int32_t player);
// "Scan for new Controllers": refresh the selector's list, run its Re-Scan and open it.
void qzeasysetup_ScanForControllers();

// The deferred commands of a player's controller that needs attention; nothing for a controller that is null or
// not registered. The poster hands over null for one that a rebuild deleted since it posted (see
// qzcontrollers_GetGeneration): a deleted controller's address may be registered again.
void qzeasysetup_ShowCalibratePromptFirst(qzcontroller_rc* controller);
void qzeasysetup_ShowCalibratePromptSecond(qzcontroller_rc* controller);
void qzeasysetup_ShowRcOffWarning(qzcontroller_rc* controller);
void qzeasysetup_ShowRcOffInfo(qzcontroller_rc* controller);
