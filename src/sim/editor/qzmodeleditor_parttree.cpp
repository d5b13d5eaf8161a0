/*
 * Rebuilds the editor window's part list from the loaded model. The components are collected
 * first, then the old tree and part frames are dropped and the category nodes are made. Each
 * component then gets a part frame in the part container and a selector entry for the tree.
 * Attachment can be tested only when all part frames exist, and entries can be placed only when
 * the child lists are filled, so the loops must keep their order. The window's m_PartFrames ends
 * up in order of placement, not in model order.
 */
#include "core/memory/qzlist.h"
#include "core/types/qzmemberbase.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguinode.h"
#include "gui/base/qzguiobject.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguitree.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzuniverse.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_partframe.h"
#include "sim/editor/qzmodeleditor_texts.h"
#include "sim/editor/qzmodeleditor_translations.h"
#include "sim/editor/qzmodeleditor_window.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace
{
// Both bits must be set in a member's flags: a component reference without the editor-parent bit
// does not attach its part in the tree.
constexpr uint32_t kTreeAttachment = qzmemberbase::kFlagComponentReference | qzmemberbase::kFlagEditorParent;

qzguitext* TreeText(const qzstring& text)
{
    return new qzguitext(text, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

qzguiselectorframe* TreeEntry(const qzstring& text)
{
    auto* entry = new qzguiselectorframe(0);
    entry->AddChild(TreeText(text), 4, qzguimargin(0), 1);
    return entry;
}

// Whether one of the component's attachment references (own members, then the bases') holds the other. The
// reference is compared, never followed.
bool IsAttachedTo(const qztype& type, qzuniverse& component, const qzuniverse* other)
{
    for (const qzmemberbase* member : type.GetMembers())
    {
        if (member == nullptr || (member->GetFlags() & kTreeAttachment) != kTreeAttachment || !member->IsLink() ||
            member->GetReferenceTarget() == nullptr)
        {
            continue;
        }
        void* slot = member->GetAddress(&component);
        void* held = nullptr;
        if (slot != nullptr)
        {
            // Copies the raw pointer out of the slot, so the reference's declared class does not
            // matter; only the address is compared.
            std::memcpy(&held, slot, sizeof held);
        }
        if (held != nullptr && held == static_cast<const void*>(other))
        {
            return true;
        }
    }
    // Base types are searched with the same component, since the members they describe lie in that
    // object too.
    for (const qztype* base : type.GetBases())
    {
        if (base != nullptr && IsAttachedTo(*base, component, other))
        {
            return true;
        }
    }
    return false;
}

qzstring TreeTypeName(const qztype& type)
{
    return qzstring::ConstructFromChars(type.GetName().length, type.GetName().text);
}
} // namespace

void qzmodeleditor::BuildPartTree(qzmodeleditor_window& window)
{
    // Either the outer pointer or the model it leads to may be null; the component list then stays
    // empty and the tree shows just the title and the categories.
    qzmodel* model = qzmodeleditor_Model != nullptr ? *qzmodeleditor_Model : nullptr;
    qzlist<qzuniverse*> components;
    if (model != nullptr)
    {
        // Components come before merged bodies, which fixes the order of the parts and the
        // numbering of the unnamed ones.
        for (const qzlist<qzuniverse*>* list : {&model->GetComponents(), &model->GetMergedBodies()})
        {
            for (qzuniverse* component : *list)
            {
                if (component != nullptr)
                {
                    components.PushBack(component);
                }
            }
        }
    }

    qzguitree* tree = window.m_Tree;
    // Layout stays held until ReleaseLayout at the end, so an early return added in between would
    // have to release it as well.
    tree->HoldLayout();
    tree->Clear();
    window.m_Selected = nullptr;
    window.m_CurrentPart = nullptr;
    window.m_PartContainer->DeleteAllChildren();
    window.m_PartContainer->EnableScrollBarY();
    window.m_PartContainer->SetFocusMode(3);
    window.m_PartFrames.Clear();

    tree->AddChild(TreeText(window.m_Name), 12, qzguimargin(0), 1);
    qzguiselectablegroup* group = tree->GetGroup();
    for (int32_t category = 0; category < qzmodeleditor_window::kCategoryCount; ++category)
    {
        // AddNode leaves the new node open, so whatever is still open is closed first; otherwise a
        // category would land inside the one before it.
        while (tree->GetOpenNode() != nullptr)
        {
            tree->CloseNode();
        }
        qzguiselectorframe* entry = TreeEntry(qzmodeleditor_CategoryTexts[category].GetText());
        tree->AddNode(entry);
        qzguinode* node = tree->GetOpenNode();
        window.m_CategoryNodes[category] = node;
        group->AddMember(entry);
        // The last argument is what the window receives as sender: the node for a heading, but the
        // entry or the part frame itself for a part.
        qzguiobject_ConnectWith(entry, 59, &window, 36, static_cast<qzguiobject*>(node));
    }
    while (tree->GetOpenNode() != nullptr)
    {
        tree->CloseNode();
    }

    qzlist<qzmodeleditor_partframe*> parts;
    int32_t unnamed = 0;
    for (qzuniverse* component : components)
    {
        qzstring name = qzmodeleditor_TranslateObjectName(component->GetName());
        if (name.GetLength() == 0)
        {
            // Only nameless components use up a number: the first two become "unnamed object #0"
            // and "unnamed object #1", however many named ones lie between them.
            name = qzstring("unnamed object #").Concat(qzstring::ConstructFromChars(~0ull, std::to_string(unnamed).c_str()));
            ++unnamed;
        }
        const qztype& type = component->GetObjectType();
        const qzstring typeText = qzmodeleditor_Translate(qzmodeleditor_Translations.types, TreeTypeName(type));
        qzmodeleditor_partframe* part = qzmodeleditor_CreatePartFrame(type.GetName(), name, typeText);
        qzguiselectorframe* entry = TreeEntry(name);
        window.m_PartContainer->AddChild(part, 12, qzguimargin(8, 8, 4, 8), 1);
        // The entry has no parent yet; the placing loop below relies on that to recognise parts
        // not yet placed.
        part->SetPart(component, entry);
        qzguiobject_ConnectWith(part, 59, &window, 36, static_cast<qzguiobject*>(part));
        parts.PushBack(part);
    }

    for (qzmodeleditor_partframe* part : parts)
    {
        for (qzmodeleditor_partframe* child : parts)
        {
            // The part holding the reference becomes the child of the part it refers to. A
            // component that refers to itself is left out, so no part is its own child.
            if (child != part && IsAttachedTo(child->GetComponent()->GetObjectType(), *child->GetComponent(),
                                              part->GetComponent()))
            {
                part->GetChildren().PushBack(child);
            }
        }
    }

    // A part placed again (a child listed before its parent) moves, in the tree and in the part list.
    const auto place = [&window, group](qzmodeleditor_partframe* part, qzguinode* node)
    {
        qzguiselectorframe* entry = part->GetTreeEntry();
        node->AddItem(entry, 4, qzguimargin(0));
        // Joining the group and connecting happen on the first placement only, so a part that is
        // moved later does not report each click twice.
        if (entry->GetGroup() != group)
        {
            group->AddMember(entry);
            qzguiobject_ConnectWith(entry, 59, &window, 36, static_cast<qzguiobject*>(entry));
        }
        for (uint64_t i = 0; i < window.m_PartFrames.GetCount(); ++i)
        {
            if (window.m_PartFrames[i] == part)
            {
                window.m_PartFrames.RemoveAt(i);
                break;
            }
        }
        window.m_PartFrames.PushBack(part);
    };
    for (qzmodeleditor_partframe* part : parts)
    {
        // Already placed as the child of an earlier part, so it gets no heading of its own.
        if (part->GetTreeEntry()->GetParent() != nullptr)
        {
            continue;
        }
        const int32_t category = qzmodeleditor_window::CategoryOf(part->GetComponent()->GetObjectType().GetCategory());
        qzguinode* categoryNode = window.m_CategoryNodes[category];
        if (part->GetChildren().GetCount() == 0)
        {
            place(part, categoryNode);
            continue;
        }
        // A part with children appears twice: as the heading of a group, which reports the node,
        // and as an ordinary entry inside it, which reports itself.
        qzguiselectorframe* groupEntry = TreeEntry(part->GetDisplayName());
        categoryNode->AddNode(groupEntry);
        qzguinode* groupNode = categoryNode->GetOpenSubNode();
        group->AddMember(groupEntry);
        qzguiobject_ConnectWith(groupEntry, 59, &window, 36, static_cast<qzguiobject*>(groupNode));
        place(part, categoryNode);
        // Children follow their parent into its category, whatever category their own type has.
        for (qzmodeleditor_partframe* child : part->GetChildren())
        {
            place(child, categoryNode);
        }
        categoryNode->CloseNode();
    }
    tree->ReleaseLayout();
}
