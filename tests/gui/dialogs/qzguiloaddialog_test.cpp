/*
 * Drives the load dialog, and the save dialog derived from it, through clicks, edits and events,
 * and checks which buttons are enabled, what name the dialog gives and when its owner hears of a
 * choice. Every test but the first starts with Prepare, which puts the dialog on the root, sets
 * its columns, fills it, opens it and lays it out, in that order. Watch plays the owner: its
 * binding notes the state of the dialog while the event is running, which can't be read
 * afterwards. Row, Type and Settle find a row, make an edit and bring positions up to date between
 * the steps.
 */
#include "core/strings/qzlocalizedtext.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_standardtexts.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiloaddialog.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/dialogs/qzguisavedialog.h"
#include "gui/qzgui_testselect.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Two titles go with two widths here and with the two texts that Fill gives each row.
const qzlocalizedtext* const kTitles[] = {&qzguitoolbox_TextFilename, &qzguitoolbox_TextDescription};
const int kWidths[] = {200, 150};

class qzguiloaddialog_widget : public qzgui_testwidgets
{
protected:
    qzguiloaddialog_widget()
    {
        // Both flags are global, so a value left by an earlier test would carry over into the
        // clicks and keys of this one.
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    // The dialog on the root with two columns and the entries (name, shown text), opened and laid out.
    template <class T> T* Prepare(T* dialog, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        qztest_gui::Root().AddFreeChild(dialog, 0, {});
        // Columns come before the entries, because without them there is no list and AddEntry adds
        // nothing.
        dialog->SetColumns(kTitles, kWidths);
        Fill(dialog, entries);
        dialog->Open();
        // The tests click on rows where they stand, so positions must be current before the dialog
        // is handed back.
        Settle(dialog);
        return dialog;
    }

    void Fill(qzguiloaddialog* dialog, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // Makes a second call replace the entries instead of adding to them, which the tests that
        // reuse or refill a dialog count on.
        dialog->ClearEntries();
        for (const auto& [name, shown] : entries)
        {
            // The shown text and the stored name are separate: a row may read First in its first
            // column while the dialog gives first.cfg. The second column gets the same filler in
            // every row.
            const qzstring texts[] = {Text(shown), Text("info")};
            dialog->AddEntry(Text(name), texts);
        }
    }

    static void Settle(qzguiitem* item)
    {
        Relayout(item);
        item->Update();
    }

    static qzguiselectorframe* Row(const qzguiloaddialog& dialog, int index)
    {
        // The index is not checked, so it must lie between 0 and the member count less one; the
        // cast would turn -1 into a huge position.
        return dialog.GetList()->GetTable()->GetGroup()->GetMembers()[static_cast<std::uint64_t>(index)];
    }

    static bool Enabled(const qzguiitem* item) { return item->GetState() != qzguiitem::kDisabled; }

    // The field holds the text and reports the change as an edit by the user does.
    static void Type(qzguieditbox* field, const std::string& text)
    {
        field->SetText(Text(text));
        // The event is sent to the text item inside the edit box, with that item as its argument,
        // and not to the box.
        field->GetTextItem()->SendEvent(36, field->GetTextItem());
    }

    // What the owner's binding of an event saw: whether the dialog was still shown, and the name then.
    struct watch
    {
        std::vector<bool> shown;
        std::vector<std::string> names;
    };

    static std::shared_ptr<watch> Watch(qzguiloaddialog* dialog, int event)
    {
        // Shared by the callback and the caller, since the binding stays on the dialog and can
        // fire long after this function has returned.
        auto seen = std::make_shared<watch>();
        auto* binding = new qzguiaction(event, nullptr, 0, nullptr);
        binding->SetCallbackC(
            [dialog, seen](qzguiaction*, void*)
            {
                seen->shown.push_back(dialog->IsShown());
                const qzstring& name = dialog->GetName();
                // Copies the characters, so later changes of the name leave the record alone. Each
                // one becomes a char, which keeps the plain ASCII names of these tests intact.
                seen->names.emplace_back(name.GetData(), name.GetData() + name.GetLength());
            });
        dialog->AddAction(binding);
        return seen;
    }
};
} // namespace

