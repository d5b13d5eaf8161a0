/*
 * Watches up to eight collision spheres and turns a first contact into one burst report. The
 * evaluation step latches state and position; the message output sends both and sets the state
 * back to intact, so m_BurstState is what hands the burst from one to the other. Saving, restoring
 * and placing act on that same state. RegisterMessages has to run before the first output, since
 * the three message numbers start at 0.
 */
#include "physics/collision/popdetector.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionsphere.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <cstring>

void popdetector::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &popdetector::m_Body));
    type.AddMember(qzmember_Declare("AccelerationThreshold", &popdetector::m_AccelerationThreshold));
    type.AddMember(
        qzmember_Declare("CollisionSpheres", &popdetector::m_CollisionSpheres, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_Declare("IntersectionThreshold", &popdetector::m_IntersectionThreshold));
}

QZ_REGISTER_TYPE(popdetector);

popdetector::popdetector()
{
    // Must equal the number of bytes that SaveDiscreteState and RestoreDiscreteState copy, here
    // the 4 of an int32_t.
    SetDiscreteStateSize(int32_t(sizeof(m_BurstState)));
}

void popdetector::SetSphere(int32_t index, collisionsphere* sphere)
{
    if (index >= 0 && index < kSphereCount)
    {
        m_CollisionSpheres[index] = sphere;
    }
}

collisionsphere* popdetector::GetSphere(int32_t index) const
{
    return index >= 0 && index < kSphereCount ? m_CollisionSpheres[index] : nullptr;
}

void popdetector::Initialise()
{
    m_BurstState = BurstState::Intact;
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, "popdetector",
                          "WARNING: pop detector '%s' has no Body; a burst reports the touching sphere's body\n",
                          GetName());
    }
}

void popdetector::GetDerivatives(double, const double*, double*)
{
    // A burst waiting to be sent keeps the position of its first contact; further evaluations
    // change nothing until the state is intact again.
    if (m_BurstState != BurstState::Intact)
    {
        return;
    }
    for (collisionsphere* sphere : m_CollisionSpheres)
    {
        if (sphere == nullptr || !sphere->GetContactFlag())
        {
            continue;
        }
        const rigidbody* body = m_Body != nullptr ? m_Body : sphere->GetBody();
        m_BurstPosition = body != nullptr ? body->GetPosition() : qzvector3d{};
        m_BurstState = BurstState::Burst;
        return;
    }
}

void popdetector::SaveDiscreteState(uint8_t* bytes)
{
    std::memcpy(bytes, &m_BurstState, sizeof(m_BurstState));
}

void popdetector::RestoreDiscreteState(const uint8_t* bytes)
{
    // Read as a plain integer so that the value is checked before it becomes a BurstState: 1 gives
    // Burst, while 0, 2 or -1 give Intact.
    int32_t saved = 0;
    std::memcpy(&saved, bytes, sizeof(saved));
    // A damaged snapshot counts as intact: a balloon that bursts again costs nothing, one that never could would.
    m_BurstState = saved == 1 ? BurstState::Burst : BurstState::Intact;
}

void popdetector::Place(const qzvector3d&, const qzmatrix3d&)
{
    // A burst latched but not yet sent is dropped here, so it produces no messages.
    m_BurstState = BurstState::Intact;
}

void popdetector::RegisterMessages(qzmodel& model)
{
    m_BurstMessageID =
        static_cast<int32_t>(qzmessagepump::MakeID(static_cast<uint32_t>(model.GetModelID()), kBurstMessageKind));
    m_BrokenMessageID = model.GetMessageID(qzmessage_names_Compose(GetName(), ".Broken"));
    m_PositionMessageID = model.GetMessageID(qzmessage_names_Compose(GetName(), ".R"));
}

void popdetector::WriteMessages(qzmessagepump& pump)
{
    if (m_BurstState != BurstState::Burst)
    {
        return;
    }
    // With the state reset, the next output stays silent unless another burst has been latched by
    // then.
    m_BurstState = BurstState::Intact;
    pump.SendEvent(static_cast<uint32_t>(m_BurstMessageID));
    pump.SendVector3(static_cast<uint32_t>(m_PositionMessageID), m_BurstPosition);
    const int32_t broken = 1;
    if (pump.BeginMessage(static_cast<uint32_t>(m_BrokenMessageID), false, false, qzmessagepump::ValueType::Int32,
                          sizeof(broken)))
    {
        pump.Append(&broken, sizeof(broken));
    }
}
