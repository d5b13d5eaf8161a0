/*
 * Defines the wording of the controller set-up screens as global text objects, each built from a
 * source path, a group name, an entry name and the English text. The first block belongs to the
 * group "qzeasysetup" and the second to "qzeasycalibration", whose tables hold the wizard's step
 * texts. C++ constructs the dynamically initialised globals of one source file from top to bottom,
 * so the place of a definition here is also its place in the construction order. No such order is
 * promised against globals of other source files, so a constructor of a global elsewhere must not
 * rely on these texts. Several texts are fragments that form a sentence once a value is put
 * between or after them.
 */
#include "sim/gui/qzeasysetup_texts.h"

#include "core/qzversion.h"

namespace
{
// One array shared by every text below, so all of them carry the same path. It is a compile-time
// constant with static lifetime: it is filled before any constructor below runs, and a pointer to
// it stays valid until the program ends. The spelling of the path depends on how the build names
// this file to the compiler.
constexpr char kTextSource[] = __FILE__;
} // namespace

// In this order, which is the language file's order.
qzlocalizedtext qzeasysetup_TextModeSelection(kTextSource, "qzeasysetup", "qzeasysetup::TextModeSelection",
                                              u"Set Controller Mode");
// Picked by index: 1 gives "USB RC", 3 "Joystick", 4 "GamePad", and both 6 and 7 give "Other".
// This is a different numbering from the layouts of the picture tables, where 0 is the RC, 1 the
// joystick and 2 the gamepad, so a layout must not be used as an index here. All eight entries
// share the entry name "none", so that name cannot tell them apart; their position matters.
qzlocalizedtext qzeasysetup_TextDeviceType[8] = {
    {kTextSource, "qzeasysetup", "none", u"N/A"},          {kTextSource, "qzeasysetup", "none", u"USB RC"},
    {kTextSource, "qzeasysetup", "none", u"Game Padlink"}, {kTextSource, "qzeasysetup", "none", u"Joystick"},
    {kTextSource, "qzeasysetup", "none", u"GamePad"},      {kTextSource, "qzeasysetup", "none", u"Mouse"},
    {kTextSource, "qzeasysetup", "none", u"Other"},        {kTextSource, "qzeasysetup", "none", u"Other"},
};
// Four column captions, left to right by index: 0 is the device name and 3 the configured state.
// Reordering them means reordering whatever fills the columns as well.
qzlocalizedtext qzeasysetup_TextListHeader[4] = {
    {kTextSource, "qzeasysetup", "none", u"Device Name"},
    {kTextSource, "qzeasysetup", "none", u"Channels"},
    {kTextSource, "qzeasysetup", "none", u"Device Type"},
    {kTextSource, "qzeasysetup", "none", u"Configured"},
};
// The space and colon belong to the text, as this one stands in front of something. The plain
// "Airplanes" and "Helis" further down are separate entries, so changing one wording leaves the
// other as it is.
qzlocalizedtext qzeasysetup_TextAirplane(kTextSource, "qzeasysetup", "qzeasysetup::AirplaneText", u"Airplanes :");
qzlocalizedtext qzeasysetup_TextHeli(kTextSource, "qzeasysetup", "qzeasysetup::HeliText", u"Helicopters :");
// The entry name is a string of its own and does not follow the variable: here the variable says
// Output, the entry name OutputText and the user reads "Function". Renaming the variable therefore
// leaves the entry name unchanged.
qzlocalizedtext qzeasysetup_TextOutput(kTextSource, "qzeasysetup", "OutputText", u"Function");
qzlocalizedtext qzeasysetup_TextInvers(kTextSource, "qzeasysetup", "InversText", u"Invert");
// Short form of "Invert" for narrow places. It is an entry of its own, so a change of wording has
// to be made in both.
qzlocalizedtext qzeasysetup_TextInversShort(kTextSource, "qzeasysetup", "InversShortText", u"Inv");
qzlocalizedtext qzeasysetup_TextChannelFlat(kTextSource, "qzeasysetup", "ChannelFlatText", u"Channel");
// A second caption for the same idea as "Channel", worded for a reader who thinks of the function
// first and asks what it is assigned to.
qzlocalizedtext qzeasysetup_TextChannelFlatEasy(kTextSource, "qzeasysetup", "ChannelFlatEasyText", u"Assigned To");
qzlocalizedtext qzeasysetup_TextMode(kTextSource, "qzeasysetup", "ModeText", u"Function Mode");
qzlocalizedtext qzeasysetup_TextKeyRange(kTextSource, "qzeasysetup", "KeyRangeText", u"Keys/Buttons");
qzlocalizedtext qzeasysetup_TextChooseMode(kTextSource, "qzeasysetup", "ChooseModeText", u"Choose Mode");
qzlocalizedtext qzeasysetup_TextSetToDefault(kTextSource, "qzeasysetup", "SetToDefaultText", u"Reset to default");
qzlocalizedtext qzeasysetup_TextUseKeyboard(kTextSource, "qzeasysetup", "UseKeyboardText", u"Keyboard");
qzlocalizedtext qzeasysetup_TextUseButton(kTextSource, "qzeasysetup", "UseButtonText", u"Buttons");
qzlocalizedtext qzeasysetup_TextAutomatic(kTextSource, "qzeasysetup", "AutomaticText", u"Automatic");
qzlocalizedtext qzeasysetup_TextOff(kTextSource, "qzeasysetup", "OffText", u"Off");
qzlocalizedtext qzeasysetup_TextExpo(kTextSource, "qzeasysetup", "ExpoText", u"Expo");
qzlocalizedtext qzeasysetup_TextRate(kTextSource, "qzeasysetup", "RateText", u"Rate");
qzlocalizedtext qzeasysetup_TextDualRate(kTextSource, "qzeasysetup", "DualRateText", u"Dual Rate Switch");
// Abbreviation that belongs with "Dual Rate Switch" above; a longer text here may not fit where
// the short one does.
qzlocalizedtext qzeasysetup_TextDualRateOn(kTextSource, "qzeasysetup", "DualRateOnText", u"D-R");
qzlocalizedtext qzeasysetup_TextAvailableChannels(kTextSource, "qzeasysetup", "AvailableChannelsText",
                                                  u"Available Channels");
