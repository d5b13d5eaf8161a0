/*
 * Saves the edited aircraft under a configuration name, from the editor window, the menu bar or
 * the save dialog. The dialog's rows and fields are filled from pilot 0's settings and the model
 * behind qzmodeleditor_Model. Its Save button either opens the overwrite question or runs
 * qzmodeleditor_SaveModel, which the question's answer also leads to. The writing goes through a
 * qzsim_modifiedmodeltarget handed to qzsim::SaveModifiedModel. qzmodeleditor_CreateSaveWindows
 * has to run first, as the dialog's handlers return early while its pointer is null.
 */
#include "sim/editor/qzmodeleditor_save.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiquestionbox.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_texts.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "sim/gui/qzsimgui.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_userfolders.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_aircraftscaling.h"
#include "sim/settings/qzsim_settings.h"

#include <vector>

namespace
{
// One width per column title, in the same order. The first column, width 0, carries the
// configuration's file name without showing it; 200 and 400 go to the display name and the
// description.
constexpr int kSaveDialogWidths[3] = {0, 200, 400};

// One listed configuration: the texts of its row, in the dialog's row order.
struct savedconfiguration
{
    qzstring name;
    qzstring display;
    qzstring description;
};

// Entry i here belongs to row i of the dialog's list, which is how a selected index becomes a
// configuration. qzmodeleditor_RefreshConfigurationList empties both together and
// qzmodeleditor_AddConfigurationEntry appends to both, so a change to one must be made to the
// other.
std::vector<savedconfiguration> s_SavedRows;
qzmodel* s_SaveModel = nullptr; // what qzmodeleditor_Model points at when the menu opened the dialog

qzmodeleditor_savehooks& SaveHooks()
{
    static qzmodeleditor_savehooks hooks;
    return hooks;
}

qzmodel* SaveCurrentModel()
{
    return qzmodeleditor_Model != nullptr ? *qzmodeleditor_Model : nullptr;
}

// Pilot 0's configuration; an empty setting loads the model's own one, named like its folder.
qzstring SaveCurrentConfiguration()
{
    const qzsettings_model& settings = qzsim::GetSettings().model_settings0;
    return settings.model_config.IsEmpty() ? settings.model : settings.model_config;
}

qzstring SaveFieldText(qzguieditbox* field)
{
    return field != nullptr ? field->GetText() : qzstring();
}

void SaveSetField(qzguieditbox* field, const qzstring& text)
{
    if (field != nullptr)
    {
        field->SetText(text);
    }
}

// The first pilot's aircraft as the simulator flies it: its writers, pilot 0's settings and reset.
class pilotaircrafttarget final : public qzsim_modifiedmodeltarget
{
public:
    explicit pilotaircrafttarget(qzmodel& model)
        : m_Model(model)
    {
    }

    bool SaveDefinition(const qzstring& path) override
    {
        return m_Model.SaveDefinition(qzstring_path::ConstructFromString(path));
    }

    bool SaveInformation(const qzstring& path) override
    {
        return m_Model.SaveInformation(qzstring_path::ConstructFromString(path));
    }

    void SetModelConfig(const qzstring& name) override { qzsim::GetSettings().model_settings0.model_config = name; }

    qzstring GetModelName() override { return qzsim::GetSettings().model_settings0.model; }

    // The scaling is looked up under model and configuration joined by a slash: model "heli" with
    // configuration "heli_2" gives "heli/heli_2".
    qzsim_scaling GetScaling() override
    {
        const qzsettings_model& settings = qzsim::GetSettings().model_settings0;
        qzstring key = settings.model;
        key.AppendChars(1, "/");
        key.Append(settings.model_config);
        return qzsim::GetAircraftScaling(key, qzsim::GetUserConfigFolder());
    }

