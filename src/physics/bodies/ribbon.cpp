/*
 * Simulates a flexible strip as two rows of point masses joined by damped springs, pushed by wind
 * and able to pull on a rigid body. Initialise sizes the lists, derives the coefficients and lays
 * the strip out. During a step SetStates loads the points, Compute turns positions and velocities
 * into forces, and GetDerivatives divides those forces by the point mass, so it relies on a
 * Compute for the same state. With a body, Compute overwrites element 0 from the body's pose and
 * hands that element's forces back to it.
 */
#include "physics/bodies/ribbon.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <cmath>

namespace
{
constexpr int32_t kRibbonKindPosition = 3;
constexpr int32_t kRibbonKindVelocity = 4;
constexpr double kRibbonPressure = 0.66;  // per (Width × t)
constexpr double kEdgeFriction = 0.0066;  // per t
constexpr double kCrossFriction = 0.0132; // per Width
constexpr double kOwnShare = 0.75;        // of a point's own velocity in the air it meets, the rest its partner's
} // namespace

// Declares the inputs; count, spacing, spring constants and attachments are left out because
// Initialise derives them from these.
void ribbon::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumElements", &ribbon::m_NumElements));
    type.AddMember(qzmember_Declare("TotalLength", &ribbon::m_TotalLength));
    type.AddMember(qzmember_Declare("Width", &ribbon::m_Width));
    type.AddMember(qzmember_Declare("TotalMass", &ribbon::m_TotalMass));
    type.AddMember(qzmember_Declare("SpecificElongation", &ribbon::m_SpecificElongation));
    type.AddMember(qzmember_DeclareReference("Body", &ribbon::m_Body));
    type.AddMember(qzmember_Declare("FixedPoint", &ribbon::m_FixedPoint));
    type.AddMember(qzmember_Declare("FixedDirection", &ribbon::m_FixedDirection));
    type.AddMember(qzmember_Declare("InitialDirection", &ribbon::m_InitialDirection));
    type.AddMember(qzmember_Declare("RibbonSuspensionMode", &ribbon::m_RibbonSuspensionMode));
}

QZ_REGISTER_TYPE(ribbon);

// The kind sits in the upper 16 bits. The 6 in a position's lower bits equals the distance to its
// velocity: state 12j + k pairs with 12j + 6 + k, so this must change together with the layout in
// GetStates.
void ribbon::DescribeStates(int32_t* kinds)
{
    for (int32_t j = 0; j < m_Count; ++j)
    {
        int32_t* element = kinds + 12 * j;
        for (int k = 0; k < 6; ++k)
        {
            element[k] = kRibbonKindPosition << 16 | 6;
            element[6 + k] = kRibbonKindVelocity << 16;
        }
    }
}

// States are grouped by element (A position, B position, A velocity, B velocity), while
// m_Positions is grouped by edge. With N = 10, element 2 starts at y[24] and its B position comes
// from m_Positions[12]. SetStates and GetDerivatives use the same offsets.
void ribbon::GetStates(double* y)
{
    for (int32_t j = 0; j < m_Count; ++j)
    {
        double* element = y + 12 * j;
        qzbodymath_Store(m_Positions[j], element);
        qzbodymath_Store(m_Positions[m_Count + j], element + 3);
        qzbodymath_Store(m_VelocitiesA[j], element + 6);
        qzbodymath_Store(m_VelocitiesB[j], element + 9);
    }
}

void ribbon::SetStates(double, const double* y)
{
    for (int32_t j = 0; j < m_Count; ++j)
    {
        const double* element = y + 12 * j;
        m_Positions[j] = qzbodymath_Load(element);
        m_Positions[m_Count + j] = qzbodymath_Load(element + 3);
        m_VelocitiesA[j] = qzbodymath_Load(element + 6);
        m_VelocitiesB[j] = qzbodymath_Load(element + 9);
    }
}