qzlocalizedtext qzeasysetup_TextNotConfigured(kTextSource, "qzeasysetup", "NotConfiguredText", u"Not configured");
qzlocalizedtext qzeasysetup_TextNotConnected(kTextSource, "qzeasysetup", "NotConnectedText", u"Off/Not connected");
// The text quotes the captions 'Correct' and 'Accept', which are separate entries just below. If
// either caption changes, this text has to change with it, or it sends the user to a button that
// is not there. It also speaks of channels marked red, so it depends on the colour of the bars.
qzlocalizedtext qzeasysetup_TextUncalibratedWarning(
    kTextSource, "qzeasysetup", "UncalibratedWarningText",
    u"No movement has been detected for the channels marked red! Their calibration has been set to a standard "
    u"value.\n\nMake sure you have not forgotten to move a switch or knob or slider.\n\nClick 'Correct' to calibrate "
    u"those channels, 'Accept' to go on.\n\nNote that some Transmitters may output unused (optional) channels, which "
    u"will also result in red bars.");
qzlocalizedtext qzeasysetup_TextUncalibratedWarningTitle(kTextSource, "qzeasysetup", "UncalibratedWarningTitle",
                                                         u"Warning: Uncalibrated Channels");
// Quoted word for word in the warning above, as is the caption that follows.
qzlocalizedtext qzeasysetup_TextUncalibratedAccept(kTextSource, "qzeasysetup", "UncalibratedAccept", u"Accept");
qzlocalizedtext qzeasysetup_TextUncalibratedCorrect(kTextSource, "qzeasysetup", "UncalibratedCorrect", u"Correct");
qzlocalizedtext qzeasysetup_TextNoInterfaceWarningTitle(kTextSource, "qzeasysetup", "NoInterfaceWarningTitle",
                                                        u"Warning: No Interface");
