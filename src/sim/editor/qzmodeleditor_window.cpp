/*
 * Runs the window in which an aircraft's components are edited and keeps the table that maps a
 * component type to its part frame. qzmodeleditor_CreateWindow makes the window hidden;
 * qzmodeleditor_OpenForModel later sets the current model, has the tree and part frames rebuilt
 * and opens it. Child widgets report through event 36 to OnChange, which tells them apart by
 * pointer or type name. The model is reached through the shared pointer qzmodeleditor_Model. Part
 * frames keep their values until Test writes them into the model, while Cancel drops the edit.
 */
#include "sim/editor/qzmodeleditor_window.h"

#include "core/strings/qzstring_path.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguitree.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_save.h"
#include "sim/editor/qzmodeleditor_texts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t kEditorMaxSize = 10000000;
constexpr int32_t kEditorWidth = 1020; // px, wanted
constexpr int32_t kEditorHeight = 720;
constexpr int32_t kEditorMinWidth = 640;
constexpr int32_t kEditorMinHeight = 400;

qzguitext* EditorWindowText(const qzstring& text)
{
    return new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

// The button's event 5 reaches the window as event 36 with the button itself as sender, so
// OnChange can recognise it by comparing pointers.
qzguibutton* EditorButton(const qzstring& text, qzguiobject* window)
{
    auto* button = new qzguibutton(text);
    qzguiobject_ConnectWith(button, 5, window, 36, static_cast<qzguiobject*>(button));
    return button;
}

// The vector is constructed on the first call, so a registration made during static initialisation
// elsewhere still finds it ready.
std::vector<std::pair<std::string, qzmodeleditor_partframefactory>>& PartFrameRegistry()
{
    static std::vector<std::pair<std::string, qzmodeleditor_partframefactory>> registry;
    return registry;
}

qzmodel* s_EditedModel = nullptr; // what qzmodeleditor_Model points at once the program opened the editor
} // namespace

// Because an existing entry is erased before the new one is added, a name occurs at most once.
// Names are copied and compared by length, so the view needs neither a terminator nor a long life.
void qzmodeleditor_RegisterPartFrame(const qzstring_view& typeName, qzmodeleditor_partframefactory factory)
{
    auto& registry = PartFrameRegistry();
    const std::string name(typeName.text, typeName.length);
    for (auto it = registry.begin(); it != registry.end(); ++it)
    {
        if (it->first == name)
        {
            registry.erase(it);
            // The erase has invalidated the iterator, so the loop has to end here.
            break;
        }
    }
    if (factory != nullptr)
    {
        registry.emplace_back(name, factory);
    }
}

// Falls back to the plain part frame both when no factory is registered for the type and when the
// registered one returns null.
qzmodeleditor_partframe* qzmodeleditor_CreatePartFrame(const qzstring_view& typeName, const qzstring& name,
                                                       const qzstring& typeText)
{
    const std::string wanted(typeName.text, typeName.length);
    for (const auto& [registered, factory] : PartFrameRegistry())
    {
        if (registered == wanted)
        {
            if (qzmodeleditor_partframe* frame = factory(name, typeText))
            {
                return frame;
            }
        }
    }
    return new qzmodeleditor_partframe(name, typeText);
}

