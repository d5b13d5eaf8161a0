#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiwindow.h"

#include <cstdint>
#include <span>

class qzguibutton;
class qzguidetailedlist;
class qzguieditbox;
class qzguiokcancelframe;
class qzguitext;
class qzlocalizedtext;

// The standard window for picking a stored entry by name: a list of entries, a name field, OK ("Load"), Cancel
// and Delete. It never touches files: the owner lists the entries (SetColumns once, then ClearEntries and AddEntry
// before every Open), reads the name field when 46 arrives and deletes the entry named there when 36 arrives from
// the Delete button. 46 and 47 close the dialog before the owner's bindings run; 36 reaches the owner with the
// sender (name field, list or Delete button) as parameter. The filter keeps separators out of typed names, but the
// name is no checked path: owners keep it inside their folder. Owned by its parent; render thread.
class qzguiloaddialog : public qzguiwindow
{
public:
    // With acceptOnDoubleClick a double click on a row selects it and confirms the dialog.
    explicit qzguiloaddialog(bool acceptOnDoubleClick);
    ~qzguiloaddialog() override;

    std::string_view GetTypeName() const override { return "qzguiloaddialog"; }

    // OK disabled, no row selected, then the window opens, is laid out and the name field takes the focus. Without
    // a list (SetColumns not called) only the window opens.
    void Open() override;
    // The change handler: see the cases in the source.
    void OnChildEvent(qzguiobject* sender) override;

    void OnOK() override { Close(); }

    void OnCancel() override { Close(); }

    // Replaces the list (and its entries) by one with these plain headers. Widths beyond the given ones come from
    // the skin.
    virtual void SetColumns(std::span<const qzlocalizedtext* const> titles, std::span<const int> widths);
    // Every row and stored name goes.
    virtual void ClearEntries();
    // One entry: its name, which selecting its row copies into the name field, and its row's texts (missing ones
    // empty). Nothing without a list.
    virtual void AddEntry(const qzstring& name, std::span<const qzstring> texts);

    // A line in the button row, e.g. why the last operation failed; hidden again by the next change.
    void ShowStatus(const qzstring& text);

    // What the name field holds: the name the owner acts on.
    const qzstring& GetName() const;

    bool AcceptsOnDoubleClick() const { return m_AcceptOnDoubleClick; }

    qzguiokcancelframe* GetButtonRow() const { return m_Buttons; }

    qzguiframe* GetBody() const { return m_Body; }

    qzguieditbox* GetNameField() const { return m_NameField; }

    qzguitext* GetStatusText() const { return m_Status; }

    qzguitext* GetNameLabel() const { return m_NameLabel; }

    qzguidetailedlist* GetList() const { return m_List; }

    qzguibutton* GetDeleteButton() const { return m_Delete; }

    qzguibutton* GetOKButton() const;

    // Hidden at construction; owners that want typed names show it.
    qzguiframe* GetNameRow() const { return m_NameRow; }

    const qzlist<qzstring>& GetEntryNames() const { return m_Names; }

protected:
    // The load dialog's answer to a change; the save dialog of kind 0 uses it too.
    void OnLoadChange(qzguiobject* sender);
    // The stored name of the list's selected row; none when no row is selected or the row has no stored name.
    const qzstring* SelectedName() const;
    void UpdateStatus(qzguiobject* sender);
    // A one-line field of at most characterLimit characters with its label, right-aligned in a new row frame.
    static qzguieditbox* MakeField(qzguiframe& row, const qzstring& label, int64_t characterLimit);

private:
    qzguiokcancelframe* m_Buttons = nullptr; // the children, through the content frame
    qzguiframe* m_Body = nullptr;
    qzguieditbox* m_NameField = nullptr;
    bool m_AcceptOnDoubleClick = false;
    qzguitext* m_Status = nullptr;
    qzguitext* m_NameLabel = nullptr;
    qzguidetailedlist* m_List = nullptr; // none until SetColumns
    qzguibutton* m_Delete = nullptr;
    qzguiframe* m_NameRow = nullptr;
    qzlist<qzstring> m_Names; // one per row, in row order
};