// Ignores y and reads the members, which SetStates and Compute must have filled. Element 0 is
// written like the others; with a body its integrated result is replaced at the next Compute.
void ribbon::GetDerivatives(double, const double*, double* dy)
{
    for (int32_t j = 0; j < m_Count; ++j)
    {
        double* element = dy + 12 * j;
        qzbodymath_Store(m_VelocitiesA[j], element);
        qzbodymath_Store(m_VelocitiesB[j], element + 3);
        qzbodymath_Store(qzbodymath_Scale(m_ForcesA[j], m_InversePointMass), element + 6);
        qzbodymath_Store(qzbodymath_Scale(m_ForcesB[j], m_InversePointMass), element + 9);
    }
}

void ribbon::Initialise()
{
    // From the model's coordinates each time, so that a model rebuilt by the editor holds the same point.
    m_FixedPointBody = m_Body != nullptr ? m_Body->ModelToBody(m_FixedPoint) : m_FixedPoint;
    // Runs once: a later change of NumElements does not resize the strip, since the state count
    // and lists are already set for m_Count.
    if (m_Count == 0)
    {
        int32_t n = m_NumElements;
        if (n < 2)
        {
            qzsysdebug::Debug(false, "ribbon", "WARNING: ribbon '%s' has NumElements %d; a strip needs 2, 2 used\n",
                              GetName(), n);
            n = 2;
        }
        m_Count = n;
        SetContinuousStateCount(12 * n);
        const uint64_t count = static_cast<uint64_t>(n);
        m_Positions.AssignFill(2 * count, qzvector3d{});
        for (qzlist<qzvector3d>* list : {&m_VelocitiesA, &m_VelocitiesB, &m_ForcesA, &m_ForcesB})
        {
            list->AssignFill(count, qzvector3d{});
        }
    }
    const int32_t n = m_Count;
    // The divisor counts the points beyond element 0, and N of at least 2 keeps it and N - 1 above
    // zero. The defaults give 0.05 / 18 = 0.00278 kg per point and a spacing of 1 / 9 = 0.111 m.
    m_PointMass = m_TotalMass / (2 * n - 2);
    m_InversePointMass = 1.0 / m_PointMass;
    m_Spacing = m_TotalLength / (n - 1);
    // g is negative, so the root is real for a positive elongation and mass. The defaults give g =
    // -10 and s = 0.236; the three springs share both and differ in rest length.
    const double g = -1.0 / m_SpecificElongation;
    const double s = std::sqrt(-2.0 * g * m_PointMass);
    m_Along = qzclothspring::Make(m_Spacing, g, s);
    m_Across = qzclothspring::Make(m_Width, g, s);
    m_Diagonal = qzclothspring::Make(std::sqrt(m_Width * m_Width + m_Spacing * m_Spacing), g, s);
    // Divides by the rest area because the force in Compute contains the edge-chord cross product
    // twice, that is area squared; one area remains.
    m_PressureCoefficient = kRibbonPressure / (m_Width * m_Spacing);
    m_EdgeFriction = kEdgeFriction / m_Spacing;
    m_CrossFriction = kCrossFriction / m_Width;
    LayOut();
}

// Needs the body's position and axes, so the body has to be initialised first. The two directions
// are used as given, without normalising: their lengths scale the strip.
void ribbon::LayOut()
{
    const int32_t n = m_Count;
    const qzvector3d& along = m_InitialDirection;
    const qzvector3d& across = m_FixedDirection;
    const qzvector3d normal = qzbodymath_Cross(along, across);
    // The attachment points stay in the body's frame; the strip itself starts where the body holds it in the world,
    // so that the first force evaluation does not tear it towards the body.
    const qzvector3d base = m_Body != nullptr ? m_Body->BodyToWorldPoint(m_FixedPointBody) : m_FixedPointBody;
    const double halfWidth = 0.5 * m_Width;
    for (int32_t j = 0; j < n; ++j)
    {
        const qzvector3d middle = qzbodymath_Add(base, qzbodymath_Scale(along, j * m_Spacing));
        if (j > 0 || m_RibbonSuspensionMode != 0)
        {
            // The twist grows along the strip: with ten elements the last is turned by 9π/100,
            // about 16 degrees, from FixedDirection towards the normal.
            const double theta = j * kTwistPerElement;
            const qzvector3d offset = qzbodymath_Scale(
                qzbodymath_Add(qzbodymath_Scale(across, std::cos(theta)), qzbodymath_Scale(normal, std::sin(theta))),
                halfWidth);
            m_Positions[j] = qzbodymath_Add(middle, offset);
            m_Positions[n + j] = qzbodymath_Subtract(middle, offset);
        }
        else
        {
            m_Positions[j] = middle;
            m_Positions[n + j] = middle;
        }
        m_VelocitiesA[j] = {};
        m_VelocitiesB[j] = {};
    }
    // In mode 0 the offset is zero, so both attachments coincide and the two edges pull on the
    // body at a single point.
    const qzvector3d offset0 =
        m_RibbonSuspensionMode != 0 ? qzbodymath_Scale(across, halfWidth) : qzvector3d{0.0, 0.0, 0.0};
    m_AttachmentA = qzbodymath_Add(m_FixedPointBody, offset0);
    m_AttachmentB = qzbodymath_Subtract(m_FixedPointBody, offset0);
}

