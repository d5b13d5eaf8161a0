/*
 * Builds the dialog's fixed parts once and keeps the name field, the buttons and the status line
 * in step with the selected row. Changes of the field, the list and the status line, and clicks on
 * Delete, all arrive as event 36 with their sender and run through OnChildEvent into OnLoadChange,
 * which branches on that sender. The list exists only after SetColumns, so the code that uses it
 * tests for null first. Rows and m_Names are parallel: a row's index is also the index of its
 * name, so both must be filled and cleared together.
 */
#include "gui/dialogs/qzguiloaddialog.h"

#include "core/strings/qzlocalizedtext.h"
#include "gui/base/qzgui_standardtexts.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"

namespace
{
constexpr qzvector4f kDialogTextColour{0.0f, 0.0f, 0.0f, 1.0f};
constexpr int32_t kDialogUnlimited = 10000000;
constexpr int64_t kNameLimit = 255;

qzguitext* DialogText(const qzstring& text)
{
    return new qzguitext(text, 0, 14, kDialogTextColour.x, kDialogTextColour.y, kDialogTextColour.z,
                         kDialogTextColour.w, 0.0f, 0);
}

} // namespace

qzguiloaddialog::qzguiloaddialog(bool acceptOnDoubleClick)
    : qzguiwindow(0)
    , m_AcceptOnDoubleClick(acceptOnDoubleClick)
{
    SetTitle(qzguitoolbox_TextLoad.GetText());
    AddCloseButton();
    SetNaturalSize(520, 360);
    SetSizing(3, 3);
    SetResizeBorder(qzguimargin(4));
    SetModal(true);

    m_Buttons = new qzguiokcancelframe;
    m_Buttons->GetOKButton()->SetText(qzguitoolbox_TextLoad.GetText());
    // The row's events go on under the same numbers, so owners bind 46 and 47 on the window and
    // need not know the row.
    qzguiobject_Connect(m_Buttons, 46, this, 46);
    qzguiobject_Connect(m_Buttons, 47, this, 47);
    AddChild(m_Buttons, 6, {}, 1);

    m_Status = DialogText(qzstring());
    m_Buttons->AddChild(m_Status, 4, {16, 16, 4, 4}, 1);
    m_Status->Close();

    m_Body = new qzguiframe;
    m_Body->SetSizing(2, 2);
    AddChild(m_Body, 2, {}, 1);

    m_NameRow = new qzguiframe;
    m_NameRow->SetSizing(1, 4);
    m_Body->AddChild(m_NameRow, 7, qzguimargin(8), 1);
    m_NameField = MakeField(*m_NameRow, qzguitoolbox_TextFilename.GetText(), kNameLimit);
    m_NameField->GetTextItem()->SetFilter(qzguitext::kFilterFileName);
    // MakeField adds the label after the field, which makes it the row's last child here. Anything
    // added to the row behind the label would make this cast pick the wrong item.
    m_NameLabel = dynamic_cast<qzguitext*>(m_NameRow->GetAllChildren().Back());
    qzguiobject_ConnectWith(m_NameField, 36, this, 36, m_NameField);
    m_NameRow->Close();

    m_Delete = new qzguibutton(qzguitoolbox_TextDelete.GetText());
    m_Buttons->AddChild(m_Delete, 4, {6, 6, 0, 0}, 1);
    // The click becomes a 36 with the button as sender. OnLoadChange has no case for it, so the
    // dialog itself only hides the status line and the deleting is left to the owner.
    qzguiobject_ConnectWith(m_Delete, 5, this, 36, m_Delete);
    m_Delete->Disable();
}

qzguiloaddialog::~qzguiloaddialog() = default;

qzguieditbox* qzguiloaddialog::MakeField(qzguiframe& row, const qzstring& label, int64_t characterLimit)
{
    auto* field = new qzguieditbox(0, true, 1, characterLimit);
    field->SetSizing(1, 4);
    field->SetMinSize(120, 0);
    field->SetMaxSize(360, 100000);
    field->SetSize(field->GetWidth(), field->GetHeight());
    // Placement 5 fills from the right edge leftwards, so the field is added first and the label
    // ends up on its left.
    row.AddChild(field, 5, {20, 0, 0, 0}, 1);
    row.AddChild(DialogText(label.ConcatChar(u' ')), 5, {}, 1);
    return field;
}

qzguibutton* qzguiloaddialog::GetOKButton() const
{
    return m_Buttons->GetOKButton();
}

const qzstring& qzguiloaddialog::GetName() const
{
    return m_NameField->GetText();
}