// QZ_PRODUCT_NAME is joined to its neighbours at compile time, so it must expand to a string
// literal that may be combined with u"" ones; a variable would not compile. Joining adds no space,
// which is why the pieces around the name bring their own.
qzlocalizedtext qzeasysetup_TextNoInterfaceWarning(
    kTextSource, "qzeasysetup", "NoInterfaceWarningText",
    u"No " QZ_PRODUCT_NAME u" Interface or Game Padlink has been detected!\n\nPlease connect your Interface or Game "
    u"Padlink.\n(Note that using a USB-Hub may cause this problem. Try connecting directly to the PC.)");
// Caption of the button with command 47 on the no-interface warning; the one with command 46 is
// "Search", defined next.
qzlocalizedtext qzeasysetup_TextExit(kTextSource, "qzeasysetup", "ExitText", u"Quit");
qzlocalizedtext qzeasysetup_TextSearch(kTextSource, "qzeasysetup", "SearchText", u"Search");
qzlocalizedtext qzeasysetup_TextHaveToCalibrateTitle(kTextSource, "qzeasysetup", "HaveToCalibrateTitle",
                                                     u"Controller not calibrated");
// The prompt's wording is split in two entries: this sentence states what was found, the next one
// explains what to do. The product name opens the sentence, so the space after it sits at the
// start of the second piece.
qzlocalizedtext qzeasysetup_TextHaveToCalibrateText1(kTextSource, "qzeasysetup", "HaveToCalibrateText1",
                                                     QZ_PRODUCT_NAME u" has found a new controller.");
// The "5" is typed into the text and is not computed from the step tables below, so it does not
// follow a change in the number of steps. "press cancel" refers to the caption defined next.
qzlocalizedtext qzeasysetup_TextHaveToCalibrateText2(
    kTextSource, "qzeasysetup", "HaveToCalibrateText2",
    u"You can now calibrate and set up this controller in 5 easy steps.\n\nIf you want to use another controller, "
    u"press cancel and refer to the controller menu.");
qzlocalizedtext qzeasysetup_TextCancelHaveToCalibrate(kTextSource, "qzeasysetup", "ML_CancelHaveToCalibrate",
                                                      u"Cancel");
qzlocalizedtext qzeasysetup_TextDeviceOffWarningTitle(kTextSource, "qzeasysetup", "DeviceOffWarningTitle",
                                                      u"Warning: RC off/not connected");
// Tells the user to click 'OK', which is the caption defined right after it. The literal is cut in
// the middle of sentences, and each piece ends with its own space so that words do not run
// together when the compiler joins them.
qzlocalizedtext qzeasysetup_TextDeviceOffWarning(
    kTextSource, "qzeasysetup", "DeviceOffWarningText",
    u"Your " QZ_PRODUCT_NAME u" interface was detected correctly, but no transmitter is attached, or the "
    u"transmitter is "
    u"off.\n\n- If you want to use your RC, please connect it and switch it on.\n\n- If you want to use another "
    u"controller, please click 'OK', then go to the Controller Menu and select your controller.");
qzlocalizedtext qzeasysetup_TextDeviceOffSelect(kTextSource, "qzeasysetup", "DeviceOffSelectText", u"OK");
// Title of the shorter notice. Unlike the warning above, its text only states that the RC is off
// or not connected and offers no advice on choosing another controller.
qzlocalizedtext qzeasysetup_TextDeviceOffInfoTitle(kTextSource, "qzeasysetup", "DeviceOffInfoTitle",
                                                   u"RC off/disconnected");