TEST_F(qzguiloaddialog_widget, BuildsTheLoadWindowWithHiddenNameRowAndDisabledDelete)
{
    auto* dialog = new qzguiloaddialog(false);
    qztest_gui::Root().AddFreeChild(dialog, 0, {});
    EXPECT_EQ(dialog->GetTypeName(), "qzguiloaddialog");
    EXPECT_EQ(dialog->GetTitleItem()->GetText(), Text("Load"));
    EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), Text("Load"));
    EXPECT_EQ(dialog->GetDeleteButton()->GetLabel()->GetText(), Text("Delete"));
    EXPECT_EQ(dialog->GetNameLabel()->GetText(), Text("Filename "));
    EXPECT_FALSE(Enabled(dialog->GetDeleteButton()));
    EXPECT_FALSE(dialog->GetNameRow()->IsShown());
    EXPECT_FALSE(dialog->GetStatusText()->IsShown());
    EXPECT_EQ(dialog->GetNameField()->GetTextItem()->GetFilter(), qzguitext::kFilterFileName);
    EXPECT_EQ(dialog->GetNameField()->GetTextItem()->GetMaxLength(), 255);
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_EQ(dialog->GetNaturalWidth(), 520);
    EXPECT_EQ(dialog->GetNaturalHeight(), 360);
    EXPECT_EQ(dialog->GetResizeBorder(), qzguimargin(4));
    EXPECT_NE(dialog->GetCloseButton(), nullptr);
    // The list does not exist until SetColumns is called; code that uses GetList before that gets
    // null.
    EXPECT_EQ(dialog->GetList(), nullptr);

    // Without columns Open only opens the window.
    dialog->Open();
    EXPECT_TRUE(dialog->IsShown());
    dialog->AddEntry(Text("a"), {});
    // The entry was dropped, because there was no list to take it.
    EXPECT_TRUE(dialog->GetEntryNames().IsEmpty());
}

TEST_F(qzguiloaddialog_widget, OKWaitsForARowOrANameAndARowGivesItsStoredName)
{
    auto* dialog = Prepare(new qzguiloaddialog(false), {{"first.cfg", "First"}, {"second.cfg", "Second"}});
    // A load dialog starts with this row hidden. Opening it can shift the list, so the layout is
    // settled again before the click.
    dialog->GetNameRow()->Open();
    Settle(dialog);
    EXPECT_FALSE(Enabled(dialog->GetOKButton()));
    qztest_gui::Click(*Row(*dialog, 1));
    // The row reads Second, yet the name is the stored one.
    EXPECT_EQ(dialog->GetName(), Text("second.cfg"));
    EXPECT_TRUE(Enabled(dialog->GetOKButton()));
    EXPECT_TRUE(Enabled(dialog->GetDeleteButton()));

    // Emptying the field disables both buttons again, although a row had been clicked before.
    Type(dialog->GetNameField(), "");
    EXPECT_FALSE(Enabled(dialog->GetOKButton()));
    EXPECT_FALSE(Enabled(dialog->GetDeleteButton()));
    // A key typed into the focused field.
    qzguitext* text = dialog->GetNameField()->GetTextItem();
    text->SendEvent(57, nullptr);
    EXPECT_EQ(text->OnKeyDown(0, 0, 'q'), 1);
    EXPECT_EQ(dialog->GetName(), Text("q"));
    EXPECT_TRUE(Enabled(dialog->GetOKButton()));
    // The file-name filter keeps separators out.
    EXPECT_EQ(text->OnKeyDown(0, 0, '/'), 1);
    // The slash returned 1, so the key counts as used even though it added nothing.
    EXPECT_EQ(dialog->GetName(), Text("q"));

    // Opened again: OK waits again and no row is selected.
    dialog->Close();
    dialog->Open();
    // The q typed before closing does not carry OK over into the new opening.
    EXPECT_FALSE(Enabled(dialog->GetOKButton()));
    EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), -1);
}

TEST_F(qzguiloaddialog_widget, OKAndCancelCloseBeforeTheOwnerActsAndDeleteReachesItAs36)
{
    auto* dialog = Prepare(new qzguiloaddialog(false), {{"a.cfg", "A"}});
    auto ok = Watch(dialog, 46);
    auto cancel = Watch(dialog, 47);
    auto changes = qzgui_RecordEvent(dialog, 36);
    qztest_gui::Click(*Row(*dialog, 0));
    // Picking the row may have reported a change already, so the record is emptied to leave only
    // what Delete raises.
    changes->clear();
    qztest_gui::Click(*dialog->GetDeleteButton());
    // The argument is the Delete button itself, by which the owner can tell this request from
    // other events with the number 36.
    EXPECT_EQ(*changes, (std::vector<void*>{dialog->GetDeleteButton()}));
    qztest_gui::Click(*dialog->GetOKButton());
    // A single false means the event came once, with the dialog already hidden. The name could
    // still be read at that point.
    EXPECT_EQ(ok->shown, (std::vector<bool>{false}));
    EXPECT_EQ(ok->names, (std::vector<std::string>{"a.cfg"}));
    // OK closed the dialog, so it is opened and laid out again before Cancel can be clicked.
    dialog->Open();
    Settle(dialog);
    qztest_gui::Click(*dialog->GetButtonRow()->GetCancelButton());
    EXPECT_EQ(cancel->shown, (std::vector<bool>{false}));
}

