#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "gui/base/qzguiwindow.h"
#include "sim/editor/qzmodeleditor.h"

#include <cstdint>
#include <string_view>

class module_config;
class qzguibutton;
class qzguidownframe;
class qzguilistbox;
class qzguinode;
class qzguiokcancelframe;
class qzguiselectablegroup;
class qzguitree;
class qzguiwhitebox;
class qzmodeleditor_partframe;

// The model editor: the aircraft's components as a tree of five categories on the left (attached parts grouped
// under the part they are mounted on), the part frames of the chosen category, group or part on the right, the
// edit-level list, and Test, Revert All Parts, Save, Save As and Cancel. Test writes every frame into the model,
// ends the edit and raises 46; Cancel and the close button drop the edit (47). Made once at start-up, hidden,
// and rebuilt for each opening (qzmodeleditor::BuildPartTree). Owned by the GUI root; render thread only.
class qzmodeleditor_window : public qzguiwindow, public qzmodeleditor
{
public:
    static constexpr int32_t kCategoryCount = 5;

    qzmodeleditor_window();
    ~qzmodeleditor_window() override;

    std::string_view GetTypeName() const override { return "qzmodeleditor_window"; }

    // The current edit level applied, the title "Edit" + " " + the name, shown, and "General Parameters" chosen
    // when nothing in the tree is.
    void Open() override;

    // The toolkit's change event 36 from a child.
    void OnChildEvent(qzguiobject* sender) override { OnChange(sender); }

    // The buttons, the edit-level list and the tree's entries (a category or group node, a part entry).
    virtual void OnChange(qzguiobject* sender);
    // Closes the window and drops the edit of the current model (qzmodel::CancelEdit).
    void OnCancel() override;
    // Every property frame shown or hidden for the edit level and unit setting; parts with nothing shown, and
    // components the loader made itself, hide with their tree entries; then the tree's choice shown again.
    void ApplyEditLevel();

    // The category of a component class: 0 "General Parameters" (0x20), 1 "AirFrame" (0x1), 2 "Electronics"
    // (0x2), 3 "Joints" (0x4), 4 "Other Objects".
    static int32_t CategoryOf(uint32_t typeCategory);

    const qzstring& GetDisplayName() const { return m_Name; }

    void SetDisplayName(const qzstring& name) { m_Name = name; }

    qzguitree* GetTree() const { return m_Tree; }

    qzguiselectablegroup* GetTreeGroup() const;

    qzguidownframe* GetPartContainer() const { return m_PartContainer; }

    const qzlist<qzmodeleditor_partframe*>& GetPartFrames() const { return m_PartFrames; }

    qzmodeleditor_partframe* GetCurrentPart() const { return m_CurrentPart; }

    qzguinode* GetCategoryNode(int32_t index) const { return m_CategoryNodes[index]; }

    qzguiobject* GetSelectedTreeObject() const { return m_Selected; }

    qzguibutton* GetTestButton() const { return m_TestButton; }

    qzguibutton* GetRevertAllButton() const { return m_RevertAllButton; }

    qzguibutton* GetSaveButton() const { return m_SaveButton; }

    qzguibutton* GetSaveAsButton() const { return m_SaveAsButton; }

    qzguiokcancelframe* GetButtonRow() const { return m_Buttons; }

    qzguilistbox* GetEditLevelList() const { return m_EditLevelList; }

private:
    friend class qzmodeleditor; // BuildPartTree fills the tree and the part list

    // No larger than the screen leaves below the menu bar's strip (and as much above the window, centred).
    void FitToScreen();
    // Closes every part frame, then opens those chosen; the part container scrolls to its new content.
    void ShowParts(qzguiobject* within, const qzguiobject* entry);

    qzstring m_Name;
    qzguitree* m_Tree = nullptr;                   // in the white panel
    qzguiwhitebox* m_TreePanel = nullptr;          // in the left column
    qzguidownframe* m_PartContainer = nullptr;     // holds the part frames
    qzlist<qzmodeleditor_partframe*> m_PartFrames; // in tree order; the container's children
    qzmodeleditor_partframe* m_CurrentPart = nullptr;
    qzguinode* m_CategoryNodes[kCategoryCount] = {};
    qzguiobject* m_Selected = nullptr; // a category or group node, or a part's entry
    qzguibutton* m_RevertAllButton = nullptr;
    qzguibutton* m_SaveAsButton = nullptr;
    qzguibutton* m_SaveButton = nullptr;
    qzguibutton* m_TestButton = nullptr; // the OK button of the row, relabelled
    qzguiokcancelframe* m_Buttons = nullptr;
    qzguilistbox* m_EditLevelList = nullptr;
    bool m_SettingLevel = false; // the window itself selects the list's entry
};

// The part frame a component type gets: the curve and airfoil editors register theirs by the untranslated type
// name; every other type gets the plain part frame.
using qzmodeleditor_partframefactory = qzmodeleditor_partframe* (*)(const qzstring& name, const qzstring& typeText);

// A later registration of the same name replaces the earlier one; null takes it out.
void qzmodeleditor_RegisterPartFrame(const qzstring_view& typeName, qzmodeleditor_partframefactory factory);
qzmodeleditor_partframe* qzmodeleditor_CreatePartFrame(const qzstring_view& typeName, const qzstring& name,
                                                       const qzstring& typeText);

// The program's hooks: the window made (step of the GUI build; hidden) with the editor's start-up, and the
// editor opened for a model whose edit has begun (the model becomes the current one, its display name the
// window's name, its tree rebuilt).
qzguiwindow* qzmodeleditor_CreateWindow(module_config* settings);
void qzmodeleditor_OpenForModel(qzmodel* model);