qzmodeleditor_window::qzmodeleditor_window()
    : qzguiwindow(0)
{
    SetResizeBorder(qzguimargin(4));
    SetSizing(3, 3);
    SetSize(kEditorWidth, kEditorHeight);
    SetMinSize(kEditorMinWidth, kEditorMinHeight);
    SetMaxSize(kEditorMaxSize, kEditorMaxSize);
    AddCloseButton();
    AddMaximizeButton();
    // The flight waits while the aircraft is edited: a click beside the window must not start mouse steering.
    SetModal(true);

    m_Buttons = new qzguiokcancelframe;
    AddChild(m_Buttons, 6, qzguimargin(0), 1);
    m_TestButton = m_Buttons->GetOKButton();
    m_TestButton->SetText(qzmodeleditor_TestText.GetText());
    qzguiobject_ConnectWith(m_TestButton, 5, this, 36, static_cast<qzguiobject*>(m_TestButton));
    // Only the row's 47 is forwarded. The window raises 46 itself in OnChange, after the frames
    // are written and the edit has ended, so listeners see the finished model.
    qzguiobject_Connect(m_Buttons, 47, this, 47);

    m_PartContainer = new qzguidownframe;
    m_PartContainer->SetSizing(2, 2);
    AddChild(m_PartContainer, 5, qzguimargin(4), 1);

    auto* left = new qzguiframe;
    left->SetSize(260, 0);
    left->SetSizing(0, 2);
    AddChild(left, 4, qzguimargin(0), 1);

    m_TreePanel = new qzguiwhitebox;
    m_TreePanel->SetSizing(2, 2);
    left->AddChild(m_TreePanel, 12, qzguimargin(4), 1);
    m_TreePanel->EnableScrollBarY();
    m_Tree = new qzguitree(true);
    m_TreePanel->AddChild(m_Tree, 12, qzguimargin(4), 1);
    m_TreePanel->SetSizing(1, 1);

    m_SaveButton = EditorButton(qzmodeleditor_SaveText.GetText(), this);
    m_SaveAsButton = EditorButton(qzmodeleditor_SaveAsText.GetText(), this);
    m_RevertAllButton = EditorButton(qzmodeleditor_RevertAllText.GetText(), this);
    m_Buttons->AddChild(m_SaveButton, 5, qzguimargin(8, 108, 0, 0), 1);
    m_Buttons->AddChild(m_SaveAsButton, 5, qzguimargin(8, 16, 0, 0), 1);
    m_Buttons->AddChild(m_RevertAllButton, 4, qzguimargin(8, 8, 0, 0), 1);

    // Every level keeps its entry, so that the entry's index is the level; Developer is not offered.
    m_EditLevelList = new qzguilistbox;
    m_EditLevelList->SetSize(120, 0);
    for (int32_t level = 0; level < qzmodeleditor_kEditLevelCount; ++level)
    {
        m_EditLevelList->AddItem(qzmodeleditor_EditLevelTexts[level].GetText());
        // The item just added is the last member of the group. Closing it below hides it but
        // leaves the indices of the later levels unchanged.
        qzguiselectorframe* entry = m_EditLevelList->GetList()->GetGroup()->GetMembers().Back();
        if (level == static_cast<int32_t>(qzmodeleditor_level::Developer) ||
            qzmodeleditor_EditLevelTexts[level].GetText().GetLength() == 0)
        {
            entry->Close();
        }
    }
    auto* levelFrame = new qzguidownframe;
    levelFrame->SetSizing(1, 4);
    left->AddChild(levelFrame, 6, qzguimargin(4), 1);
    auto* table = new qzguitable(2, 2, 3, 0, 1);
    levelFrame->AddChild(table, 1, qzguimargin(0), 1);
    table->AddChild(EditorWindowText(qzmodeleditor_EditLevelLabel.GetText()), 4, qzguimargin(4), 1);
    table->AddChild(m_EditLevelList, 5, qzguimargin(4), 1);
    qzguiobject_ConnectWith(m_EditLevelList, 36, this, 36, static_cast<qzguiobject*>(m_EditLevelList));
}

qzmodeleditor_window::~qzmodeleditor_window()
{
    // Only the window that is still the current one clears the shared pointers; destroying an
    // older window leaves those of its successor alone.
    if (qzmodeleditor_Window == this)
    {
        qzmodeleditor_Window = nullptr;
        // The save windows and the settings were made for this window; the GUI that owns them goes with it, and a
        // later editor must not reach them.
        qzmodeleditor_SaveDialog = nullptr;
        qzmodeleditor_ReplaceQuestion = nullptr;
        qzmodeleditor_Settings = nullptr;
    }
}

qzguiselectablegroup* qzmodeleditor_window::GetTreeGroup() const
{
    return m_Tree->GetGroup();
}

// The first matching flag in table order wins, so a class with several flags gets one category:
// 0x21 gives 0, 0x6 gives 2 because 0x2 is tested before 0x4, and 0x8 matches nothing and gives 4.
int32_t qzmodeleditor_window::CategoryOf(uint32_t typeCategory)
{
    static constexpr uint32_t kFlags[kCategoryCount - 1] = {0x20, 0x1, 0x2, 0x4};
    for (int32_t i = 0; i < kCategoryCount - 1; ++i)
    {
        if ((typeCategory & kFlags[i]) != 0)
        {
            return i;
        }
    }
    return kCategoryCount - 1;
}

void qzmodeleditor_window::Open()
{
    qzguiselectablegroup* levels = m_EditLevelList->GetList()->GetGroup();
    const int32_t level = qzmodeleditor_EditLevel;
    // The sign is tested before the cast, since a negative level would turn into a huge unsigned
    // index.
    if (level >= 0 && static_cast<uint64_t>(level) < levels->GetMembers().GetCount() &&
        levels->GetAnchorIndex() != level)
    {
        // Selecting the entry can come back as a change of the list. The flag makes OnChange
        // ignore it, so the level is not applied from here and again a few lines below.
        m_SettingLevel = true;
        qzguiselectorframe* entry = levels->GetMembers()[static_cast<uint64_t>(level)];
        levels->Select(entry);
        m_EditLevelList->SetText(entry->FindTextItem() != nullptr ? entry->FindTextItem()->GetText() : qzstring());
        m_SettingLevel = false;
    }
    // Needed even when the list already shows the right level, because the part frames may have
    // been rebuilt since the last opening.
    ApplyEditLevel();
    SetTitle(qzmodeleditor_EditText.GetText().Concat(qzstring(" ")).Concat(m_Name));
    if (!IsMaximized())
    {
        FitToScreen();
    }
    qzguiwindow::Open();
    // OnChange shows the parts of the first category and records it in m_Selected. The tree keeps
    // a selection of its own, so its first member is selected separately unless it is already the
    // anchor.
    if (m_Selected == nullptr && m_CategoryNodes[0] != nullptr)
    {
        OnChange(m_CategoryNodes[0]);
        qzguiselectablegroup* group = GetTreeGroup();
        if (group != nullptr && group->GetAnchorIndex() != 0 && group->GetMembers().GetCount() > 0)
        {
            group->Select(group->GetMembers()[0]);
        }
    }
}

