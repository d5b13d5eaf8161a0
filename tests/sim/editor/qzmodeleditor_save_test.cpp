/*
 * Drives the editor's save dialog and its replace question through real GUI objects, then checks
 * the files on disk, the simulator settings and the model in memory. A savedialog_scope builds a
 * temporary user folder, publishes model, window and dialog through the module's global pointers,
 * and points the save hooks at a test aircraft and a message list. A test first puts saved
 * configurations on disk, then opens the dialog, then types, chooses or answers by sending events
 * straight to the widgets. The pointers, hooks and settings belong to the whole process, so a
 * scope puts them back when it ends and two scopes must not overlap.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiitem.h"
#include "gui/base/qzguiobject.h"
#include "gui/dialogs/qzguiquestionbox.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/dialogs/qzguiyesnoframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_save.h"
#include "sim/editor/qzmodeleditor_window.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsettings_model.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_gui.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Character units from 128 up become '?', so different non-ASCII texts can compare equal; expected
// strings are best kept to plain ASCII.
std::string SaveNarrow(const qzstring& text)
{
    std::string result;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        result += text.GetData()[i] < 128 ? static_cast<char>(text.GetData()[i]) : '?';
    }
    return result;
}

// Passes the bytes on one at a time and decodes no multi-byte sequences itself, so ASCII input is
// what comes back unchanged through SaveNarrow.
qzstring SaveWide(const std::string& text)
{
    qzstring result;
    for (char c : text)
    {
        result.AppendChar8(c);
    }
    return result;
}

// Pilot 0's aircraft for the tests: the model's own writers, unless told to fail.
class savetestaircraft : public qzsim_modifiedmodeltarget
{
public:
    // Keeps a reference, so the model has to outlive this object; the member order in
    // savedialog_scope sees to that.
    explicit savetestaircraft(qzmodel& model)
        : m_Model(model)
    {
    }

    // With failing set, the && stops before the model's writer is called, so a simulated failure
    // leaves no definition file behind.
    bool SaveDefinition(const qzstring& path) override
    {
        return !failing && m_Model.SaveDefinition(qzstring_path::ConstructFromString(path));
    }

    // Follows the same flag as SaveDefinition, so a simulated failure refuses both halves of a
    // configuration together.
    bool SaveInformation(const qzstring& path) override
    {
        return !failing && m_Model.SaveInformation(qzstring_path::ConstructFromString(path));
    }

    // Writes to the settings record that Current() reads, which is how a test sees that a save
    // made its configuration the current one.
    void SetModelConfig(const qzstring& name) override { qzsim::GetSettings().model_settings0.model_config = name; }

    qzstring GetModelName() override { return qzsim::GetSettings().model_settings0.model; }

    qzsim_scaling GetScaling() override { return {}; }

    // Counts the request and leaves the model alone; tests expect 1 after a confirmed replacement
    // and 0 after a refusal or a failed write.
    void ResetModel() override { ++resets; }

    bool failing = false;
    int resets = 0;

private:
    qzmodel& m_Model;
};

// The editor window and the save dialog on the screen, a user folder of their own, pilot 0 flying "trainer40"
// in the given configuration; the module state and the settings restored at the end.
class savedialog_scope
{
public:
    // The order counts: the old settings are copied before they are overwritten, the model is
    // published before the editor window is made, and the dialog pointer is read after
    // qzmodeleditor_CreateSaveWindows has run.
    explicit savedialog_scope(const char* configuration)
    {
        qzsim::CreateUserFolders(SaveWide(folder.File("user")));
        m_Settings = qzsim::GetSettings().model_settings0;
        qzsim::GetSettings().model_settings0.model = qzstring("trainer40");
        qzsim::GetSettings().model_settings0.model_config = SaveWide(configuration);
        // These values differ from those the tests give to AddSaved, so a check can tell a record
        // written from this model (mass 2.4) from one that was already there (such as 1.5).
        model.GetInformation().m_DisplayName = qzstring("Trainer 40");
        model.GetInformation().m_Mass = 2.4;
        modelinformation::SetDescription(model.GetInformation(), qzstring("the sample trainer"));
        // The module takes a pointer to a model pointer, so the slot is a member; a local variable
        // would be gone once the constructor returns.
        m_Slot = &model;
        qzmodeleditor_Model = &m_Slot;
        window = new qzmodeleditor_window;
        qztest_gui::Root().AddFreeChild(window, 1, qzguimargin(0));
        // Starts closed, since most tests work on the dialog alone; the test of the editor's own
        // Save button opens the window itself.
        window->Close();
        qzmodeleditor_Window = window;
        qzmodeleditor_CreateSaveWindows(window);
        dialog = qzmodeleditor_SaveDialog;
        qzmodeleditor_savehooks& hooks = qzmodeleditor_GetSaveHooks();
        // Both hooks capture this, which is why the destructor has to clear them and why the scope
        // cannot be copied.
        hooks.find_aircraft = [this]() -> qzsim_modifiedmodeltarget* { return &aircraft; };
        // Drops the first argument and keeps the text, so tests can count the messages and search
        // their wording.
        hooks.show_message = [this](const qzstring&, const qzstring& text) { messages.push_back(SaveNarrow(text)); };
    }

    // The body runs before the members are destroyed, so the hooks and module pointers are cleared
    // while the model, aircraft and GUI still exist. Without this the next test would find
    // pointers to objects that are gone.
    ~savedialog_scope()
    {
        qzmodeleditor_GetSaveHooks() = {};
        qzmodeleditor_Model = nullptr;
        qzmodeleditor_Window = nullptr;
        qzmodeleditor_SaveDialog = nullptr;
        qzmodeleditor_ReplaceQuestion = nullptr;
        qzsim::GetSettings().model_settings0 = m_Settings;
    }

    // The hooks and qzmodeleditor_Model hold addresses inside this object; a copy would leave them
    // aimed at the original.
    savedialog_scope(const savedialog_scope&) = delete;
    savedialog_scope& operator=(const savedialog_scope&) = delete;

    // A saved configuration as an earlier save left it: the definition and an information record.
    void AddSaved(const std::string& name, const char* display, double mass, const char* description = "")
    {
        // The name becomes the file stem as given and no value is checked, so a test can also
        // write records the dialog should leave out, such as one with mass 0 or an empty display
        // name. Call it before Open, as the tests here do.
        modelinformation information;
        information.m_DisplayName = SaveWide(display);
        information.m_Mass = mass;
        modelinformation::SetDescription(information, SaveWide(description));
        // Does nothing when the folder is already there, so several configurations can be added in
        // a row.
        std::filesystem::create_directories(ModFolder());
        // A failed ASSERT here returns from this helper alone; the calling test is marked as
        // failed but goes on.
        ASSERT_TRUE(modelinformation::Save(
            qzstring_path::ConstructFromChars(~0ull, (ModFolder() + name + ".qzc").c_str()), information));
        // A bare file node is enough, as the tests look at whether the definition exists and not
        // at what it holds.
        ASSERT_TRUE(qzsysfile_WriteTextFile(SaveWide(ModFolder() + name + ".qzd"), qzstring("<[file][][]\n>\n")));
    }

    // Ends in a slash, so callers append the file name directly.
    std::string ModFolder() const { return folder.File("user/aircraft_mod/trainer40/"); }

    bool Exists(const std::string& file) const { return std::filesystem::exists(ModFolder() + file); }

    // May be called again in the same scope; tests do so to see what the dialog proposes after a
    // save or a failed write. The GUI is advanced once so that the checks come after an update.
    void Open()
    {
        qzmodeleditor_OpenSaveDialog(qzmodeleditor_Model);
        gui.Advance(0.1);
    }

    // Returns file stems such as "trainer40__000", not display names, in the order the dialog
    // holds them.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (const qzstring& name : dialog->GetEntryNames())
        {
            rows.push_back(SaveNarrow(name));
        }
        return rows;
    }

    // As if the pilot typed the text: the field changes, then reports the change.
    static void Type(qzguieditbox* field, const std::string& text)
    {
        field->SetText(SaveWide(text));
        field->SendEvent(36, nullptr);
    }

    // The index counts rows from 0 and is not checked, so the list must already hold that row. The
    // selection is made first and the list's event sent afterwards, so that the handler finds the
    // new row selected.
    void ChooseRow(int index)
    {
        qzguiselectablegroup* group = dialog->GetList()->GetTable()->GetGroup();
        group->Select(group->GetMembers()[static_cast<uint64_t>(index)]);
        dialog->GetList()->SendEvent(36, nullptr);
    }

    std::string FileName() const { return SaveNarrow(dialog->GetNameField()->GetText()); }

    std::string ConfigName() const { return SaveNarrow(dialog->GetConfigurationField()->GetText()); }

    std::string Description() const { return SaveNarrow(dialog->GetDescriptionField()->GetText()); }

    // Any state other than disabled counts as enabled.
    bool SaveEnabled() const { return dialog->GetOKButton()->GetState() != qzguiitem::kDisabled; }

    std::string Current() const { return SaveNarrow(qzsim::GetSettings().model_settings0.model_config); }

    // Members are built in this order and destroyed in reverse: the log sandbox and the folder
    // surround the GUI's lifetime, and the model surrounds that of the aircraft referring to it.
    qztest_logsandbox log;
    qztest_tempfolder folder{"qzmodeleditor_save"};
    qztest_gui gui;
    qzmodel model;
    savetestaircraft aircraft{model};
    qzmodeleditor_window* window = nullptr;
    qzguisavedialog* dialog = nullptr;
    std::vector<std::string> messages;

private:
    qzmodel* m_Slot = nullptr;
    qzsettings_model m_Settings;
};
} // namespace

// An empty configuration setting flies the model's own configuration, named like its folder.
TEST(qzmodeleditor_save, TheModelsOwnConfigurationGetsTheFirstFreeCopyName)
{
    struct savecase
    {
        const char* configuration;
        std::vector<std::string> saved;
        const char* proposed;
    };

    // The lowest free number is taken, not the one after the highest: with 000, 001 and 003 on
    // disk the proposal is 002. The last two cases repeat the first two with an empty setting and
    // expect the same names.
    const savecase cases[] = {
        {"trainer40", {}, "trainer40__000"},
        {"trainer40", {"trainer40__000"}, "trainer40__001"},
        {"trainer40", {"trainer40__000", "trainer40__001", "trainer40__003"}, "trainer40__002"},
        {"", {}, "trainer40__000"},
        {"", {"trainer40__000"}, "trainer40__001"},
    };
    for (const savecase& test : cases)
    {
        SCOPED_TRACE(std::string(test.configuration) + " -> " + test.proposed);
        // A new scope per case gives an empty folder, so files of one case cannot use up a number
        // in the next.
        savedialog_scope scope(test.configuration);
        for (const std::string& name : test.saved)
        {
            scope.AddSaved(name, "Copy", 2.0);
        }
        scope.Open();
        EXPECT_TRUE(scope.dialog->IsShown());
        EXPECT_EQ(scope.FileName(), test.proposed);
        EXPECT_EQ(scope.ConfigName(), "");
        // Built from the prefix "a modified " and the model's display name, not from the model's
        // own description, "the sample trainer".
        EXPECT_EQ(scope.Description(), "a modified Trainer 40");
        // A proposed file name is not enough to save; the configuration name is still empty, and
        // that keeps the button disabled.
        EXPECT_FALSE(scope.SaveEnabled());
        EXPECT_EQ(scope.Rows().size(), test.saved.size());
    }
}

// The setting differs from the folder name trainer40, so the dialog keeps the file name instead of
// proposing a free one. No saved file exists in this scope: both texts come from the model in
// memory, and the filled name enables Save at once.
TEST(qzmodeleditor_save, AModifiedConfigurationShowsItsOwnTexts)
{
    savedialog_scope scope("trainer40__003");
    scope.Open();
    EXPECT_EQ(scope.FileName(), "trainer40__003");
    EXPECT_EQ(scope.ConfigName(), "Trainer 40");
    EXPECT_EQ(scope.Description(), "the sample trainer");
    EXPECT_TRUE(scope.SaveEnabled());
}

// Six configurations are written and two are listed. Left out are the one named like the model's
// folder, the one with mass 0, the one without a display name and the one whose record is cut
// short. 004 is written before 000, so the expected order also shows that rows are sorted by name.
TEST(qzmodeleditor_save, ListsOnlyCopiesWithAMassAndADisplayName)
{
    savedialog_scope scope("trainer40");
    scope.AddSaved("trainer40__004", "Heavy", 3.0, "heavier");
    scope.AddSaved("trainer40", "Own", 2.0);
    scope.AddSaved("trainer40__000", "Light", 1.5, "lighter");
    scope.AddSaved("trainer40__001", "No mass", 0.0);
    scope.AddSaved("trainer40__002", "", 2.0);
    scope.AddSaved("trainer40__005", "Broken", 2.0);
    // Replaces the good record AddSaved has just written, so the unreadable text is the one reason
    // left for 005 to be missing from the rows.
    ASSERT_TRUE(qzsysfile_WriteTextFile(SaveWide(scope.ModFolder() + "trainer40__005.qzc"), qzstring("<[modelinfo")));
    scope.Open();
    EXPECT_EQ(scope.Rows(), (std::vector<std::string>{"trainer40__000", "trainer40__004"}));
    // Files of configurations left out stay on disk.
    EXPECT_TRUE(scope.Exists("trainer40__001.qzd"));
}

// A typed name has to equal a listed display name exactly, with case and trailing spaces counting.
// Any other name goes to the first free file, here 002, since 000 and 001 are taken.
TEST(qzmodeleditor_save, TypingAListedConfigNameTargetsThatConfiguration)
{
    savedialog_scope scope("trainer40");
    scope.AddSaved("trainer40__000", "Light", 1.5);
    scope.AddSaved("trainer40__001", "Heavy", 3.0);
    scope.Open();
    // The cases run in one open dialog, so they also show that a match does not stick: "Heavy"
    // selects 001 and "Heav" then moves the target on to 002.
    const std::pair<const char*, const char*> cases[] = {
        {"Heavy", "trainer40__001"}, {"Heav", "trainer40__002"},   {"Light", "trainer40__000"},
        {"light", "trainer40__002"}, {"Light ", "trainer40__002"},
    };
    for (const auto& [typed, target] : cases)
    {
        SCOPED_TRACE(typed);
        savedialog_scope::Type(scope.dialog->GetConfigurationField(), typed);
        EXPECT_EQ(scope.FileName(), target);
        EXPECT_TRUE(scope.SaveEnabled());
    }
}

TEST(qzmodeleditor_save, ChoosingARowAsksBeforeReplacingIt)
{
    for (const bool yes : {false, true})
    {
        SCOPED_TRACE(yes ? "Yes" : "No");
        savedialog_scope scope("trainer40");
        scope.AddSaved("trainer40__000", "Light", 1.5, "lighter");
        scope.Open();
        scope.ChooseRow(0);
        EXPECT_EQ(scope.FileName(), "trainer40__000");
        EXPECT_EQ(scope.ConfigName(), "Light");
        EXPECT_EQ(scope.Description(), "lighter");
        EXPECT_TRUE(scope.SaveEnabled());

        // The target file exists, so this save stops at the question; the current configuration
        // stays unchanged until an answer comes.
        scope.dialog->SendEvent(46, nullptr);
        ASSERT_TRUE(qzmodeleditor_ReplaceQuestion->IsShown());
        EXPECT_EQ(scope.Current(), "trainer40");
        qzguibutton* answer = yes ? qzmodeleditor_ReplaceQuestion->GetYesNoFrame()->GetYesButton()
                                  : qzmodeleditor_ReplaceQuestion->GetYesNoFrame()->GetNoButton();
        answer->SendEvent(5, nullptr);
        EXPECT_FALSE(qzmodeleditor_ReplaceQuestion->IsShown());
        EXPECT_EQ(scope.Current(), yes ? "trainer40__000" : "trainer40");
        EXPECT_EQ(scope.aircraft.resets, yes ? 1 : 0);
        // With Yes the model in memory takes over the display name from the dialog's field; with
        // No it keeps its own.
        EXPECT_EQ(SaveNarrow(scope.model.GetInformation().m_DisplayName), yes ? "Light" : "Trainer 40");
        modelinformation written;
        ASSERT_TRUE(modelinformation::Load(
            written, qzstring_path::ConstructFromChars(~0ull, (scope.ModFolder() + "trainer40__000.qzc").c_str())));
        // The mass shows whose record is on disk: 1.5 is the one from AddSaved, 2.4 the one
        // written from the model. The comparison is exact, so the value must survive being written
        // and read back.
        EXPECT_EQ(written.m_Mass, yes ? 2.4 : 1.5);
    }
}

TEST(qzmodeleditor_save, SavingANewNameWritesBothFilesAndMakesItCurrent)
{
    savedialog_scope scope("trainer40");
    qztest_logcapture capture;
    scope.Open();
    savedialog_scope::Type(scope.dialog->GetConfigurationField(), "My trainer");
    scope.dialog->SendEvent(46, nullptr);
    // 000 is free in an empty folder, so there is nothing to replace and the save goes straight
    // through.
    EXPECT_FALSE(qzmodeleditor_ReplaceQuestion->IsShown());
    EXPECT_TRUE(scope.Exists("trainer40__000.qzd"));
    EXPECT_TRUE(scope.Exists("trainer40__000.qzc"));
    EXPECT_EQ(scope.Current(), "trainer40__000");
    EXPECT_TRUE(capture.Contains("saving model as: "));
    EXPECT_TRUE(scope.messages.empty());

    // Opening again proposes the saved configuration and shows its texts and row.
    scope.Open();
    // The save made 000 the current configuration, so it is now treated as a modified one and
    // proposed again, instead of the next free name, 001.
    EXPECT_EQ(scope.FileName(), "trainer40__000");
    EXPECT_EQ(scope.ConfigName(), "My trainer");
    EXPECT_EQ(scope.Description(), "a modified Trainer 40");
    EXPECT_EQ(scope.Rows(), (std::vector<std::string>{"trainer40__000"}));
}

TEST(qzmodeleditor_save, DeleteRemovesBothFilesAndTheRow)
{
    savedialog_scope scope("trainer40");
    scope.AddSaved("trainer40__000", "Light", 1.5);
    scope.AddSaved("trainer40__001", "Heavy", 3.0);
    scope.Open();
    scope.ChooseRow(1);
    // The row chosen above is 001, "Heavy". Both of its files are gone as soon as the event
    // returns, with no question to answer in between.
    scope.dialog->GetDeleteButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(scope.Exists("trainer40__001.qzd"));
    EXPECT_FALSE(scope.Exists("trainer40__001.qzc"));
    EXPECT_TRUE(scope.Exists("trainer40__000.qzd"));
    EXPECT_EQ(scope.Rows(), (std::vector<std::string>{"trainer40__000"}));
    // After a deletion the fields are left empty rather than filled with a new proposal, so Save
    // stays disabled until a name is entered.
    EXPECT_EQ(scope.FileName(), "");
    EXPECT_EQ(scope.ConfigName(), "");
    EXPECT_FALSE(scope.SaveEnabled());
}

TEST(qzmodeleditor_save, AFailedWriteKeepsTheConfigurationAndTellsThePilot)
{
    savedialog_scope scope("trainer40");
    scope.aircraft.failing = true;
    scope.Open();
    savedialog_scope::Type(scope.dialog->GetConfigurationField(), "My trainer");
    scope.dialog->SendEvent(46, nullptr);
    EXPECT_EQ(scope.Current(), "trainer40");
    EXPECT_EQ(scope.aircraft.resets, 0);
    // The typed name must not stay in the model after a failed save, or the aircraft in flight
    // would carry the name of a configuration that does not exist.
    EXPECT_EQ(SaveNarrow(scope.model.GetInformation().m_DisplayName), "Trainer 40");
    // An ASSERT, because the next line reads the first message and needs it to be there.
    ASSERT_EQ(scope.messages.size(), 1u);
    EXPECT_NE(scope.messages[0].find("not saved"), std::string::npos);
    // Opening again reads the folder anew and shows that the failed save left no record to list.
    scope.Open();
    EXPECT_TRUE(scope.Rows().empty());
}

// Names typed into the hidden file-name field never reach a path outside the configuration folder.
TEST(qzmodeleditor_save, UnsafeNamesAreRefusedAndNothingIsWritten)
{
    // One name for each refused form: a parent folder step, a slash, a control character, a
    // leading dot and a backslash.
    const char* names[] = {"../trainer40__000", "a/b__000", "trainer40__000\x01", ".trainer40__000", "x\\y__000"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        savedialog_scope scope("trainer40");
        scope.Open();
        // Typed first for two reasons: an empty configuration name would keep Save disabled, and
        // typing one picks a file name itself, which would overwrite the name set below.
        savedialog_scope::Type(scope.dialog->GetConfigurationField(), "My trainer");
        scope.dialog->GetNameField()->SetText(SaveWide(name));
        scope.dialog->SendEvent(46, nullptr);
        EXPECT_EQ(scope.Current(), "trainer40");
        EXPECT_EQ(scope.messages.size(), 1u);
        // From the configuration folder, "../trainer40__000" would land in aircraft_mod; the next
        // check looks one level higher still.
        EXPECT_FALSE(std::filesystem::exists(scope.folder.File("user/aircraft_mod/trainer40__000.qzd")));
        EXPECT_FALSE(std::filesystem::exists(scope.folder.File("user/trainer40__000.qzd")));
        // Stricter than the two checks above: a refused save does not even create the model's own
        // trainer40 folder. is_empty throws if aircraft_mod is missing, so that folder has to
        // exist from the scope's setup.
        EXPECT_TRUE(std::filesystem::is_empty(scope.folder.File("user/aircraft_mod")));
    }
}

// The limits are 128 characters for the name and 512 for the description; inputs of 300 and 600
// are cut and the save still succeeds, instead of being refused.
TEST(qzmodeleditor_save, LongTextsAreCutToTheFieldLimits)
{
    savedialog_scope scope("trainer40");
    scope.Open();
    savedialog_scope::Type(scope.dialog->GetConfigurationField(), std::string(300, 'c'));
    savedialog_scope::Type(scope.dialog->GetDescriptionField(), std::string(600, 'd'));
    scope.dialog->SendEvent(46, nullptr);
    EXPECT_EQ(scope.Current(), "trainer40__000");
    EXPECT_EQ(scope.model.GetInformation().m_DisplayName.GetLength(), 128u);
    EXPECT_EQ(modelinformation::GetDescription(scope.model.GetInformation()).GetLength(), 512u);
}

// Save in the editor writes the frames and ends the editing first, whichever way the configuration then goes; the
// editor closes, so the flight goes on with the edited aircraft while a model's own configuration waits in the
// dialog for a new name.
TEST(qzmodeleditor_save, TheEditorsSaveWritesTheFramesEndsTheEditingAndClosesTheEditor)
{
    struct savecase
    {
        const char* configuration;
        bool dialogShown;
        bool written; // trainer40__003 written over
    };

    // The model's own configuration is not written over, so the dialog opens for a new name;
    // trainer40__003 is already a copy and is saved under its name without a question.
    const savecase cases[] = {{"trainer40", true, false}, {"trainer40__003", false, true}};
    for (const savecase& test : cases)
    {
        SCOPED_TRACE(test.configuration);
        savedialog_scope scope(test.configuration);
        auto* fuselage = new rigidbody;
        fuselage->SetName(qzstring("Fuselage"));
        fuselage->SetMass(2.0);
        scope.model.GetComponents().PushBack(fuselage);
        // The state before the edit is captured first, then the edit begins, and the part tree is
        // built from the model after that.
        scope.model.CaptureInitialStates();
        scope.model.BeginEdit();
        scope.window->SetDisplayName(qzstring("Trainer 40"));
        qzmodeleditor::BuildPartTree(*scope.window);
        scope.window->Open();
        scope.gui.Advance(0.1);
        qzmodeleditor_propertyframe_double* mass = nullptr;
        for (qzmodeleditor_partframe* part : scope.window->GetPartFrames())
        {
            if (SaveNarrow(part->GetDisplayName()) == "Summary")
            {
                // Relies on mass being the first property of the "Summary" part. If another kind
                // of frame stood there, the cast would give null and the ASSERT below would stop
                // the test.
                mass = dynamic_cast<qzmodeleditor_propertyframe_double*>(part->GetPropertyFrames()[0]);
            }
        }
        ASSERT_NE(mass, nullptr);
        // Changes the value in the edit box, not the body's; the mass goes from 2.0 to 5.0 when
        // Save writes the frames back.
        mass->GetBox()->GetEditor()->SetValue(5.0);

        // Without the fonts the headless GUI lays buttons out a pixel high: the click event itself.
        scope.window->GetSaveButton()->SendEvent(5, nullptr);
        EXPECT_EQ(fuselage->GetMass(), 5.0);
        // A null edit overview shows that the edit begun above has ended, in both cases.
        EXPECT_EQ(scope.model.GetEditOverview(), nullptr);
        EXPECT_FALSE(scope.window->IsShown());
        EXPECT_EQ(scope.dialog->IsShown(), test.dialogShown);
        EXPECT_EQ(scope.Exists("trainer40__003.qzd"), test.written);
        EXPECT_TRUE(scope.messages.empty());
        // The setting stays the same in both cases, for different reasons: one save still waits in
        // the dialog, the other went to the configuration already current.
        EXPECT_EQ(scope.Current(), test.configuration);
    }
}