TEST_F(qzguiloaddialog_widget, DoubleClickSelectsAndAcceptsWithTheDialogClosed)
{
    auto* dialog = Prepare(new qzguiloaddialog(true), {{"one.trf", "One"}, {"two.trf", "Two"}});
    auto ok = Watch(dialog, 46);
    qzguiselectorframe* row = Row(*dialog, 1);
    // One fixed point serves all five inputs, so that the presses land on the same row.
    const int x = qztest_gui::CentreX(*row);
    const int y = qztest_gui::CentreY(*row);
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDouble, x, y, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0);
    // One record only: neither the first click nor the release after the double click accepts as
    // well.
    EXPECT_EQ(ok->shown, (std::vector<bool>{false}));
    EXPECT_EQ(ok->names, (std::vector<std::string>{"two.trf"}));
}

TEST_F(qzguiloaddialog_widget, AnOwnerMayRefillTheListFromInsideTheDoubleClicksOK)
{
    auto* dialog = Prepare(new qzguiloaddialog(true), {{"one", "One"}, {"two", "Two"}});
    auto* binding = new qzguiaction(46, nullptr, 0, nullptr);
    // Fill clears the entries first, so the rows One and Two are gone when the callback returns,
    // and the dialog must not use the row that was hit after that.
    binding->SetCallbackD([this, dialog](void*) { Fill(dialog, {{"three", "Three"}}); });
    dialog->AddAction(binding);
    Row(*dialog, 0)->SendEvent(6, nullptr); // the row is deleted while its own event runs
    ASSERT_EQ(dialog->GetEntryNames().count, 1u);
    EXPECT_EQ(dialog->GetEntryNames()[0], Text("three"));
    // Names and rows are held separately, so both are counted to show that they stay in step.
    EXPECT_EQ(dialog->GetList()->GetTable()->GetGroup()->GetMembers().count, 1u);
}

TEST_F(qzguiloaddialog_widget, ReusedDialogKeepsNoStaleNamesAndShortRowsAreFilled)
{
    auto* dialog = Prepare(new qzguiloaddialog(false), {{"old1", "Old 1"}, {"old2", "Old 2"}, {"old3", "Old 3"}});
    dialog->Close();
    // The same dialog is filled again while closed. Three old names give way to two, so index 1
    // must now give new2 and not old2.
    Fill(dialog, {{"new1", "New 1"}});
    // One text for two columns: the missing cell, at 1, 1, must exist and be empty.
    const qzstring shortRow[] = {Text("Only")};
    dialog->AddEntry(Text("new2"), shortRow);
    dialog->Open();
    Settle(dialog);
    ASSERT_EQ(dialog->GetEntryNames().count, 2u);
    qztest_gui::Click(*Row(*dialog, 1));
    EXPECT_EQ(dialog->GetName(), Text("new2"));
    EXPECT_EQ(dialog->GetList()->GetTable()->GetCellItem(1, 1)->GetText().GetLength(), 0u);
    EXPECT_EQ(dialog->GetList()->GetTable()->GetRowCount(), 2);

    // A row the owner added without a stored name gives no name and enables nothing.
    const qzstring texts[] = {Text("Stray"), Text("x")};
    // Goes to the list directly, past the dialog, so there are now three rows but two stored
    // names, and index 2 has none.
    dialog->GetList()->AddRow(texts, {0.0f, 0.0f, 0.0f, 1.0f});
    dialog->Close();
    dialog->Open();
    // Empties the field so that no earlier name can hide what the click on the stray row gives.
    Type(dialog->GetNameField(), "");
    Settle(dialog);
    qztest_gui::Click(*Row(*dialog, 2));
    // The row can be selected like any other; it is the missing name that keeps the buttons
    // disabled.
    EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), 2);
    EXPECT_EQ(dialog->GetName().GetLength(), 0u);
    EXPECT_FALSE(Enabled(dialog->GetOKButton()));
    EXPECT_FALSE(Enabled(dialog->GetDeleteButton()));
}

TEST_F(qzguiloaddialog_widget, StatusLineShowsUntilTheNextChange)
{
    auto* dialog = Prepare(new qzguiloaddialog(false), {{"a", "A"}});
    dialog->ShowStatus(Text("Could not delete"));
    EXPECT_TRUE(dialog->GetStatusText()->IsShown());
    EXPECT_EQ(dialog->GetStatusText()->GetText(), Text("Could not delete"));
    Type(dialog->GetNameField(), "b");
    EXPECT_FALSE(dialog->GetStatusText()->IsShown());
}