void qzguiloaddialog::SetColumns(std::span<const qzlocalizedtext* const> titles, std::span<const int> widths)
{
    if (m_List != nullptr)
    {
        // Must run while m_List still points to the old list, because the rows are cleared through
        // it. The pointer is then reset before the delete, and the list leaves its parent first so
        // that no child pointer to it remains there.
        ClearEntries();
        qzguidetailedlist* old = m_List;
        m_List = nullptr;
        if (auto* holder = dynamic_cast<qzguiframe*>(old->GetParent()))
        {
            holder->RemoveChild(old);
        }
        delete old;
    }
    m_List = new qzguidetailedlist(titles, widths);
    m_List->EnableScrollBarY();
    m_List->SetMinSize(0, 120);
    m_List->SetMaxSize(kDialogUnlimited, kDialogUnlimited);
    m_List->SetSize(m_List->GetWidth(), m_List->GetHeight());
    qzguiobject_ConnectWith(m_List, 36, this, 36, m_List);
    m_Body->AddChild(m_List, 7, qzguimargin(8), 1);
    m_List->GetHeaderRow()->SetHitMode(3);
}

void qzguiloaddialog::ClearEntries()
{
    if (m_List != nullptr)
    {
        m_List->GetTable()->Clear();
    }
    // Cleared along with the rows; a leftover name would shift the pairing of every row added
    // later.
    m_Names.Clear();
}

void qzguiloaddialog::AddEntry(const qzstring& name, std::span<const qzstring> texts)
{
    if (m_List == nullptr)
    {
        return;
    }
    // Pushed together with the row, and neither is added without a list, so the third entry after
    // a clear has index 2 in both.
    m_Names.PushBack(name);
    m_List->AddRow(texts, kDialogTextColour);
    if (m_AcceptOnDoubleClick)
    {
        if (qzguiselectorframe* row = m_List->GetLastRow())
        {
            // Selected through its group first, so that the owner finds the name in the field when 46 arrives.
            qzguiobject_Connect(row, 6, row, 50);
            qzguiobject_Connect(row, 6, this, 46);
        }
    }
}

void qzguiloaddialog::ShowStatus(const qzstring& text)
{
    m_Status->SetText(text);
    // Sent with the status text as sender, the one sender for which UpdateStatus shows the line
    // instead of hiding it.
    SendEvent(36, m_Status);
}

void qzguiloaddialog::Open()
{
    if (m_List == nullptr)
    {
        qzguiwindow::Open();
        return;
    }
    // The name field keeps its text from the last use, but OK stays disabled until a change
    // enables it. Should event 56 come back as a change of the list, OnLoadChange finds no
    // selected row and leaves the buttons alone.
    GetOKButton()->Disable();
    m_List->SendEvent(56, nullptr);
    qzguiwindow::Open();
    Relayout();
    m_NameField->SendEvent(57, nullptr);
}

const qzstring* qzguiloaddialog::SelectedName() const
{
    if (m_List == nullptr)
    {
        return nullptr;
    }
    const int index = m_List->GetSelectedIndex();
    // A negative index means no selection. With 3 stored names the indices 0 to 2 pass, while 3
    // gives null instead of reading past the end.
    if (index < 0 || static_cast<std::uint64_t>(index) >= m_Names.count)
    {
        return nullptr;
    }
    return &m_Names[static_cast<std::uint64_t>(index)];
}

void qzguiloaddialog::UpdateStatus(qzguiobject* sender)
{
    if (sender == m_Status)
    {
        m_Status->Open();
    }
    else
    {
        m_Status->Close();
    }
}

void qzguiloaddialog::OnLoadChange(qzguiobject* sender)
{
    if (sender == m_NameField)
    {
        qzguiobject_SetEnabled(GetOKButton(), !m_NameField->GetText().IsEmpty());
        // A typed name need not belong to an entry, so Delete is enabled only by selecting a row.
        m_Delete->Disable();
    }
    else if (sender == m_List && m_List != nullptr)
    {
        qzguiselectablegroup* group = m_List->GetTable()->GetGroup();
        qzguiselectorframe* row = group != nullptr ? group->GetAnchor() : nullptr;
        const qzstring* name = SelectedName();
        if (row != nullptr && row->FindTextItem() != nullptr && name != nullptr)
        {
            // The field's own change comes first; it would disable Delete again after this.
            const qzstring copy = *name;
            m_NameField->SetText(copy);
            GetOKButton()->Enable();
            m_Delete->Enable();
        }
    }
    // Runs for every sender, after the buttons are set, so a change of the field or list also
    // removes an old message.
    UpdateStatus(sender);
}

void qzguiloaddialog::OnChildEvent(qzguiobject* sender)
{
    OnLoadChange(sender);
}