qzlocalizedtext qzeasysetup_TextDeviceOffInfo(kTextSource, "qzeasysetup", "DeviceOffInfoText",
                                              u"Your RC is switched off or not connected!");
qzlocalizedtext qzeasysetup_TextNeverShow(kTextSource, "qzeasysetup", "NeverShowText", u"Never Show this again");
qzlocalizedtext qzeasysetup_TextAdvancedSetupTitle(kTextSource, "qzeasysetup", "AdvancedSetupTitle",
                                                   u"Advanced Channel Setup");
qzlocalizedtext qzeasysetup_TextCalibrationOnlyTitle(kTextSource, "qzeasysetup", "CalibrationOnlyTitle",
                                                     u"Calibration Only");
qzlocalizedtext qzeasysetup_TextCalibrationSticksOnlyTitle(kTextSource, "qzeasysetup", "CalibrationSticksOnlyTitle",
                                                           u"Calibration of Sticks");
qzlocalizedtext qzeasysetup_TextSticksAssignmentTitle(kTextSource, "qzeasysetup", "SticksAssignmentTitle",
                                                      u"Stick Assignment");
qzlocalizedtext qzeasysetup_TextModeSelectionTitle(kTextSource, "qzeasysetup", "ModeSelectionTitle", u"Mode Selection");
qzlocalizedtext qzeasysetup_TextEasySetupTitle(kTextSource, "qzeasysetup", "EasySetupTitle", u"Easy Function Setup");
// Reads the same as entry 0 of the device type table but is a separate object with its own entry
// name, so the two can be worded differently.
qzlocalizedtext qzeasysetup_TextNotAvailable(kTextSource, "qzeasysetup", "NotAvailableText", u"N/A");
qzlocalizedtext qzeasysetup_TextSaveConfig(kTextSource, "qzeasysetup", "SaveConfigText", u"Save");
// The trailing space is part of the text, so a name can be appended directly: with "Trainer" the
// result is "Copy of Trainer".
qzlocalizedtext qzeasysetup_TextCopyOf(kTextSource, "qzeasysetup", "CopyOfText", u"Copy of ");
// Hint for a function as a whole, which takes a channel, switch, key or button. The two hints
// after it are narrower, one for buttons and one for keys.
qzlocalizedtext qzeasysetup_TextClickHereFunction(kTextSource, "qzeasysetup", "ClickHereFunctionText",
                                                  u"Click to assign a channel/switch/key/button to this function");
qzlocalizedtext qzeasysetup_TextClickHereButton(kTextSource, "qzeasysetup", "ClickHereButtonText",
                                                u"Click to assign a button");
qzlocalizedtext qzeasysetup_TextClickHereKey(kTextSource, "qzeasysetup", "ClickHereKeyText", u"Click to assign a key");
qzlocalizedtext qzeasysetup_TextClickHereNode(kTextSource, "qzeasysetup", "ClickHereNodeText",
                                              u"Click here to show/hide sub-functions");
qzlocalizedtext qzeasysetup_TextSensitivity(kTextSource, "qzeasysetup", "ML_Sensitivity", u"Mouse Sensitivity");
qzlocalizedtext qzeasysetup_TextLow(kTextSource, "qzeasysetup", "ML_Low", u"low");
// The entry name is "ML_high" with a small h, while its partner is "ML_Low". Keep such spellings
// when tidying up, since the entry name is data and not just a label for the reader.
qzlocalizedtext qzeasysetup_TextHigh(kTextSource, "qzeasysetup", "ML_high", u"high");
qzlocalizedtext qzeasysetup_TextAirplanes(kTextSource, "qzeasysetup", "ML_Airplane", u"Airplanes");
qzlocalizedtext qzeasysetup_TextHelis(kTextSource, "qzeasysetup", "ML_Heli", u"Helis");
// The line break separates the note from its explanation. The text promises that aileron input
// steers the aircraft on the ground while the rudder is on the keyboard, so it has to be revised
// if that mixing changes.
qzlocalizedtext qzeasysetup_TextRudderHint(
    kTextSource, "qzeasysetup", "ML_RudderHint",
    u"Note: When you control the Rudder with the keyboard, automatic Rudder mixing is active.\nIf your aircraft is "
    u"still on the ground, automatic rudder mixing allows you to steer the aircraft by using the Aileron channel.");
