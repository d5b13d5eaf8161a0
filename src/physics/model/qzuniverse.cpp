/*
 * Gives a component its pool id for the length of its life and supplies defaults for the
 * operations a derived class leaves alone. Four of the defaults are not quite empty: they set a
 * flag in the object, which the sub-step sweeps test before calling again. An unused operation
 * thus costs one virtual call per object, not one per sub-step.
 */
#include "physics/model/qzuniverse.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzidpool.h"

#include <memory>
#include <mutex>

void qzuniverse::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Name", &qzuniverse::m_Name));
}

QZ_REGISTER_TYPE(qzuniverse);

qzidpool& qzuniverse::GetIDPool()
{
    // Static storage that is never destroyed: components held by other statics die after every
    // function-local static, and their destructors still release into the pool.
    alignas(qzidpool) static unsigned char storage[sizeof(qzidpool)];
    // Initialising a local static runs once even when first calls race, so one pool is built in
    // the storage.
    static qzidpool* pool = std::construct_at(reinterpret_cast<qzidpool*>(storage), kIDPoolCount, kIDPoolBase);
    return *pool;
}

qzuniverse::qzuniverse()
{
    qzidpool& pool = GetIDPool();
    std::lock_guard<std::mutex> lock(pool.GetMutex());
    m_ObjectID = pool.GetID();
}

qztype& qzuniverse::GetObjectType() const
{
    return GetType();
}

qzuniverse::~qzuniverse()
{
    GetIDPool().ReleaseID(m_ObjectID);
}

void qzuniverse::AccumulateSummary(qzmodel_summary&)
{
}

qzuniverse* qzuniverse::CreateDependent()
{
    return nullptr;
}

void qzuniverse::DescribeStates(int32_t* kinds)
{
    for (int32_t i = 0; i < m_ContinuousStateCount; ++i)
    {
        // Link 0 means no driver; with 3 states, kinds[0] to kinds[2] become 0.
        kinds[i] = 0;
    }
}

void qzuniverse::GetStates(double*)
{
}

void qzuniverse::SetStates(double, const double*)
{
    // The derivative and accepted-step sweeps both test this flag, so one call ends SetStates in
    // both.
    m_NoSetStates = true;
}

void qzuniverse::Compute(double)
{
    m_NoCompute = true;
}

void qzuniverse::GetDerivatives(double, const double*, double*)
{
    // dy stays unwritten, so a component with unlinked states must override this or the integrator
    // adds stale values.
    m_NoGetDerivatives = true;
}

void qzuniverse::SaveDiscreteState(uint8_t*)
{
}

void qzuniverse::RestoreDiscreteState(const uint8_t*)
{
}

void qzuniverse::StepAccepted(double*)
{
    m_NoStepAccepted = true;
}

void qzuniverse::ApplyScale(double, double)
{
}

void qzuniverse::Initialise()
{
}

void qzuniverse::Refresh()
{
}

void qzuniverse::EndStep()
{
}

void qzuniverse::PropertiesChanged()
{
}

void qzuniverse::Place(const qzvector3d&, const qzmatrix3d&)
{
}

void qzuniverse::AfterReset()
{
}

void qzuniverse::SetVelocity(const qzvector3d&, const qzvector3d&)
{
}

void qzuniverse::BeforeReset()
{
}

void qzuniverse::WriteMessages(qzmessagepump&)
{
}

void qzuniverse::RegisterMessages(qzmodel&)
{
}

void qzuniverse::ClearContacts()
{
}

bool qzuniverse::GetContactRecord(qzcontactsolver**)
{
    // The caller's pointer is left untouched, so it means nothing after false.
    return false;
}

void qzuniverse::AfterLoading()
{
}

void qzuniverse::CollideStatic(double)
{
}

void qzuniverse::ShiftBodyOrigin(const qzvector3d&, rigidbody*)
{
}
