/*
 * Samples the wind at the rotor in each evaluation and adds a single net axis torque, drive less
 * drag, after the gyroscopic torque of the base.
 */
#include "physics/bodies/windmill.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"

void windmill::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Area", &windmill::m_Area));
    type.AddMember(qzmember_Declare("DriveFactor", &windmill::m_DriveFactor));
    type.AddMember(qzmember_Declare("DragFactor", &windmill::m_DragFactor));
}

QZ_REGISTER_TYPE(windmill);

void windmill::Compute(double t)
{
    if (IsInert())
    {
        return;
    }
    AddGyroscopicTorque();
    qzvector3d wind = {0.0, 0.0, 0.0};
    if (qzwindinterface* field = qzwindinterface::GetCurrent())
    {
        field->GetWind(wind, t, GetRotorPosition(), kWindFlags, GetObjectID(), kWindTimeTolerance);
    }
    const double along = qzbodymath_Dot(GetWorldAxis(), wind);
    // With Area 2, both factors 1, 5 m/s along the axis and 3 rad/s of spin this adds 10 − 6 = 4.
    AddAxisTorque(m_Area * m_DriveFactor * along - m_Area * m_DragFactor * GetSpin());
}
