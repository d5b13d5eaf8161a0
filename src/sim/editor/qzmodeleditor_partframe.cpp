/*
 * Builds the property panel for one component of a model from the component's reflected members.
 * Binding a part deletes the old frames, then each member of a supported type gets a frame holding
 * its address inside the component. Reading and writing then pass over the frame list, and the
 * revert button simply reads again. Because the frames point straight into the component, the
 * panel has to be rebound before that component goes away.
 */
#include "sim/editor/qzmodeleditor_partframe.h"

#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "gui/base/qzguiobject.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibutton.h"
#include "physics/model/qzmodel_membervalues.h"
#include "physics/model/qzuniverse.h"
#include "sim/editor/qzmodeleditor_propertyframe.h"
#include "sim/editor/qzmodeleditor_texts.h"
#include "sim/editor/qzmodeleditor_translations.h"

#include <vector>

namespace
{
// These masks split a member's flag word. For example, 0x425 gives edit level 5 (low four bits),
// unit group 2 (0x42 & 0x3F) and the non-negative bit.
constexpr uint32_t kPartEditLevelMask = 0xF;
constexpr uint32_t kPartUnitShift = 4;
constexpr uint32_t kPartUnitMask = 0x3F;
constexpr uint32_t kPartNonNegative = 0x400;
constexpr uint32_t kPartNoPlainValue = 0x7FFF0000; // bits 16 to 30: references, inputs, outputs, lists ...

qzguiframe* PartHeader(const qzstring& name, const qzstring& typeText)
{
    auto* header = new qzguiframe;
    header->AddChild(new qzguitext(name, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 4, qzguimargin(0), 1);
    const qzstring type = qzstring(" (").Concat(typeText).Concat(qzstring(")"));
    header->AddChild(new qzguitext(type, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0), 4, qzguimargin(0), 1);
    header->SetSizing(4, 4);
    return header;
}

// Case-sensitive prefix test. The length check comes first so that the loop cannot run past the
// end of a short name: "Bod" fails against "Body" without a character being compared.
bool PartNameBeginsWith(const qzstring_view& name, const char* word, uint32_t length)
{
    if (name.length < length)
    {
        return false;
    }
    for (uint32_t i = 0; i < length; ++i)
    {
        if (name.text[i] != word[i])
        {
            return false;
        }
    }
    return true;
}
} // namespace

qzmodeleditor_partframe::qzmodeleditor_partframe(const qzstring& name, const qzstring& typeText)
    : qzguiframebox(PartHeader(name, typeText))
    , m_Name(name)
{
    SetSizing(1, 4);
    SetSize(0, 0);
    m_RevertButton = new qzguibutton(qzmodeleditor_RevertText.GetText());
    AddChild(m_RevertButton, 14, qzguimargin(4), 1);
    // The button is passed along as the sender, which OnChange compares with m_RevertButton.
    qzguiobject_ConnectWith(m_RevertButton, 5, this, 36, static_cast<qzguiobject*>(m_RevertButton));
    SetFocusMode(3);
}

// Changes from property frames arrive here too but have no effect in this base version; derived
// editors override it to react to them.
void qzmodeleditor_partframe::OnChange(qzguiobject* sender)
{
    if (sender != nullptr && sender == m_RevertButton)
    {
        ReadValues();
    }
}

// Returns a new frame, or null for a member that has no name, no address or no supported type.
// Callers must treat null as a member to skip.
qzmodeleditor_propertyframe* qzmodeleditor_partframe::CreatePropertyFrame(const qzmemberbase& member,
                                                                          qzuniverse& component)
{
    const qzstring_view& name = member.GetName();
    if (name.length == 0)
    {
        return nullptr;
    }
    void* address = member.GetAddress(&component);
    if (address == nullptr)
    {
        return nullptr;
    }
    const qzstring label = qzmodeleditor_Translate(qzmodeleditor_Translations.properties,
                                                   qzstring::ConstructFromChars(name.length, name.text));
    const uint32_t flags = member.GetFlags();
    if ((flags & kPartNoPlainValue) != 0)
    {
        // Only a reference to a component can be pointed elsewhere: an input record or a geometry name with the
        // reference bit is no component pointer, and writing one there would break it.
        const qztype* target = member.GetReferenceTarget();
        if ((flags & qzmemberbase::kFlagComponentReference) == 0 || !member.IsLink() || target == nullptr ||
            !target->IsDerivedFrom(qzuniverse::GetType()))
        {
            return nullptr;
        }
        // The name prefix picks the kind of part offered, so "BodyA" takes a rigid body. A
        // component reference with any other prefix gets no frame.
        if (PartNameBeginsWith(name, "Body", 4))
        {
            return new qzmodeleditor_propertyframe_pointer(label, address, qzstring("rigidbody"), target);
        }
        if (PartNameBeginsWith(name, "Servo", 5))
        {
            return new qzmodeleditor_propertyframe_pointer(label, address, qzstring("servo"), target);
        }
        return nullptr;
    }
    // The address is untyped, so the exact type name is what makes each cast below valid. A new
    // type needs its own branch with the matching pointer type.
    const qzstring_u8 typeName = member.GetTypeName();
    if (typeName == qzstring_u8("bool"))
    {
        return new qzmodeleditor_propertyframe_bool(label, static_cast<uint8_t*>(address));
    }
    if (typeName == qzstring_u8("int32") || typeName == qzstring_u8("uint32"))
    {
        return new qzmodeleditor_propertyframe_int(label, address, typeName == qzstring_u8("uint32"));
    }
    if (typeName == qzstring_u8("float64"))
    {
        return new qzmodeleditor_propertyframe_double(label, static_cast<double*>(address),
                                                      (flags & kPartNonNegative) != 0);
    }
    if (typeName == qzstring_u8("vector3_float64"))
    {
        return new qzmodeleditor_propertyframe_vectord(label, static_cast<double*>(address), 3);
    }
    // The matrix is edited as nine doubles in a row, starting at the member's address.
    if (typeName == qzstring_u8("matrix3_float64"))
    {
        return new qzmodeleditor_propertyframe_vectord(label, static_cast<double*>(address), 9);
    }
    return nullptr;
}

void qzmodeleditor_partframe::SetPart(qzuniverse* component, qzguiselectorframe* treeEntry)
{
    BindPart(component, treeEntry);
    if (component != nullptr)
    {
        AddMemberFrames(*component);
    }
}

// Accepts null, which leaves the panel unbound and without property frames.
void qzmodeleditor_partframe::BindPart(qzuniverse* component, qzguiselectorframe* treeEntry)
{
    m_Component = component;
    m_TreeEntry = treeEntry;
    for (qzmodeleditor_propertyframe* frame : m_PropertyFrames)
    {
        delete static_cast<qzguiobject*>(frame);
    }
    // The list still holds the deleted pointers until this point, so nothing may walk it earlier.
    m_PropertyFrames.Clear();
}

// Appends to the existing frames, so a second call without BindPart in between would show each
// member twice.
void qzmodeleditor_partframe::AddMemberFrames(qzuniverse& source)
{
    // As the registry finds properties: each name once, a class's own member hiding a base's of the same name.
    std::vector<const qzmemberbase*> members;
    qzmodel_membervalues::CollectMembers(source.GetObjectType(), members);
    for (const qzmemberbase* member : members)
    {
        if (qzmodeleditor_propertyframe* frame = CreatePropertyFrame(*member, source))
        {
            const uint32_t flags = member->GetFlags();
            AddPropertyFrame(frame, static_cast<int32_t>((flags >> kPartUnitShift) & kPartUnitMask),
                             static_cast<int32_t>(flags & kPartEditLevelMask));
        }
    }
}

void qzmodeleditor_partframe::AddPropertyFrame(qzmodeleditor_propertyframe* frame, int32_t unitGroup, int32_t editLevel)
{
    if (frame == nullptr)
    {
        return;
    }
    // Unit and edit level are set before UpdateDisplay, which applies the current unit system and
    // level threshold to the frame.
    frame->SetUnit(unitGroup);
    frame->SetEditLevel(editLevel);
    // Laid out first: an item without parent can be neither opened nor kept closed.
    AddChild(frame, 12, qzguimargin(4), 1);
    frame->UpdateDisplay(qzmodeleditor_GetUnitSystem(), qzmodeleditor_GetEditLevelThreshold());
    m_PropertyFrames.PushBack(frame);
    qzguiobject_ConnectWith(frame, 36, this, 36, static_cast<qzguiobject*>(frame));
}

// Overwrites what the frames show with the component's values, so edits not yet written are lost.
void qzmodeleditor_partframe::ReadValues()
{
    for (qzmodeleditor_propertyframe* frame : m_PropertyFrames)
    {
        frame->ReadValue();
    }
}

// Copies the frames' values into the component. The base OnChange does not call this, so the owner
// of the panel or a derived editor decides when to write.
void qzmodeleditor_partframe::WriteValues()
{
    for (qzmodeleditor_propertyframe* frame : m_PropertyFrames)
    {
        frame->WriteValue();
    }
}