// Twice the strip height is taken off because the window is centred. On a screen 1280 by 720 with
// a strip of 20, the limits are min(1020, 1280) = 1020 and min(720, 720 - 40) = 680. A root that
// is no frame leaves the size as it is.
void qzmodeleditor_window::FitToScreen()
{
    const auto* root = dynamic_cast<const qzguiframe*>(qzgui_Root);
    if (root == nullptr)
    {
        return;
    }
    // 720 pixels are the whole height of the smallest screen: below the menu bar's strip the button row would hang
    // off it. Centred, the editor keeps the strip free above it, as the pickers do; a screen with room keeps the
    // size the pilot gave it.
    const int32_t width = std::min(kEditorWidth, root->GetWidth());
    const int32_t height = std::min(kEditorHeight, root->GetHeight() - 2 * qzgui_MenuStripHeight());
    // The minimum is lowered to the available space before the size is cut down, so the two do not
    // contradict each other. The size is only reduced here; a window already smaller is not
    // enlarged.
    SetMinSize(std::min(kEditorMinWidth, width), std::min(kEditorMinHeight, height));
    if (GetWidth() > width || GetHeight() > height)
    {
        SetSize(std::min(GetWidth(), width), std::min(GetHeight(), height));
    }
}

void qzmodeleditor_window::ApplyEditLevel()
{
    const int32_t threshold = qzmodeleditor_GetEditLevelThreshold();
    for (qzmodeleditor_partframe* part : m_PartFrames)
    {
        const int units = qzmodeleditor_GetUnitSystem();
        int32_t shown = 0;
        for (qzmodeleditor_propertyframe* property : part->GetPropertyFrames())
        {
            // UpdateDisplay runs for each property because it also shows or hides that property's
            // row; the sum merely tells whether anything is left to see. With 3 of 12 rows shown
            // the part counts as visible, with none it needs its own editor.
            shown += property->UpdateDisplay(units, threshold) ? 1 : 0;
        }
        // A curve editor has its curve to show even when the level hides every value (the mixer's one value is
        // for developers only).
        const bool visible = (shown > 0 || part->HasOwnEditor()) &&
                             (part->GetComponent() == nullptr || !part->GetComponent()->IsAutoCreated());
        // A part can be without a tree entry; its frame is still opened or closed.
        qzguiselectorframe* entry = part->GetTreeEntry();
        if (visible)
        {
            if (entry != nullptr)
            {
                entry->Open();
            }
            part->Open();
        }
        else
        {
            if (entry != nullptr)
            {
                entry->Close();
            }
            part->Close();
        }
    }
    // The loop above opened all visible parts, whatever the tree has selected. Sending the
    // selection through OnChange again narrows them to the chosen category, group or part.
    if (m_Selected != nullptr)
    {
        OnChange(m_Selected);
    }
}

// Works in two ways: with a node it opens the parts whose entries lie inside it, otherwise the one
// part whose entry is given. If within is not a node and entry is null, nothing is opened.
void qzmodeleditor_window::ShowParts(qzguiobject* within, const qzguiobject* entry)
{
    auto* node = dynamic_cast<qzguinode*>(within);
    for (qzmodeleditor_partframe* part : m_PartFrames)
    {
        part->Close();
    }
    for (qzmodeleditor_partframe* part : m_PartFrames)
    {
        qzguiselectorframe* partEntry = part->GetTreeEntry();
        if (partEntry == nullptr)
        {
            continue;
        }
        // Testing IsShown keeps parts that ApplyEditLevel has hidden from coming back when their
        // category is chosen.
        const bool chosen = node != nullptr ? partEntry->IsShown() && node->Contains(partEntry) != 0
                                            : static_cast<const qzguiobject*>(partEntry) == entry;
        if (chosen)
        {
            part->Open();
        }
    }
    m_PartContainer->ResetScrollBars();
}