    void ResetModel() override
    {
        if (qzsimplayer* player = qzsim::GetPlayer(0))
        {
            player->ResetModel(false, 0, false);
        }
    }

private:
    // Not owned: the model has to outlive the target, which SaveToPilotAircraft ensures by keeping
    // the target on its stack for one save.
    qzmodel& m_Model;
};

qzmodel* PilotAircraftModel()
{
    qzsimplayer* player = qzsim::GetPlayer(0);
    qzsim_followedmodel* aircraft = player != nullptr ? player->GetAircraft() : nullptr;
    return aircraft != nullptr ? aircraft->GetModel() : nullptr;
}

// Saves through the hook's target, or through one over pilot 0's aircraft; false without an aircraft.
bool SaveToPilotAircraft(const qzstring& name, bool& hadAircraft)
{
    // A set hook decides alone: when it returns null the save fails with hadAircraft false, and
    // the simulator's pilot 0 is not tried instead. hadAircraft is written on every path, which
    // lets callers tell a missing aircraft from a failed write.
    if (SaveHooks().find_aircraft)
    {
        qzsim_modifiedmodeltarget* target = SaveHooks().find_aircraft();
        hadAircraft = target != nullptr;
        return target != nullptr && qzsim::SaveModifiedModel(*target, name);
    }
    qzmodel* model = PilotAircraftModel();
    hadAircraft = model != nullptr;
    if (model == nullptr)
    {
        return false;
    }
    pilotaircrafttarget target(*model);
    return qzsim::SaveModifiedModel(target, name);
}

// Makes the same choice between hook and simulator as SaveToPilotAircraft, so that both agree on
// whether there is an aircraft, but writes nothing.
bool HasPilotAircraft()
{
    if (SaveHooks().find_aircraft)
    {
        return SaveHooks().find_aircraft() != nullptr;
    }
    return PilotAircraftModel() != nullptr;
}

void TellNotSaved(const qzstring& name)
{
    qzstring text("The aircraft was not saved as \"");
    text.Append(name);
    text.Append(qzstring("\". See the log for the reason."));
    const qzstring title = qzmodeleditor_SaveDialogTitle.GetText();
    if (SaveHooks().show_message)
    {
        SaveHooks().show_message(title, text);
        return;
    }
    qzsimgui::ShowMessageWindow(title, text);
}

void BindSaveCall(qzguiobject* object, int event, void (*function)())
{
    auto* action = new qzguiaction(event, nullptr, 0, nullptr);
    action->SetCallbackD([function](void*) { function(); });
    object->AddAction(action);
}
} // namespace

qzmodeleditor_savehooks& qzmodeleditor_GetSaveHooks()
{
    return SaveHooks();
}

