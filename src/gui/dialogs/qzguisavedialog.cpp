/*
 * Extends the load dialog into a save dialog by adding labelled edit rows to its body according to
 * the kind and by taking over its change handling. The constructor fixes the kind and creates the
 * fields; OnChildEvent later compares the sender with them to decide which buttons and texts
 * follow.
 */
#include "gui/dialogs/qzguisavedialog.h"

#include "core/strings/qzlocalizedtext.h"
#include "gui/base/qzgui_standardtexts.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"

namespace
{
constexpr int64_t kDescriptionLimit = 512;
constexpr int64_t kConfigurationLimit = 128;
} // namespace

qzguisavedialog::qzguisavedialog(int kind, bool acceptOnDoubleClick)
    : qzguiloaddialog(acceptOnDoubleClick)
    , m_Kind(kind)
{
    SetTitle(qzguitoolbox_TextSaveAs.GetText());
    GetOKButton()->SetText(qzguitoolbox_TextSave.GetText());
    if (kind != 0 && kind != 1)
    {
        // Both field pointers stay null and no 36 is connected for these kinds.
        return;
    }
    // Rows flow up from the bottom of the body: the description lowest, the configuration name above it.
    const auto addRow = [this](const qzstring& label, int64_t limit)
    {
        auto* row = new qzguiframe;
        row->SetSizing(1, 4);
        GetBody()->AddChild(row, 6, {8, 8, 8, 0}, 1);
        return MakeField(*row, label, limit);
    };
    m_DescriptionField = addRow(qzguitoolbox_TextDescription.GetText(), kDescriptionLimit);
    qzguieditbox* last = m_DescriptionField;
    if (kind == 0)
    {
        m_ConfigurationField = addRow(qzguitoolbox_ConfigText2.GetText(), kConfigurationLimit);
        last = m_ConfigurationField;
    }
    // Only the field added last gets this connection: the configuration name for kind 0, the
    // description for kind 1.
    qzguiobject_ConnectWith(last, 36, this, 36, last);
}

qzguisavedialog::~qzguisavedialog() = default;

void qzguisavedialog::OnChildEvent(qzguiobject* sender)
{
    if (m_Kind == 0)
    {
        // The base handling runs first, so a changed configuration name ends with OK enabled
        // whatever that handling decided.
        OnLoadChange(sender);
        if (sender == m_ConfigurationField)
        {
            GetOKButton()->Enable();
        }
        return;
    }
    if (m_Kind != 1)
    {
        return;
    }
    if (sender == m_DescriptionField)
    {
        GetOKButton()->Enable();
        if (GetList() != nullptr)
        {
            // Drops the selected row; Delete then has no row to act on and is switched off below.
            GetList()->SendEvent(56, nullptr);
        }
        GetDeleteButton()->Disable();
    }
    else if (sender == GetList() && GetList() != nullptr)
    {
        if (const qzstring* name = SelectedName())
        {
            // The copy stays valid whatever SetText sets off in the list that name points into.
            const qzstring copy = *name;
            GetNameField()->SetText(copy);
        }
        GetDeleteButton()->Enable();
    }
}