// Senders are tested in a fixed order: level list, buttons and save windows first, each ending the
// call, then tree entries and part frames. The tree branches depend on the type name, so the
// widgets with a special meaning must be caught before them.
void qzmodeleditor_window::OnChange(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    if (sender == m_EditLevelList)
    {
        const int32_t index = m_EditLevelList->GetList()->GetGroup()->GetAnchorIndex();
        // The list may report a change that leaves nothing chosen: the level stays.
        if (m_SettingLevel || index < 0 || index >= qzmodeleditor_kEditLevelCount)
        {
            return;
        }
        qzmodeleditor_EditLevel = index;
        ApplyEditLevel();
        return;
    }
    // Both the outer and the inner pointer may be null. Test then still closes the window and
    // raises 46, and Revert All still rereads the frames.
    qzmodel* model = qzmodeleditor_Model != nullptr ? *qzmodeleditor_Model : nullptr;
    if (sender == m_TestButton)
    {
        // All frames write their values, also those hidden at present, and they do so before
        // EndEdit closes the edit.
        for (qzmodeleditor_partframe* part : m_PartFrames)
        {
            part->WriteValues();
        }
        if (model != nullptr)
        {
            model->EndEdit();
        }
        Close();
        SendEvent(46, nullptr);
        return;
    }
    // The save windows report here too; a true result means the sender was one of theirs and has
    // been dealt with.
    if (qzmodeleditor_OnSaveDialogChange(sender))
    {
        return;
    }
    if (sender == m_SaveButton)
    {
        qzmodeleditor_SaveCurrentConfiguration();
        return;
    }
    if (sender == m_SaveAsButton)
    {
        qzmodeleditor_OpenSaveDialog(qzmodeleditor_Model);
        return;
    }
    if (sender == m_RevertAllButton)
    {
        // Back to the aircraft as it was loaded, also after an earlier Test wrote into it; Cancel still returns to
        // the values this editing began with.
        if (model != nullptr)
        {
            model->RevertEditToLoaded();
        }
        // The frames hold their own copies of the values, so they are reread after the model has
        // been reverted; the other order would show the old values.
        for (qzmodeleditor_partframe* part : m_PartFrames)
        {
            part->ReadValues();
        }
        return;
    }
    const std::string_view type = sender->GetTypeName();
    if (type == "qzguinode")
    {
        ShowParts(sender, nullptr);
        // A node stands for a whole set of parts, so there is no single current one. m_Selected is
        // remembered for ApplyEditLevel, which shows the same choice again.
        m_CurrentPart = nullptr;
        m_Selected = sender;
    }
    else if (type == "qzguiselectorframe")
    {
        ShowParts(nullptr, sender);
        m_CurrentPart = nullptr;
        for (qzmodeleditor_partframe* part : m_PartFrames)
        {
            if (static_cast<qzguiobject*>(part->GetTreeEntry()) == sender)
            {
                m_CurrentPart = part;
            }
        }
        m_Selected = sender;
    }
    // A change reported by a part frame itself makes that part current without altering the tree's
    // choice or which frames are open.
    for (qzmodeleditor_partframe* part : m_PartFrames)
    {
        if (static_cast<qzguiobject*>(part) == sender)
        {
            m_CurrentPart = part;
        }
    }
}

void qzmodeleditor_window::OnCancel()
{
    Close();
    if (qzmodel* model = qzmodeleditor_Model != nullptr ? *qzmodeleditor_Model : nullptr)
    {
        model->CancelEdit();
    }
}

qzguiwindow* qzmodeleditor_CreateWindow(module_config* settings)
{
    // The order matters: the editor's start-up comes first, then the window is made and published
    // in qzmodeleditor_Window, and the save windows are created for it last.
    qzmodeleditor_CreateWindows(settings, qzstring_path());
    auto* window = new qzmodeleditor_window;
    qzmodeleditor_Window = window;
    qzmodeleditor_CreateSaveWindows(window);
    // On the screen, hidden, until the menu opens it.
    if (auto* root = static_cast<qzguiframe*>(qzgui_Root))
    {
        root->AddFreeChild(window, 1, qzguimargin(0));
        window->Close();
    }
    return window;
}

// Does nothing without a window or a model. The name and the tree must be set before Open, which
// builds the title from m_Name and applies the edit level to the part frames. The model is held by
// plain pointer and must outlive the editing.
void qzmodeleditor_OpenForModel(qzmodel* model)
{
    if (qzmodeleditor_Window == nullptr || model == nullptr)
    {
        return;
    }
    s_EditedModel = model;
    qzmodeleditor_Model = &s_EditedModel;
    qzmodeleditor_Window->SetDisplayName(model->GetInformation().m_DisplayName);
    qzmodeleditor::BuildPartTree(*qzmodeleditor_Window);
    qzmodeleditor_Window->Open();
}
