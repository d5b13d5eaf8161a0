/*
 * Moves, resets and drives a whole model from outside: it places components, sets velocities,
 * passes queued messages to visual nodes and sounds, and reads, writes or links single properties
 * by path. Whole-model calls go through ForEachComponent, which takes in the merged bodies as well
 * as the component list. QueueMessage stores messages and DeliverMessages hands them out later,
 * learning the receivers of an id the first time it sees it. GetVector3 and SetValue share
 * UseCarrier, which binds a temporary freeconnect to the property for one access.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "physics/model/freeconnect.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_crosslink.h"
#include "physics/model/qzsound.h"
#include "physics/model/qzuniverse.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/visual/qzgraphics.h"

#include <cstring>
#include <string>

namespace
{
// Every component of the model, the component list first, then the merged bodies.
template <typename Visit> void ForEachComponent(qzmodel& model, Visit visit)
{
    for (qzlist<qzuniverse*>* list : {&model.GetComponents(), &model.GetMergedBodies()})
    {
        for (qzuniverse* component : *list)
        {
            if (component != nullptr)
            {
                visit(*component);
            }
        }
    }
}

template <typename T> bool Contains(const qzlist<T*>& list, const T* object)
{
    for (const T* entry : list)
    {
        if (entry == object)
        {
            return true;
        }
    }
    return false;
}

// A property that another model's component may be stored in: one pointer slot to a component. Anything else
// (a number, an array of references) would be overwritten by a pointer.
bool IsComponentSlot(const qzmemberbase& member)
{
    return (member.GetFlags() & qzmemberbase::kFlagComponentReference) != 0 && !member.IsArray() && !member.IsList();
}

// The carrier lives for one call: built, bound through the target member's ConnectInput, used, destroyed.
template <typename Use> void UseCarrier(const qzmodel& model, const qzstring& path, const char* carrierMember, Use use)
{
    qzuniverse* target = nullptr;
    const qzmemberbase* member = nullptr;
    // Only a result of 2 is acted on, here and in LinkObjectProperty. With any other, use is not
    // run, so SetValue does nothing and GetVector3 returns its starting value.
    if (model.FindComponentProperty(path, target, member) != 2)
    {
        return;
    }
    freeconnect* carrier = qzmemory_Create<freeconnect>();
    if (carrier == nullptr)
    {
        return;
    }
    const qzmemberbase* link = carrier->GetObjectType().FindProperty(qzstring_u8::ConstructFromCString(carrierMember));
    if (link != nullptr)
    {
        // The target member checks that the link carries its value type and binds nothing otherwise.
        member->ConnectInput(target, *link, carrier);
        use(*carrier);
    }
    qzmemory_Destroy(carrier);
}
} // namespace

bool qzmodel::QueueMessage(int32_t id, uint32_t size, const void* payload)
{
    // No payload is fine for an empty message, but a size without data is refused before anything
    // is queued.
    if (payload == nullptr && size != 0)
    {
        return false;
    }
    // The payload goes to the end of one shared buffer and the message keeps its offset, not a
    // pointer, as Reserve may move the bytes.
    const uint64_t offset = m_MessageBytes.GetCount();
    if (offset + size > m_MessageBytes.capacity)
    {
        // Growing by half plus 64 keeps repeated queueing cheap: capacity 0 becomes 64, then 160.
        // A payload too large for that step gets exactly the room it needs.
        const uint64_t grown = m_MessageBytes.capacity * 3 / 2 + 64;
        m_MessageBytes.Reserve(offset + size > grown ? offset + size : grown);
    }
    m_MessageBytes.Resize(offset + size);
    if (size != 0)
    {
        std::memcpy(m_MessageBytes.data + offset, payload, size);
    }
    const uint32_t key = static_cast<uint32_t>(id);
    m_QueuedMessages.PushBack(qzmodel_queuedmessage{key, size, static_cast<uint32_t>(offset)});
    const auto entry = m_MessageReceivers.find(key);
    // True only if an earlier delivery found receivers for the id. For an id not yet delivered the
    // answer is false, though the message is queued.
    return entry != m_MessageReceivers.end() && (!entry->second.nodes.IsEmpty() || !entry->second.sounds.IsEmpty());
}

void qzmodel::DeliverMessages()
{
    for (const qzmodel_queuedmessage& queued : m_QueuedMessages)
    {
        // For an empty message this may still be a non-null address, so receivers must go by the
        // size.
        const uint8_t* payload = m_MessageBytes.data != nullptr ? m_MessageBytes.data + queued.offset : nullptr;
        const qzgraphics_message message{queued.id, payload, queued.size};
        auto found = m_MessageReceivers.find(queued.id);
        if (found != m_MessageReceivers.end())
        {
            for (qzgraphics* node : found->second.nodes)
            {
                node->HandleMessage(message);
            }
            for (qzsound* sound : found->second.sounds)
            {
                sound->HandleMessage(queued.id, payload, queued.size);
            }
            continue;
        }
        // First sight of the id: whoever takes it now is its receiver for good; nobody gets an empty entry, so
        // the id is never offered around again.
        qzmodel_messageentry& entry = m_MessageReceivers[queued.id];
        entry.id = queued.id;
        for (qzgraphics* node : m_VisualNodes)
        {
            // HandleMessage stands before Contains, so a node is offered the message even if it is
            // already listed, and its answer decides whether it is listed for later ones.
            if (node != nullptr && node->HandleMessage(message) && !Contains(entry.nodes, node))
            {
                entry.nodes.PushBack(node);
            }
        }
        for (qzsound* sound : m_Sounds)
        {
            if (sound != nullptr && sound->HandleMessage(queued.id, payload, queued.size) &&
                !Contains(entry.sounds, sound))
            {
                entry.sounds.PushBack(sound);
            }
        }
    }
    m_QueuedMessages.Clear();
    m_MessageBytes.Clear();
}

void qzmodel::Transform(const qzvector3d& translation, const qzmatrix3d& rotation)
{
    ForEachComponent(*this, [&](qzuniverse& component) { component.Place(translation, rotation); });
}

void qzmodel::Reset(const qzvector3d& position, const qzmatrix3d& rotation)
{
    // Velocities and internal states go back to time 0 before Place moves and turns them.
    if (m_InitialState != nullptr)
    {
        m_InitialState->Restore(m_Components);
    }
    if (m_InitialMergedState != nullptr)
    {
        m_InitialMergedState->Restore(m_MergedBodies);
    }
    // Each step runs over all components before the next begins, so BeforeReset sees none of them
    // placed yet and AfterReset sees all of them placed.
    ForEachComponent(*this, [](qzuniverse& component) { component.BeforeReset(); });
    Transform(position, rotation);
    ForEachComponent(*this, [](qzuniverse& component) { component.AfterReset(); });
}

void qzmodel::SetVelocity(const qzvector3d& linear, const qzvector3d& angular)
{
    ForEachComponent(*this, [&](qzuniverse& component) { component.SetVelocity(linear, angular); });
}

bool qzmodel::LinkObjectProperty(const qzstring& path, qzmodel& target, const qzstring& name)
{
    qzuniverse* holder = nullptr;
    const qzmemberbase* member = nullptr;
    if (FindComponentProperty(path, holder, member) != 2 || !IsComponentSlot(*member))
    {
        return false;
    }
    void** slot = static_cast<void**>(member->GetAddress(holder));
    if (slot == nullptr)
    {
        return false;
    }
    // A reference of a class (a hook, a body) takes only components of that class; another one would be used
    // as what it is not.
    const qztype* wanted = member->GetReferenceTarget();
    const qzuniverse* refused = nullptr;
    // The merged bodies are tried only if the component list gave no fit. Within a list the search
    // goes on after a hit, so with two fitting components of the same name the later one stays in
    // the slot and a crosslink is appended for both.
    for (qzlist<qzuniverse*>* list : {&target.m_Components, &target.m_MergedBodies})
    {
        bool any = false;
        for (qzuniverse* component : *list)
        {
            if (component != nullptr && component->GetName() == name)
            {
                if (wanted != nullptr && !component->GetObjectType().IsDerivedFrom(*wanted))
                {
                    refused = component;
                    continue;
                }
                *slot = component;
                qzmodel_crosslink::Append(this, &target, holder, member);
                any = true;
            }
        }
        if (any)
        {
            return true;
        }
    }
    // refused is set only where wanted is not null, so wanted can be read here. The refusal is
    // logged only when no component fitted at all.
    if (refused != nullptr)
    {
        qzstring_u8 pathText = qzstring_u8::ConstructFromString(path);
        qzstring_u8 nameText = qzstring_u8::ConstructFromString(name);
        const qzstring_view& foundName = refused->GetObjectType().GetName();
        // A view carries a length and need not end with a zero, so the name is copied into a
        // string for the log.
        const std::string found(foundName.text, foundName.length);
        const std::string wantedName(wanted->GetName().text, wanted->GetName().length);
        qzsysdebug::Debug(true, "qzmodelmanager", "(cannot link '%s' to '%s': a %s is not a %s)\n",
                          pathText.GetTerminatedData(), nameText.GetTerminatedData(), found.c_str(),
                          wantedName.c_str());
    }
    return false;
}

qzvector3d qzmodel::GetVector3(const qzstring& path) const
{
    qzvector3d value;
    UseCarrier(*this, path, "GetVector3", [&](const freeconnect& carrier) { value = carrier.ReadVector3(); });
    return value;
}

void qzmodel::SetValue(const qzstring& path, double value) const
{
    UseCarrier(*this, path, "SetValue", [&](const freeconnect& carrier) { carrier.PushValue(value); });
}