// Refers to two buttons by their captions: 'Re-Scan' is qzeasysetup_TextRefresh and 'Configure' is
// qzeasysetup_TextCalibrate, both defined below. The variable names do not match what the user
// reads, so search for the captions when changing one of them.
qzlocalizedtext qzeasysetup_TextConfigShortDescription(
    kTextSource, "qzeasysetup", "ConfigShortDescription",
    u"Plug in and switch on your controller, then press Re-Scan.\nAssign your controller to a Player using the "
    u"'Controller' entry in the main menu.\n\nYou can configure a controller by selecting it from the list and then "
    u"clicking the 'Configure' button.");
qzlocalizedtext qzeasysetup_TextConfigSelectorTitle(kTextSource, "qzeasysetup", "ConfigSelectorTitle",
                                                    u"Scan for controllers");
qzlocalizedtext qzeasysetup_TextRefresh(kTextSource, "qzeasysetup", "RefreshText", u"Re-Scan");
qzlocalizedtext qzeasysetup_TextAvailableControllers(kTextSource, "qzeasysetup", "AvailableControllersText",
                                                     u"Available Controllers:");
// Shows "Configure" in spite of its name, and is quoted in the description above.
qzlocalizedtext qzeasysetup_TextCalibrate(kTextSource, "qzeasysetup", "CalibrateText", u"Configure");

