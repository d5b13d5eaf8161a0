#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"

class qzguiobject;
class qzmodel;
class qzsim_modifiedmodeltarget;

// Saving the edited aircraft as a modified configuration of its model: the save dialog with the model's saved
// configurations, the overwrite question, and the program's target over the first pilot's aircraft. Render
// thread only.

// The save dialog and the overwrite question, made once at start-up beside the editor window (hidden); the
// dialog's list, configuration-name field and Delete button report to the window's change handler.
void qzmodeleditor_CreateSaveWindows(qzguiobject* editorWindow);

// Opens the save dialog for the model behind slot, which becomes the editor's current model. Without the
// dialog (start-up not run) nothing happens.
void qzmodeleditor_OpenSaveDialog(qzmodel** slot);

// Refills the dialog's rows with the current model's saved configurations, sorted; a configuration whose
// information lacks a mass or a display name is left out.
void qzmodeleditor_RefreshConfigurationList();
// Adds the row of one configuration when its information file is valid.
void qzmodeleditor_AddConfigurationEntry(const qzstring& name);
// The dialog's Save: asks before overwriting a configuration on disk, else saves at once.
void qzmodeleditor_OnSaveDialogOk();
// Saves the aircraft under the file-name field's configuration: the editor's frames written when it is open,
// the dialog's texts into the model, then the modified copy written. A failed write restores the texts and tells
// the pilot in a message box.
void qzmodeleditor_SaveModel();
// The dialog's list, configuration-name field and Delete button; false for any other sender.
bool qzmodeleditor_OnSaveDialogChange(qzguiobject* sender);

// The editor window's Save: the frames are written into the aircraft and the editing ends; then a model's own
// configuration goes to the dialog, a modified one is written over itself at once, keeping its display name and
// description; a shown editor closes and the flight goes on.
void qzmodeleditor_SaveCurrentConfiguration();

// The program's side: the first pilot's aircraft as what a save writes and resets (null without one), and the
// message shown when a save fails. Tests put in fakes; empty hooks use the simulator's pilot 0 and message window.
struct qzmodeleditor_savehooks
{
    qzfunction<qzsim_modifiedmodeltarget*()> find_aircraft;
    qzfunction<void(const qzstring& title, const qzstring& text)> show_message;
};

qzmodeleditor_savehooks& qzmodeleditor_GetSaveHooks();

// The menu bar's hooks: the dialog for pilot 0's aircraft, and pilot 0's aircraft saved as the named copy.
void qzmodeleditor_OpenSaveDialogForPilot();
void qzmodeleditor_SaveModifiedModelForPilot(const qzstring& name);
