#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/widgets/qzguiframebox.h"
#include "sim/editor/qzmodeleditor.h"

#include <cstdint>
#include <string_view>

class qzguibutton;
class qzguiselectorframe;
class qzmemberbase;
class qzmodeleditor_propertyframe;
class qzuniverse;

// The editor of one component: a group box headed by the part's display name and " (" + type + ")", one property
// frame per editable member and a "Revert Part" button. Values reach the component only through WriteValues.
// The curve and airfoil editors derive from it. Made by the part tree for each opening of the editor and owned by
// the window's part container; render thread only.
class qzmodeleditor_partframe : public qzguiframebox, public qzmodeleditor
{
public:
    qzmodeleditor_partframe(const qzstring& name, const qzstring& typeText);

    // Also for the derived editors: the window tells part frames apart by it.
    std::string_view GetTypeName() const override { return "qzmodeleditor_partframe"; }

    // The toolkit's change event 36 from a child.
    void OnChildEvent(qzguiobject* sender) override { OnChange(sender); }

    // The revert button re-reads every value; other senders are ignored.
    virtual void OnChange(qzguiobject* sender);
    // Records the component and its tree entry (either may be null) and makes the property frames of its members.
    virtual void SetPart(qzuniverse* component, qzguiselectorframe* treeEntry);
    virtual void ReadValues();
    virtual void WriteValues();

    // Whether the frame has an editor of its own beside the property frames (a curve), shown at every edit level.
    virtual bool HasOwnEditor() const { return false; }

    // Unit and edit level, shown for the current settings and edit level, laid out and listed; its change
    // reaches this frame as 36 with the property frame.
    void AddPropertyFrame(qzmodeleditor_propertyframe* frame, int32_t unitGroup, int32_t editLevel);

    // The frame a member of the component gets, or null: members without name or address, references other than
    // "Body…" and "Servo…" component references, inputs, outputs, lists, texts and other types get none.
    static qzmodeleditor_propertyframe* CreatePropertyFrame(const qzmemberbase& member, qzuniverse& component);

    const qzstring& GetDisplayName() const { return m_Name; }

    qzguiselectorframe* GetTreeEntry() const { return m_TreeEntry; }

    qzguibutton* GetRevertButton() const { return m_RevertButton; }

    const qzlist<qzmodeleditor_propertyframe*>& GetPropertyFrames() const { return m_PropertyFrames; }

    qzuniverse* GetComponent() const { return m_Component; }

    // The parts attached to this part's component; the part tree fills it.
    qzlist<qzmodeleditor_partframe*>& GetChildren() { return m_Children; }

    const qzlist<qzmodeleditor_partframe*>& GetChildren() const { return m_Children; }

protected:
    // SetPart in two steps, for editors whose frames edit an object of their own: records the component and its
    // tree entry and deletes the old property frames; then one frame per editable member of source.
    void BindPart(qzuniverse* component, qzguiselectorframe* treeEntry);
    void AddMemberFrames(qzuniverse& source);

private:
    qzstring m_Name;
    qzguiselectorframe* m_TreeEntry = nullptr;             // not owned: the tree's
    qzguibutton* m_RevertButton = nullptr;                 // child
    qzlist<qzmodeleditor_propertyframe*> m_PropertyFrames; // children, in member order
    qzuniverse* m_Component = nullptr;                     // not owned: the model's
    qzlist<qzmodeleditor_partframe*> m_Children;           // not owned: the part container's
};