// Index 0 to 5 is the wizard step, and the two tables after this one use the same index, so a step
// is added, moved or removed in all three together. Entry 3 quotes 'Start Over', the caption in
// qzeasycalibration_TextReset. Entry 4 describes modes 3 and 4 through modes 1 and 2: mode 2 has
// throttle and rudder on the left stick, so swapping aileron and rudder gives mode 4, with
// throttle and aileron on the left and elevator and rudder on the right.
qzlocalizedtext qzeasycalibration_TextStepDescription[6] = {
    {kTextSource, "qzeasycalibration", "none",
     u"" QZ_PRODUCT_NAME u" needs to know the layout of your input device. Please click on the picture that best "
     u"matches your device.\n\nThe following setup steps will vary depending on your device.\n\nClick 'Next' when "
     u"done."},
    {kTextSource, "qzeasycalibration", "none",
     u"To configure your controller, " QZ_PRODUCT_NAME u" needs to know the limit positions of every analog "
     u"control.\n\nPlease "
     u"move all available axes, sticks, knobs, sliders and switches to their limits in all directions.\n\nYou can "
     u"verify correct calibration by the bars below. Note that some controllers may report ( optional ) channels that "
     u"have no functionality.\n\nDo not worry about directions ( plus / minus ) at this point, as they will be "
     u"adjusted in a following step."},
    {kTextSource, "qzeasycalibration", "none",
     u"To finalize calibration, " QZ_PRODUCT_NAME u" needs to know the center ( neutral ) positions of all your "
     u"controls.\n\nPlease move all sticks, knobs, sliders and switches as well as the trim controls to their center ( "
     u"neutral ) positions.\n\nClick 'Next' when done.\n\nNote that the channel bars displayed below need not be "
     u"centered exactly, it is the exact centering of the stick or knob that is crucial."},
    {kTextSource, "qzeasycalibration", "none",
     u"" QZ_PRODUCT_NAME u" needs to identify your sticks and their directions.\n\nMove the sticks in the "
     u"directions indicated by the controller on the right to confirm. This will take you to the next step.\n\nIf "
     u"you accidentally make a mistake, simply click the 'Start Over' button."},
    {kTextSource, "qzeasycalibration", "none",
     u"You can now choose transmitter-modes for airplane and helicopter flying.\n\nSelect a mode using the comboboxes "
     u"above the RC and verify your choice by watching the bars attached to the radio.\n\nIf unsure, stay with 'Mode "
     u"2' for now, it is said to be most common and suited for beginners:\nThrottle and Rudder(nose left/right) are "
     u"controlled by the left stick, Elevator(nose up/down) and Aileron(roll left/right) by the right stick.\n\nIn "
     u"Europe, 'Mode 1' is equally popular: Elevator and Rudder on the left stick, Throttle and Aileron on the right "
     u"stick.\n\nModes 3/4 are variants of Modes 1/2 with Aileron and Rudder interchanged. You can also choose "
     u"inverted modes, meaning Throttle has to be pulled instead of pushed."},
    {kTextSource, "qzeasycalibration", "none",
     u"You can now assign controls to model specific functions.\n\nTo assign a control (axis, switch, button or key), "
     u"simply click on the function bar, then move or press the desired control.\n\nYou can also click on the key or "
     u"button icons for assignment or select available controls from the listbox."},
};
// Headings for the same six steps. Index 1 gives "Min/Max Positions", which goes with the text on
// limit positions above and "Move all controls to their limits in all directions" below.
qzlocalizedtext qzeasycalibration_TextStepTitle[6] = {
    {kTextSource, "qzeasycalibration", "none", u"Device Type Selection"},
    {kTextSource, "qzeasycalibration", "none", u"Min/Max Positions"},
    {kTextSource, "qzeasycalibration", "none", u"Center Positions"},
    {kTextSource, "qzeasycalibration", "none", u"Stick Assignment"},
    {kTextSource, "qzeasycalibration", "none", u"Mode Selection"},
    {kTextSource, "qzeasycalibration", "none", u"Assign Controls"},
};
// One-line summaries of the long descriptions, in the same step order. They repeat the request in
// brief, so a change to what a step asks for touches both.
qzlocalizedtext qzeasycalibration_TextStepInstruction[6] = {
    {kTextSource, "qzeasycalibration", "none", u"Select Device Layout"},
    {kTextSource, "qzeasycalibration", "none", u"Move all controls to their limits in all directions"},
    {kTextSource, "qzeasycalibration", "none", u"Center all controls"},
    {kTextSource, "qzeasycalibration", "none", u"Move individual sticks"},
    {kTextSource, "qzeasycalibration", "none", u"Select control modes"},
    {kTextSource, "qzeasycalibration", "none", u"Assign controls to model functions"},
};
qzlocalizedtext qzeasycalibration_TextTitle(kTextSource, "qzeasycalibration", "qzeasycalibration::Title",
                                            QZ_PRODUCT_NAME u" EasySetup");
qzlocalizedtext qzeasycalibration_TextFinish(kTextSource, "qzeasycalibration", "qzeasycalibration::TextFinish",
                                             u"Finish");
// Used together with the next entry around two numbers. The spaces are inside the texts: "Step ",
// 2, " of " and 6 join to "Step 2 of 6".
qzlocalizedtext qzeasycalibration_TextStep(kTextSource, "qzeasycalibration", "qzeasycalibration::TextStep", u"Step ");
qzlocalizedtext qzeasycalibration_TextOf(kTextSource, "qzeasycalibration", "qzeasycalibration::Textof", u" of ");
qzlocalizedtext qzeasycalibration_TextGotoAdvanced(kTextSource, "qzeasycalibration",
                                                   "qzeasycalibration::TextGotoAdvanced", u"Advanced Setup");