void qzmodeleditor_CreateSaveWindows(qzguiobject* editorWindow)
{
    auto* dialog = new qzguisavedialog(0, false);
    qzmodeleditor_SaveDialog = dialog;
    dialog->SetMinSize(640, 360);
    dialog->SetNaturalSize(640, 420);
    dialog->SetTitle(qzmodeleditor_SaveDialogTitle.GetText());
    const qzlocalizedtext* titles[3] = {&qzmodeleditor_SaveDialogColumns[0], &qzmodeleditor_SaveDialogColumns[1],
                                        &qzmodeleditor_SaveDialogColumns[2]};
    dialog->SetColumns(titles, kSaveDialogWidths);
    auto* hint = new qzguitext(qzmodeleditor_SaveDialogText.GetText(), 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    hint->SetSizing(1, 4);
    dialog->GetBody()->AddChild(hint, 12, qzguimargin(8), 1);
    if (auto* root = dynamic_cast<qzguiframe*>(qzgui_Root))
    {
        root->AddFreeChild(dialog, 1, qzguimargin(0));
        dialog->SetParent(root);
    }
    dialog->Close();
    BindSaveCall(dialog, 46, &qzmodeleditor_OnSaveDialogOk);
    if (editorWindow != nullptr)
    {
        // Each connection names the widget itself as its last argument, since
        // qzmodeleditor_OnSaveDialogChange tells list, field and button apart by comparing the
        // sender's pointer.
        qzguiobject_ConnectWith(dialog->GetDeleteButton(), 5, editorWindow, 36, dialog->GetDeleteButton());
        if (dialog->GetList() != nullptr)
        {
            qzguiobject_ConnectWith(dialog->GetList(), 36, editorWindow, 36, dialog->GetList());
        }
        qzguiobject_ConnectWith(dialog->GetConfigurationField(), 36, editorWindow, 36, dialog->GetConfigurationField());
    }

    qzmodeleditor_ReplaceQuestion =
        new qzguiquestionbox(qzmodeleditor_ReplaceTitle.GetText(), qzmodeleditor_ReplaceText.GetText());
    qzmodeleditor_ReplaceQuestion->Close();
    // The question carries no name of its own. qzmodeleditor_SaveModel reads the name field again
    // when this event comes, so the dialog's fields must still hold the wanted name and texts at
    // that point.
    BindSaveCall(qzmodeleditor_ReplaceQuestion, 66, &qzmodeleditor_SaveModel);
}

void qzmodeleditor_OpenSaveDialog(qzmodel** slot)
{
    qzguisavedialog* dialog = qzmodeleditor_SaveDialog;
    if (dialog == nullptr)
    {
        return;
    }
    // Has to come before SaveCurrentModel, which reads through this slot. The address is kept
    // after the return, so slot must point to storage that lives on, not to a local of the caller.
    qzmodeleditor_Model = slot;
    qzmodel* model = SaveCurrentModel();
    dialog->Open();
    const qzstring current = SaveCurrentConfiguration();
    SaveSetField(dialog->GetNameField(), current);
    const qzstring display = model != nullptr ? model->GetInformation().m_DisplayName : qzstring();
    // An original configuration can't be the target, so the dialog proposes a new name and leaves
    // the display name blank. The description is built from the model's display name: "Heli" gives
    // "a modified Heli" in English.
    if (qzsim::IsOriginalModelName(current))
    {
        SaveSetField(dialog->GetNameField(), qzsim::GetNewModifiedModelName(current));
        SaveSetField(dialog->GetConfigurationField(), qzstring());
        qzstring description = qzmodeleditor_ModifiedDescription.GetText();
        description.Append(display);
        SaveSetField(dialog->GetDescriptionField(), description);
        qzguiobject_SetEnabled(dialog->GetOKButton(), false);
    }
    else
    {
        // A modified configuration is offered under its own name and texts, so pressing Save at
        // once writes it over itself, after the overwrite question when its definition is on disk.
        SaveSetField(dialog->GetConfigurationField(), display);
        SaveSetField(dialog->GetDescriptionField(),
                     model != nullptr ? modelinformation::GetDescription(model->GetInformation()) : qzstring());
        qzguiobject_SetEnabled(dialog->GetOKButton(), true);
    }
    qzmodeleditor_RefreshConfigurationList();
    if (dialog->GetConfigurationField() != nullptr)
    {
        dialog->GetConfigurationField()->SendEvent(57, nullptr);
    }
}

void qzmodeleditor_RefreshConfigurationList()
{
    qzguisavedialog* dialog = qzmodeleditor_SaveDialog;
    if (dialog == nullptr)
    {
        return;
    }
    // Cleared before the folder check, so that a model without a folder shows an empty list rather
    // than the rows of the previous one.
    dialog->ClearEntries();
    s_SavedRows.clear();
    const qzstring current = SaveCurrentConfiguration();
    const qzstring folder = qzsim::GetModifiedModelFolder(current);
    if (folder.IsEmpty())
    {
        return;
    }
    // Base name "heli" gives the pattern "heli*.qzd". Original names that match it are dropped in
    // the loop.
    qzstring pattern = qzsim::GetModelBaseName(current);
    pattern.Append(qzstring("*.qzd"));
    qzlist<qzstring_u8> names;
    qzsysfile_ListFiles(names, folder, pattern, false, true);
    for (const qzstring_u8& bytes : names)
    {
        const qzstring name = qzstring::ConstructFromBytes(bytes);
        if (!qzsim::IsOriginalModelName(name))
        {
            qzmodeleditor_AddConfigurationEntry(name);
        }
    }
}

void qzmodeleditor_AddConfigurationEntry(const qzstring& name)
{
    qzguisavedialog* dialog = qzmodeleditor_SaveDialog;
    const qzstring path = qzsim::GetModifiedModelQzcPath(name);
    // The listing found a definition file, but a row also needs the information file. A name
    // without a path and a missing or empty file are passed over silently, while a file that has
    // content but can't be read is logged below.
    if (dialog == nullptr || path.IsEmpty() || qzsysfile_GetFileSize(path) <= 0)
    {
        return;
    }
    modelinformation information;
    if (!modelinformation::Load(information, qzstring_path::ConstructFromString(path)))
    {
        qzsysdebug::Debug(true, "qzmodeleditor", "(configuration '%s' has no readable information: not listed)\n",
                          path);
        return;
    }
    if (information.m_Mass == 0.0 || information.m_DisplayName.IsEmpty())
    {
        return;
    }
    savedconfiguration row{name, information.m_DisplayName, modelinformation::GetDescription(information)};
    const qzstring texts[3] = {row.name, row.display, row.description};
    dialog->AddEntry(name, texts);
    // Comes last because the move may empty row, from which texts was built. Entry and row are
    // added in the same call, which keeps their indexes equal.
    s_SavedRows.push_back(std::move(row));
}

bool qzmodeleditor_OnSaveDialogChange(qzguiobject* sender)
{
    qzguisavedialog* dialog = qzmodeleditor_SaveDialog;
    if (dialog == nullptr || sender == nullptr)
    {
        return false;
    }
    if (sender == dialog->GetList() && dialog->GetList() != nullptr)
    {
        const int index = dialog->GetList()->GetSelectedIndex();
        // With three rows the indexes 0 to 2 are taken; -1 or 3 leaves the fields as they are. The
        // event still counts as handled and true is returned.
        if (index >= 0 && static_cast<size_t>(index) < s_SavedRows.size())
        {
            const savedconfiguration& row = s_SavedRows[static_cast<size_t>(index)];
            SaveSetField(dialog->GetNameField(), row.name);
            SaveSetField(dialog->GetDescriptionField(), row.description);
            SaveSetField(dialog->GetConfigurationField(), row.display);
        }
        return true;
    }
    if (sender == dialog->GetConfigurationField())
    {
        const qzstring typed = SaveFieldText(dialog->GetConfigurationField());
        // The typed display name decides the file name. An exact match picks that existing
        // configuration, the first in row order when several share the text; without a match a new
        // name is asked for below.
        for (const savedconfiguration& row : s_SavedRows)
        {
            if (row.display == typed)
            {
                SaveSetField(dialog->GetNameField(), row.name);
                return true;
            }
        }
        SaveSetField(dialog->GetNameField(), qzsim::GetNewModifiedModelName(SaveCurrentConfiguration()));
        return true;
    }
    if (sender == dialog->GetDeleteButton())
    {
        const qzstring name = SaveFieldText(dialog->GetNameField());
        // A typed name is checked by the path functions: nothing outside the configuration folder goes.
        const qzstring information = qzsim::GetModifiedModelQzcPath(name);
        const qzstring definition = qzsim::GetModifiedModelQzdPath(name);
        // Both paths must be valid before either file goes, and a model's own configuration is
        // kept. When the check fails nothing is deleted, yet the list and fields are still reset
        // as after a deletion.
        if (!information.IsEmpty() && !definition.IsEmpty() && !qzsim::IsOriginalModelName(name))
        {
            qzsysdebug::Debug(false, "qzmodeleditor", "deleting configuration: %s\n", definition);
            qzsysfile_DeleteFile(information);
            qzsysfile_DeleteFile(definition);
        }
        qzmodeleditor_RefreshConfigurationList();
        SaveSetField(dialog->GetNameField(), qzstring());
        SaveSetField(dialog->GetDescriptionField(), qzstring());
        SaveSetField(dialog->GetConfigurationField(), qzstring());
        qzguiobject_SetEnabled(dialog->GetOKButton(), false);
        return true;
    }
    return false;
}

void qzmodeleditor_OnSaveDialogOk()
{
    qzguisavedialog* dialog = qzmodeleditor_SaveDialog;
    if (dialog == nullptr)
    {
        return;
    }
    if (!HasPilotAircraft())
    {
        qzsysdebug::Debug(true, "qzmodeleditor", "(no aircraft to save)\n");
        return;
    }
    const qzstring name = SaveFieldText(dialog->GetNameField());
    if (name.IsEmpty())
    {
        qzsysdebug::Debug(true, "qzmodeleditor", "(no configuration name: nothing saved)\n");
        return;
    }
    const qzstring definition = qzsim::GetModifiedModelQzdPath(name);
    if (!definition.IsEmpty() && qzsysfile_GetFileSize(definition) > 0 && qzmodeleditor_ReplaceQuestion != nullptr)
    {
        // Opening doesn't wait for the answer: this function returns, and the save goes on when
        // the question's event 66 arrives.
        qzmodeleditor_ReplaceQuestion->Open();
        return;
    }
    qzmodeleditor_SaveModel();
}

void qzmodeleditor_SaveModel()
{
    qzguisavedialog* dialog = qzmodeleditor_SaveDialog;
    if (dialog == nullptr || !HasPilotAircraft())
    {
        return;
    }
    const qzstring name = SaveFieldText(dialog->GetNameField());
    qzmodel* model = SaveCurrentModel();
    qzmodeleditor_window* window = qzmodeleditor_Window;
    const bool editorShown = window != nullptr && window->IsShown();
    if (editorShown)
    {
        // The frames hold values that may not be in the aircraft yet, so they are written before
        // EndEdit; the other order would end the edit with those values still outside it.
        for (qzmodeleditor_partframe* part : window->GetPartFrames())
        {
            part->WriteValues();
        }
        if (model != nullptr)
        {
            model->EndEdit();
        }
    }
    qzstring oldDisplay;
    qzstring oldDescription;
    if (model != nullptr)
    {
        modelinformation& information = model->GetInformation();
        oldDisplay = information.m_DisplayName;
        oldDescription = modelinformation::GetDescription(information);
        // Must precede the save: the target's SaveInformation writes out the model's own
        // information, so texts set later would not reach the file.
        information.m_DisplayName = SaveFieldText(dialog->GetConfigurationField());
        modelinformation::SetDescription(information, SaveFieldText(dialog->GetDescriptionField()));
    }
    bool hadAircraft = false;
    const bool saved = SaveToPilotAircraft(name, hadAircraft);
    if (!saved)
    {
        // The model keeps the texts of the configuration it still is.
        if (model != nullptr)
        {
            model->GetInformation().m_DisplayName = oldDisplay;
            modelinformation::SetDescription(model->GetInformation(), oldDescription);
        }
        TellNotSaved(name);
    }
    if (editorShown)
    {
        window->Close();
        qzsimgui::OnEditorAccept();
    }
}

void qzmodeleditor_SaveCurrentConfiguration()
{
    const qzstring current = SaveCurrentConfiguration();
    qzmodeleditor_window* window = qzmodeleditor_Window;
    const bool editorShown = window != nullptr && window->IsShown();
    qzmodel* model = SaveCurrentModel();
    if (editorShown)
    {
        for (qzmodeleditor_partframe* part : window->GetPartFrames())
        {
            part->WriteValues();
        }
        if (model != nullptr)
        {
            model->EndEdit();
        }
    }
    if (qzsim::IsOriginalModelName(current))
    {
        // A model's own configuration is never written over: the edits, now in the flying aircraft, go to a copy
        // the dialog names. Cancelling the dialog leaves them in the aircraft, as after a test.
        qzmodeleditor_OpenSaveDialog(qzmodeleditor_Model);
    }
    else
    {
        bool hadAircraft = false;
        // With no aircraft there is no failed write to report, so the pilot is told nothing. The
        // model's texts are not changed in this function, so none need restoring as in
        // qzmodeleditor_SaveModel.
        if (!SaveToPilotAircraft(current, hadAircraft) && hadAircraft)
        {
            TellNotSaved(current);
        }
    }
    // After an original configuration the save dialog has just been opened and the editor closes
    // behind it. The dialog's later save relies on the edits being in the aircraft already,
    // written by the loop above.
    if (editorShown)
    {
        window->Close();
        qzsimgui::OnEditorAccept();
    }
}

void qzmodeleditor_OpenSaveDialogForPilot()
{
    // Kept in a file-level variable because qzmodeleditor_OpenSaveDialog stores the address given
    // to it and the dialog's later events read through it.
    s_SaveModel = PilotAircraftModel();
    if (s_SaveModel == nullptr)
    {
        return;
    }
    qzmodeleditor_OpenSaveDialog(&s_SaveModel);
}

// Takes the name as given: no dialog, no overwrite question and no change to the model's texts.
// Without an aircraft it does nothing and stays silent.
void qzmodeleditor_SaveModifiedModelForPilot(const qzstring& name)
{
    bool hadAircraft = false;
    if (!SaveToPilotAircraft(name, hadAircraft) && hadAircraft)
    {
        TellNotSaved(name);
    }
}
