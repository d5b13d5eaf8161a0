#include "physics/qzmodel.h"

#include "core/qzmemory.h"
#include "core/qztype.h"
#include "physics/aircraft.h"
#include "physics/qzgraphics.h"
#include "physics/qzmodel_crosslink.h"
#include "physics/qzmodel_utilities.h"
#include "physics/qzsound.h"
#include "physics/qzuniverse.h"
#include "physics/qzuniverse_state.h"

#include <cassert>

namespace
{
// The reader creates objects under the root it was given, and every class below a root has that root as its
// first and only base, so the object's address is that of its base part.
template <typename Root> Root* AsRoot(const qztyped_pointer& object)
{
    assert(object.object == nullptr || (object.type != nullptr && object.type->IsDerivedFrom(Root::GetType())));
    return static_cast<Root*>(object.object);
}

template <typename T> void DeleteAll(qzlist<T*>& objects)
{
    for (T* object : objects)
    {
        qzmemory_Destroy(object);
    }
    objects.Clear();
}
} // namespace

qzmodel::qzmodel()
    : m_AirData(qzmemory_Create<aircraft>())
{
}

qzmodel::~qzmodel()
{
    // The order of clearing a model: links into other models first, while the components they name still live.
    qzmodel_RemoveLinks(this);
    m_SceneObjectIDs.Clear();

    qzmodel_DeleteObjects(m_Components);
    qzmodel_DeleteObjects(m_MergedBodies);
    DeleteAll(m_VisualNodes);
    DeleteAll(m_Sounds);

    // TODO: release the glider sounds (the second first) through the sound system once it exists; nothing sets
    // them before the model loader does, so they are null here.
    assert(m_GliderSounds[0] == nullptr && m_GliderSounds[1] == nullptr);

    qzmemory_Destroy(m_AirData);
    m_AirData = nullptr;

    m_Directory = qzstring();
    m_Name = qzstring();
    qzmodel_link::FreeList(m_ComponentLinks);
    qzmodel_link::FreeList(m_GraphicsLinks);
    qzmodel_link::FreeList(m_SoundLinks);
    qzmodel_link::FreeList(m_ControlsLinks);
    m_MessageNames.FreeAll();
    m_SceneObjectIDs.FreeAll();
    qzxglscene::Destroy(m_Geometry);

    qzuniverse_state::Delete(m_EditState);
    qzuniverse_state::Delete(m_EditMergedState);
    qzuniverse_state::Delete(m_InitialMergedState);
    qzuniverse_state::Delete(m_InitialState);
    m_EditState = m_EditMergedState = m_InitialMergedState = m_InitialState = nullptr;

    m_Components.FreeAll();
    m_MergedBodies.FreeAll();
    m_VisualNodes.FreeAll();
    m_Sounds.FreeAll();
    m_QueuedMessages.FreeAll();
    m_MessageBytes.FreeAll();
    m_MessageReceivers.clear();
}

const qztype* qzmodel::GetComponentRoot() const
{
    return &qzuniverse::GetType();
}

const qztype* qzmodel::GetGraphicsRoot() const
{
    return &qzgraphics::GetType();
}

const qztype* qzmodel::GetSoundRoot() const
{
    return &qzsound::GetType();
}

void qzmodel::SetCurrentComponent(const qztyped_pointer& object)
{
    m_CurrentComponent = AsRoot<qzuniverse>(object);
}

void qzmodel::SetCurrentGraphics(const qztyped_pointer& object)
{
    m_CurrentGraphics = AsRoot<qzgraphics>(object);
}

void qzmodel::SetCurrentSound(const qztyped_pointer& object)
{
    m_CurrentSound = AsRoot<qzsound>(object);
}

void qzmodel::AppendComponent(const qztyped_pointer& object)
{
    if (qzuniverse* component = AsRoot<qzuniverse>(object); component != nullptr)
    {
        m_Components.PushBack(component);
    }
}

void qzmodel::AppendGraphics(const qztyped_pointer& object)
{
    if (qzgraphics* node = AsRoot<qzgraphics>(object); node != nullptr)
    {
        m_VisualNodes.PushBack(node);
    }
}

void qzmodel::AppendSound(const qztyped_pointer& object)
{
    if (qzsound* sound = AsRoot<qzsound>(object); sound != nullptr)
    {
        m_Sounds.PushBack(sound);
    }
}

// TODO: the four sinks set or defer each property once the property setters exist; until then no definition is
// read into a model, so no text reaches them.
void qzmodel::SetComponentProperty(void*, const qztype&, const qzstring&, const qzstring&)
{
}

void qzmodel::SetGraphicsProperty(void*, const qztype&, const qzstring&, const qzstring&)
{
}

void qzmodel::SetControlsProperty(void*, const qztype&, const qzstring&, const qzstring&)
{
}

void qzmodel::SetSoundProperty(const qzstring&, const qzstring&)
{
}