qzlocalizedtext qzeasycalibration_TextRefreshText2(kTextSource, "qzeasycalibration", "RefreshText2", u"Search Devices");
// The index is the stick times two plus the direction, with left 0 and right 1, up 0 and right 1.
// The right stick moved to the right is 1 * 2 + 1 = 3. A different order would ask for one
// movement while another is being recorded.
qzlocalizedtext qzeasycalibration_TextStickPrompt[4] = {
    {kTextSource, "qzeasycalibration", "none", u"Please move the left stick UP!"},
    {kTextSource, "qzeasycalibration", "none", u"Please move the left stick RIGHT!"},
    {kTextSource, "qzeasycalibration", "none", u"Please move the right stick UP!"},
    {kTextSource, "qzeasycalibration", "none", u"Please move the right stick RIGHT!"},
};
// Quoted as 'Start Over' in the stick assignment step's description.
qzlocalizedtext qzeasycalibration_TextReset(kTextSource, "qzeasycalibration", "ResetText", u"Start Over");
qzlocalizedtext qzeasycalibration_TextNameEmptyTitle(kTextSource, "qzeasycalibration", "NameEmptyTitle",
                                                     u"Warning: No Name entered");
// Asks for a unique name although the title speaks of an empty one, so the user learns both rules
// for the name at once.
qzlocalizedtext qzeasycalibration_TextNameEmpty(kTextSource, "qzeasycalibration", "NameEmptyText",
                                                u"Please enter a unique name for your controller configuration. You "
                                                u"might use the model name of your radio, for example.");
qzlocalizedtext qzeasycalibration_TextConfigName(kTextSource, "qzeasycalibration", "ConfigNameText",
                                                 u"Select Configuration");
// Index 0 is "Yes" and index 1 is "No", the reverse of a bool used as an index: true would pick
// "No".
qzlocalizedtext qzeasycalibration_TextAnswer[2] = {
    {kTextSource, "qzeasycalibration", "none", u"Yes"},
    {kTextSource, "qzeasycalibration", "none", u"No"},
};
qzlocalizedtext qzeasycalibration_TextNoDeviceName(kTextSource, "qzeasycalibration", "NoDeviceName",
                                                   u"No Input-Device found!");
// For functions that accept a channel as well as a key or button. It ends without punctuation
// after "the function", which leaves room for the function's name to follow.
qzlocalizedtext qzeasycalibration_TextAssignChannel(
    kTextSource, "qzeasycalibration", "TextAssignChannel",
    u"Please move a switch/channel\nor press a key/button\n\nto assign to the function");
// Ends in a space so that a function name can be appended directly.
qzlocalizedtext qzeasycalibration_TextAssignFunction(kTextSource, "qzeasycalibration", "TextAssignFunction",
                                                     u"Assign Function ");
// Variant for keys and buttons alone. Its three line breaks keep the closing words on the fourth
// line, where the variant above has them too: there, two lines of request and one blank line come
// first, here one line and two blank ones.
qzlocalizedtext qzeasycalibration_TextAssignKeyButton(kTextSource, "qzeasycalibration", "TextAssignKeyButton",
                                                      u"Please press a key/button\n\n\nto assign to the function");
qzlocalizedtext qzeasycalibration_TextAssignNote(kTextSource, "qzeasycalibration", "TextAssignNote",
                                                 u"Please note that keys are limited to:");
// First half of a message whose second half is the next entry, with the key's name between them.
// With the key F5 they read "You cannot assign the key 'F5' !". The opening quote is here and the
// closing one there, so the two must be changed and translated as a pair.
qzlocalizedtext qzeasycalibration_TextKeyNotAllowed(kTextSource, "qzeasycalibration", "ML_KeyNotAllowed",
                                                    u"You cannot assign the key '");
qzlocalizedtext qzeasycalibration_TextKeyNotAllowed2(kTextSource, "qzeasycalibration", "ML_KeyNotAllowed2", u"' !");
// The trailing space separates the colon from a list of keys appended directly.
qzlocalizedtext qzeasycalibration_TextAllowed(kTextSource, "qzeasycalibration", "ML_Allowed", u"Available keys: ");