TEST_F(qzguiloaddialog_widget, SetColumnsAgainReplacesTheListAndItsEntries)
{
    auto* dialog = Prepare(new qzguiloaddialog(false), {{"a", "A"}});
    ASSERT_EQ(dialog->GetList()->GetTable()->GetColumnCount(), 2);
    // The widths may be left empty, here with a single title.
    const qzlocalizedtext* const one[] = {&qzguitoolbox_TextFilename};
    dialog->SetColumns(one, {});
    // The new list is told by its columns and by the body holding it alone: the allocator may give it the old
    // list's address.
    int lists = 0;
    for (qzguiitem* child : dialog->GetBody()->GetAllChildren())
    {
        // The cast gives null for other kinds of children, so the sum counts lists alone: 2 would
        // mean the old list was left in the body beside the new one.
        lists += dynamic_cast<qzguidetailedlist*>(child) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(lists, 1);
    EXPECT_TRUE(dialog->GetEntryNames().IsEmpty());
    EXPECT_EQ(dialog->GetList()->GetTable()->GetColumnCount(), 1);
    EXPECT_EQ(dialog->GetList()->GetParent(), dialog->GetBody());
    EXPECT_EQ(dialog->GetList()->GetHeaderRow()->GetHitMode(), 3);
}

TEST_F(qzguiloaddialog_widget, SaveDialogKindsAddTheirFieldsAndEnableOKByKind)
{
    struct Case
    {
        // Kind 0 has both extra fields, kind 1 the description alone and kind 2 neither.
        int kind;
        bool description;
        bool configuration;
    };

    for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, false}})
    {
        SCOPED_TRACE(c.kind);
        auto* dialog = Prepare(new qzguisavedialog(c.kind, false), {{"x", "X"}});
        EXPECT_EQ(dialog->GetTypeName(), "qzguisavedialog");
        EXPECT_EQ(dialog->GetTitleItem()->GetText(), Text("Save As"));
        EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), Text("Save"));
        // A field the kind lacks is null, so each branch below may use only the fields its own
        // kind has.
        EXPECT_EQ(dialog->GetDescriptionField() != nullptr, c.description);
        EXPECT_EQ(dialog->GetConfigurationField() != nullptr, c.configuration);
        EXPECT_FALSE(Enabled(dialog->GetOKButton()));
        if (c.kind == 1)
        {
            EXPECT_EQ(dialog->GetDescriptionField()->GetTextItem()->GetMaxLength(), 512);
            qztest_gui::Click(*Row(*dialog, 0));
            EXPECT_EQ(dialog->GetName(), Text("x"));
            EXPECT_FALSE(Enabled(dialog->GetOKButton())); // a selection alone does not enable OK here
            EXPECT_TRUE(Enabled(dialog->GetDeleteButton()));
            Type(dialog->GetNameField(), "");
            Type(dialog->GetDescriptionField(), "evening flight");
            EXPECT_TRUE(Enabled(dialog->GetOKButton())); // even with an empty name
            EXPECT_FALSE(Enabled(dialog->GetDeleteButton()));
            // The row clicked above is no longer selected once the fields have been edited.
            EXPECT_EQ(dialog->GetList()->GetSelectedIndex(), -1);
        }
        else if (c.kind == 0)
        {
            EXPECT_EQ(dialog->GetConfigurationField()->GetTextItem()->GetMaxLength(), 128);
            // The latest change decides for this kind. The configuration edit enables OK, emptying
            // the name disables it although the configuration still holds mine, and picking a row
            // enables it again.
            Type(dialog->GetConfigurationField(), "mine");
            EXPECT_TRUE(Enabled(dialog->GetOKButton()));
            Type(dialog->GetNameField(), "");
            EXPECT_FALSE(Enabled(dialog->GetOKButton()));
            qztest_gui::Click(*Row(*dialog, 0));
            EXPECT_TRUE(Enabled(dialog->GetOKButton()));
        }
        else
        {
            Type(dialog->GetNameField(), "typed");
            // The name has been typed and a row picked when the buttons are checked, and for this
            // kind even both together enable neither OK nor Delete.
            qztest_gui::Click(*Row(*dialog, 0));
            EXPECT_FALSE(Enabled(dialog->GetOKButton()));
            EXPECT_FALSE(Enabled(dialog->GetDeleteButton()));
        }
        // The dialogs share one root, so this one is closed before the next kind is opened.
        dialog->Close();
    }
}