void ribbon::Compute(double t)
{
    if (m_Count == 0)
    {
        return;
    }
    const int32_t n = m_Count;
    qzvector3d* a = m_Positions.data;
    qzvector3d* b = m_Positions.data + n;
    qzvector3d* va = m_VelocitiesA.data;
    qzvector3d* vb = m_VelocitiesB.data;
    qzvector3d* fa = m_ForcesA.data;
    qzvector3d* fb = m_ForcesB.data;
    if (m_Body != nullptr)
    {
        // Pinned before any force is computed, because the springs of element 1 read these
        // positions and velocities. GetPointVelocity takes a world offset, hence the rotation of
        // the attachment first.
        a[0] = m_Body->BodyToWorldPoint(m_AttachmentA);
        va[0] = m_Body->GetPointVelocity(m_Body->BodyToWorldVector(m_AttachmentA));
        b[0] = m_Body->BodyToWorldPoint(m_AttachmentB);
        vb[0] = m_Body->GetPointVelocity(m_Body->BodyToWorldVector(m_AttachmentB));
    }

    qzvector3d wind;
    if (qzwindinterface* source = qzwindinterface::GetCurrent())
    {
        // Sampled once, at element 0's A point, and applied to the whole strip.
        source->GetWind(wind, t, a[0], kWindFlags, GetObjectID(), kWindTimeTolerance);
    }
    const double windSpeed = std::sqrt(qzbodymath_Dot(wind, wind));
    if (windSpeed > kMaxWind)
    {
        // Keeps the direction: a 30 m/s wind is scaled by 2/3. The points' own velocities are not
        // capped.
        wind = qzbodymath_Scale(wind, kMaxWind / windSpeed);
    }

    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    const qzvector3d weight = qzbodymath_Scale(up, -rigidbody::kGravity * m_PointMass);
    for (int32_t j = 0; j < n; ++j)
    {
        // Assignment rather than addition: it clears the previous evaluation's forces before
        // springs and air add theirs.
        fa[j] = weight;
        fb[j] = weight;
    }

    const double otherShare = 1.0 - kOwnShare;
    // Starts at 1, so element 0 receives weight and spring forces but no across spring and no air
    // load.
    for (int32_t j = 1; j < n; ++j)
    {
        m_Along.Apply(b[j - 1], b[j], vb[j - 1], vb[j], fb[j - 1], fb[j]);
        m_Across.Apply(a[j], b[j], va[j], vb[j], fa[j], fb[j]);
        m_Along.Apply(a[j - 1], a[j], va[j - 1], va[j], fa[j - 1], fa[j]);
        m_Diagonal.Apply(b[j - 1], a[j], vb[j - 1], va[j], fb[j - 1], fa[j]);

        const qzvector3d edgeA = qzbodymath_Subtract(a[j], a[j - 1]);
        const qzvector3d edgeB = qzbodymath_Subtract(b[j], b[j - 1]);
        const qzvector3d chord = qzbodymath_Subtract(b[j], a[j]);
        // With A moving at 4 m/s and B at rest, A meets air slowed by 3 m/s and B by 1 m/s, which
        // couples the two edges.
        const qzvector3d airA = qzbodymath_Subtract(
            wind, qzbodymath_Add(qzbodymath_Scale(va[j], kOwnShare), qzbodymath_Scale(vb[j], otherShare)));
        const qzvector3d airB = qzbodymath_Subtract(
            wind, qzbodymath_Add(qzbodymath_Scale(vb[j], kOwnShare), qzbodymath_Scale(va[j], otherShare)));
        const qzvector3d normalA = qzbodymath_Cross(edgeA, chord);
        const qzvector3d normalB = qzbodymath_Cross(edgeB, chord);
        const double speedA = std::sqrt(qzbodymath_Dot(airA, airA));
        const double speedB = std::sqrt(qzbodymath_Dot(airB, airB));

        // The normal enters twice, so its sign cancels and the push follows the air. At the
        // default size, 10 m/s square onto a flat strip gives 0.66 × 0.0111 m² × 100 = 0.73 N per
        // point.
        qzvector3d forceA = qzbodymath_Scale(normalA, speedA * qzbodymath_Dot(airA, normalA) * m_PressureCoefficient);
        qzvector3d forceB = qzbodymath_Scale(normalB, speedB * qzbodymath_Dot(airB, normalB) * m_PressureCoefficient);
        // Friction is linear in air speed, unlike the pressure. At rest length, 10 m/s along the
        // edge gives 0.0066 × 0.111 × 10 = 0.0073 N.
        forceA = qzbodymath_Add(forceA, qzbodymath_Scale(edgeA, qzbodymath_Dot(airA, edgeA) * m_EdgeFriction));
        forceB = qzbodymath_Add(forceB, qzbodymath_Scale(edgeB, qzbodymath_Dot(airB, edgeB) * m_EdgeFriction));
        forceA = qzbodymath_Add(forceA, qzbodymath_Scale(chord, qzbodymath_Dot(airA, chord) * m_CrossFriction));
        forceB = qzbodymath_Add(forceB, qzbodymath_Scale(chord, qzbodymath_Dot(airB, chord) * m_CrossFriction));
        fa[j] = qzbodymath_Add(fa[j], forceA);
        fb[j] = qzbodymath_Add(fb[j], forceB);
    }

    // Comes after the loop, once element 1's springs have acted on element 0. It must fall between
    // the body's SetStates, which resets its accumulators, and its GetDerivatives, which uses
    // them.
    if (m_Body != nullptr)
    {
        m_Body->AddForceAtPoint(fa[0], m_Body->BodyToWorldVector(m_AttachmentA));
        m_Body->AddForceAtPoint(fb[0], m_Body->BodyToWorldVector(m_AttachmentB));
    }
}

// Shape and velocities stay as they are; the rotation is ignored.
void ribbon::Place(const qzvector3d& translation, const qzmatrix3d&)
{
    for (qzvector3d& p : m_Positions)
    {
        p = qzbodymath_Add(p, translation);
    }
}

void ribbon::WriteMessages(qzmessagepump& pump)
{
    if (m_Count == 0)
    {
        return;
    }
    // Integration moves element 0 by its own derivatives, so it is put back on the body's present
    // pose before sending; otherwise the strip could appear detached.
    if (m_Body != nullptr)
    {
        m_Positions[0] = m_Body->BodyToWorldPoint(m_AttachmentA);
        m_Positions[m_Count] = m_Body->BodyToWorldPoint(m_AttachmentB);
    }
    // Sends 2N vectors in list order, edge A and then edge B, so a receiver finds B's first point
    // at index N.
    pump.SendBytes(static_cast<uint32_t>(m_PositionsMessageID), m_Positions.data,
                   static_cast<uint32_t>(m_Positions.GetCount() * sizeof(qzvector3d)));
}

void ribbon::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

// Has to run before WriteMessages, which sends under this ID; the name is composed at the time of
// the call.
void ribbon::RegisterMessageNames(qzmessage_names& names)
{
    m_PositionsMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Positions"));
}
