/*
 * Simulates a cloth as a grid of mass points joined by springs and pushed by wind, with some
 * points held by rigid bodies. Initialise sizes the arrays, derives the spring and air constants
 * and calls LayOut for the starting shape. In each evaluation SetStates loads the points, Compute
 * moves the held ones to their bodies and sums the forces, and GetDerivatives turns those sums
 * into accelerations. Compute must therefore run between the other two, and before the bodies use
 * their own forces, because it also passes the held points' loads to them.
 */
#include "physics/bodies/cloth.h"

#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_grouped_array.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <cmath>

namespace
{
constexpr int32_t kClothKindPosition = 3;
constexpr int32_t kClothKindVelocity = 4;
constexpr double kDiagonalSlack = 1.1;   // the diagonals are a tenth longer than the cell: a flat cloth stays spread
constexpr double kFriction = 0.0066;     // per diagonal length
constexpr double kClothPressure = 0.66;  // per cell area
constexpr double kBulge = 0.01;          // of the width spacing per grid step, out of the laid-out plane
constexpr double kPoleStiffness = 500.0; // per cell area
constexpr qzvector3d kInitialVelocity = {0.1, 0.0, 0.0}; // m/s: a small push so that a flat cloth starts to move

// Needs a vector that is not zero, since it divides by the length.
qzvector3d Unit(const qzvector3d& v)
{
    return qzbodymath_Scale(v, 1.0 / std::sqrt(qzbodymath_Dot(v, v)));
}

// Two is the least that leaves one cell: Initialise divides by the count minus 1.
int32_t AtLeastTwo(int32_t value, const char* key, const qzstring& name)
{
    if (value >= 2)
    {
        return value;
    }
    qzsysdebug::Debug(false, "cloth", "WARNING: cloth '%s' has %s %d; a grid needs 2, 2 used\n", name, key, value);
    return 2;
}
} // namespace

void cloth::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("NumL", &cloth::m_NumL));
    type.AddMember(qzmember_Declare("NumW", &cloth::m_NumW));
    type.AddMember(qzmember_Declare("TotalLength", &cloth::m_TotalLength));
    type.AddMember(qzmember_Declare("TotalWidth", &cloth::m_TotalWidth));
    type.AddMember(qzmember_Declare("TotalMass", &cloth::m_TotalMass));
    type.AddMember(qzmember_Declare("SpecificElongation", &cloth::m_SpecificElongation));
    type.AddMember(qzmember_Declare("SelfCollision", &cloth::m_SelfCollision));
    type.AddMember(qzmember_Declare("PoleCollisionRadius", &cloth::m_PoleCollisionRadius));
    type.AddMember(qzmember_Declare("InitialDirectionL", &cloth::m_InitialDirectionL));
    type.AddMember(qzmember_Declare("InitialDirectionW", &cloth::m_InitialDirectionW));
    type.AddMember(qzmember_Declare("Body", &cloth::m_Body, qzmemberbase::kFlagComponentReference));
    // Each point in parentheses, "(x y z) ", as the definition reader splits array elements.
    type.AddMember(qzmemory_Create<qzmember_grouped_array<qzvector3d, kMaxFixedPoints>>(
        "FixedPoint", 0u, qzmember_OffsetOf(&cloth::m_FixedPoint)));
    type.AddMember(qzmember_Declare("FixedPointNumber", &cloth::m_FixedPointNumber));
}

QZ_REGISTER_TYPE(cloth);

// Before Initialise both counts are 0 and nothing is written.
void cloth::DescribeStates(int32_t* kinds)
{
    const int32_t count = m_CountL * m_CountW;
    for (int32_t p = 0; p < count; ++p)
    {
        int32_t* point = kinds + 6 * p;
        for (int k = 0; k < 3; ++k)
        {
            // The kind sits above the low 16 bits, so the position entries are 0x30003 and the
            // velocity entries 0x40000.
            point[k] = kClothKindPosition << 16 | 3;
            point[3 + k] = kClothKindVelocity << 16;
        }
    }
}

// Each point takes six values, position then velocity, so point 2 starts at y[12]. SetStates and
// GetDerivatives use the same layout.
void cloth::GetStates(double* y)
{
    for (uint64_t p = 0; p < m_Positions.GetCount(); ++p)
    {
        qzbodymath_Store(m_Positions[p], y + 6 * p);
        qzbodymath_Store(m_Velocities[p], y + 6 * p + 3);
    }
}

void cloth::SetStates(double, const double* y)
{
    for (uint64_t p = 0; p < m_Positions.GetCount(); ++p)
    {
        m_Positions[p] = qzbodymath_Load(y + 6 * p);
        m_Velocities[p] = qzbodymath_Load(y + 6 * p + 3);
    }
}

// Reads the stored velocities and forces, not y, so both must already belong to this evaluation.
void cloth::GetDerivatives(double, const double*, double* dy)
{
    for (uint64_t p = 0; p < m_Positions.GetCount(); ++p)
    {
        qzbodymath_Store(m_Velocities[p], dy + 6 * p);
        qzbodymath_Store(qzbodymath_Scale(m_Forces[p], m_InversePointMass), dy + 6 * p + 3);
    }
}

void cloth::Initialise()
{
    // A count is at least 2 once set, so a nonzero one means the cloth is ready; a second call
    // would otherwise lay it out afresh and lose its motion.
    if (m_CountL != 0)
    {
        return;
    }
    m_InitialDirectionL = Unit(m_InitialDirectionL);
    m_InitialDirectionW = Unit(m_InitialDirectionW);
    m_CountL = AtLeastTwo(m_NumL, "NumL", GetName());
    m_CountW = AtLeastTwo(m_NumW, "NumW", GetName());
    const int32_t count = m_CountL * m_CountW;

    // Assumes a full list until an entry ends it.
    m_FixedPointCount = kMaxFixedPoints;
    for (int32_t k = 0; k < kMaxFixedPoints; ++k)
    {
        const int32_t number = m_FixedPointNumber[k];
        // The first negative number ends the list, even if later entries hold valid ones.
        if (number < 0)
        {
            m_FixedPointCount = k;
            break;
        }
        // A point outside the grid would be written outside the point lists.
        if (number >= count)
        {
            qzsysdebug::Debug(false, "cloth",
                              "WARNING: cloth '%s' has FixedPointNumber %d at entry %d, outside its %d points; "
                              "the held points end there\n",
                              GetName(), number, k, count);
            m_FixedPointCount = k;
            break;
        }
        // Kept in body coordinates, so that the held point follows the body as it moves and turns.
        m_FixedPointBody[k] = m_Body[k] != nullptr ? m_Body[k]->ModelToBody(m_FixedPoint[k]) : m_FixedPoint[k];
    }

    // A grid of 10 by 5 has 50 points and so 300 states.
    SetContinuousStateCount(6 * count);
    const uint64_t points = static_cast<uint64_t>(count);
    m_Positions.AssignFill(points, qzvector3d{});
    m_Velocities.AssignFill(points, qzvector3d{});
    m_Forces.AssignFill(points, qzvector3d{});

    m_PointMass = m_TotalMass / ((m_CountL - 1) * (m_CountW - 1));
    m_InversePointMass = 1.0 / m_PointMass;
    // Spacing counts gaps, not points: 5 points over a length of 2 have 4 gaps of 0.5.
    m_SpacingL = m_TotalLength / (m_CountL - 1);
    m_SpacingW = m_TotalWidth / (m_CountW - 1);
    // Spacings of 0.3 and 0.4 give a cell diagonal of 0.5 and a rest length of 0.55.
    m_DiagonalLength = kDiagonalSlack * std::sqrt(m_SpacingW * m_SpacingW + m_SpacingL * m_SpacingL);
    // g is negative for a positive SpecificElongation, which keeps the root below real. An
    // elongation of 0.01 and a point mass of 0.02 give g = -100 and s = √(200 · 0.02) = 2.
    const double g = -1.0 / m_SpecificElongation;
    const double s = std::sqrt(-2.0 * g * m_PointMass);
    m_AlongL = qzclothspring::Make(m_SpacingL, g, s);
    m_AlongW = qzclothspring::Make(m_SpacingW, g, s);
    m_Diagonal = qzclothspring::Make(m_DiagonalLength, g, s);
    m_Friction = kFriction / m_DiagonalLength;
    m_PressureCoefficient = kClothPressure / (m_SpacingW * m_SpacingL);
    // Comes last because it needs the spacings and the first held point in body coordinates.
    LayOut();
}

// Places grid point (0, 0) at the first fixed point and spreads the rest along the two unit
// directions.
void cloth::LayOut()
{
    const qzvector3d base =
        m_Body[0] != nullptr ? m_Body[0]->BodyToWorldPoint(m_FixedPointBody[0]) : m_FixedPointBody[0];
    const qzvector3d& l = m_InitialDirectionL;
    const qzvector3d& w = m_InitialDirectionW;
    const qzvector3d bulge = qzbodymath_Scale(qzbodymath_Cross(w, l), kBulge * m_SpacingW);
    for (int32_t j = 0; j < m_CountW; ++j)
    {
        for (int32_t i = 0; i < m_CountL; ++i)
        {
            qzvector3d p = qzbodymath_Add(base, qzbodymath_Scale(l, i * m_SpacingL));
            p = qzbodymath_Add(p, qzbodymath_Scale(w, j * m_SpacingW));
            // The shift out of the plane grows with i + j: point (3, 2) is moved by 5 steps, 0.05
            // of the width spacing when the two directions are perpendicular.
            m_Positions[Index(i, j)] = qzbodymath_Add(p, qzbodymath_Scale(bulge, i + j));
            m_Velocities[Index(i, j)] = kInitialVelocity;
        }
    }
}

// Works in a fixed order: held points, wind, weight, springs and friction, then pressure and pole
// contact, and last the loads on the bodies. The later parts add to what the earlier ones left in
// m_Forces.
void cloth::Compute(double t)
{
    if (m_CountL == 0)
    {
        return;
    }
    qzvector3d* position = m_Positions.data;
    qzvector3d* velocity = m_Velocities.data;
    qzvector3d* force = m_Forces.data;
    for (int32_t k = 0; k < m_FixedPointCount; ++k)
    {
        if (const rigidbody* body = m_Body[k])
        {
            const int32_t p = m_FixedPointNumber[k];
            // Overwrites what the integrator made of this point, so that the springs below pull
            // from where the body really is.
            position[p] = body->BodyToWorldPoint(m_FixedPointBody[k]);
            velocity[p] = body->GetPointVelocity(body->BodyToWorldVector(m_FixedPointBody[k]));
        }
    }

    qzvector3d wind;
    if (qzwindinterface* source = qzwindinterface::GetCurrent())
    {
        // One wind sample, taken at point 0, serves the whole cloth.
        source->GetWind(wind, t, position[0], kWindFlags, GetObjectID(), kWindTimeTolerance);
    }
    const double windSpeed = std::sqrt(qzbodymath_Dot(wind, wind));
    if (windSpeed > kMaxWind)
    {
        // Shortens the wind but keeps its direction: with a limit of 25, (30, 40, 0) would become
        // (15, 20, 0).
        wind = qzbodymath_Scale(wind, kMaxWind / windSpeed);
    }

    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    const qzvector3d weight = qzbodymath_Scale(up, -rigidbody::kGravity * m_PointMass);
    const int32_t count = m_CountL * m_CountW;
    for (int32_t p = 0; p < count; ++p)
    {
        // The assignment also clears the previous evaluation's forces, so it must come before the
        // springs.
        force[p] = weight;
    }

    // A spring is given the forces of both its ends, so each pair of neighbours must be visited
    // only once.
    auto spring = [&](const qzclothspring& law, int32_t p, int32_t q)
    { law.Apply(position[p], position[q], velocity[p], velocity[q], force[p], force[q]); };
    // The edges along i = 0, and below those along j = 0, are handled apart, because the inner
    // loop reaches back to a lower i and a lower j. A 3 by 3 grid gets 6 springs each way and 8
    // diagonals.
    for (int32_t j = 1; j < m_CountW; ++j)
    {
        spring(m_AlongW, Index(0, j - 1), Index(0, j));
    }
    for (int32_t i = 1; i < m_CountL; ++i)
    {
        spring(m_AlongL, Index(i - 1, 0), Index(i, 0));
        for (int32_t j = 1; j < m_CountW; ++j)
        {
            const int32_t p = Index(i, j);
            spring(m_AlongL, Index(i - 1, j), p);
            spring(m_AlongW, Index(i, j - 1), p);
            spring(m_Diagonal, Index(i - 1, j - 1), p);
            spring(m_Diagonal, Index(i, j - 1), Index(i - 1, j));
            const qzvector3d air = qzbodymath_Subtract(wind, velocity[p]);
            const qzvector3d dl = qzbodymath_Subtract(position[p], position[Index(i - 1, j)]);
            const qzvector3d dw = qzbodymath_Subtract(position[p], position[Index(i, j - 1)]);
            // Only the part of the relative wind along the edge drags on the point; air square to
            // the edge adds nothing here.
            force[p] = qzbodymath_Add(force[p], qzbodymath_Scale(dl, qzbodymath_Dot(dl, air) * m_Friction));
            force[p] = qzbodymath_Add(force[p], qzbodymath_Scale(dw, qzbodymath_Dot(dw, air) * m_Friction));
        }
    }

    // A radius no larger than kMinPoleRadius switches pole contact off, as does a missing first
    // body.
    const rigidbody* pole = m_PoleCollisionRadius > kMinPoleRadius ? m_Body[0] : nullptr;
    const double radiusSquared = m_PoleCollisionRadius * m_PoleCollisionRadius;
    // Used only where pole is set, so the value worked out for a radius of 0 is never read.
    const double poleFactor = m_SpacingW * m_SpacingL * kPoleStiffness / radiusSquared;
    for (int32_t j = 0; j < m_CountW; ++j)
    {
        for (int32_t i = 0; i < m_CountL; ++i)
        {
            const int32_t p = Index(i, j);
            // At the grid's border the point itself stands in for its missing neighbour.
            const qzvector3d tangentL = qzbodymath_Subtract(position[Index(i + 1 < m_CountL ? i + 1 : i, j)],
                                                            position[Index(i > 0 ? i - 1 : i, j)]);
            const qzvector3d tangentW = qzbodymath_Subtract(position[Index(i, j + 1 < m_CountW ? j + 1 : j)],
                                                            position[Index(i, j > 0 ? j - 1 : j)]);
            // Inside the grid both tangents span two cells, and the quarter brings their product
            // back to one cell: spacings of 0.5 and 0.4 give 1.0 · 0.8 · 0.25 = 0.2. At an edge
            // one tangent spans a single cell, so the point gets half of that, and at a corner a
            // quarter.
            const qzvector3d normal = qzbodymath_Scale(qzbodymath_Cross(tangentL, tangentW), 0.25);
            const qzvector3d air = qzbodymath_Subtract(wind, velocity[p]);
            // The factor |air| + 1 makes the pressure nearly linear in slow air and nearly
            // quadratic in fast air.
            const double push = (std::sqrt(qzbodymath_Dot(air, air)) + 1.0) * qzbodymath_Dot(normal, air);
            // The normal enters twice, once in push, so its sign does not matter, and the cell
            // area divided out in the coefficient leaves a force in proportion to area.
            force[p] = qzbodymath_Add(force[p], qzbodymath_Scale(normal, push * m_PressureCoefficient));
            // Points with i = 0 are left out, so they may lie inside the pole's radius without
            // being pushed away.
            if (pole != nullptr && i > 0)
            {
                const qzvector3d axis = pole->GetAxisZ();
                const qzvector3d q = qzbodymath_Subtract(position[p], pole->GetPosition());
                // Removing the part along the axis leaves the shortest vector from the pole's axis
                // to the point; its squared length is compared, which saves a root.
                const qzvector3d radial = qzbodymath_Subtract(q, qzbodymath_Scale(axis, qzbodymath_Dot(q, axis)));
                const double rho = qzbodymath_Dot(radial, radial);
                if (rho < radiusSquared)
                {
                    // The push is zero at the pole's surface and grows inwards. At half the radius
                    // the bracket is three quarters of radiusSquared. Exactly on the axis radial
                    // is zero, and so is the push.
                    force[p] = qzbodymath_Add(force[p], qzbodymath_Scale(radial, (radiusSquared - rho) * poleFactor));
                }
            }
        }
    }

    for (int32_t k = 0; k < m_FixedPointCount; ++k)
    {
        if (rigidbody* body = m_Body[k])
        {
            // Runs after the loops above so that the body receives the point's whole load: weight,
            // springs, air and pole.
            body->AddForceAtPoint(force[m_FixedPointNumber[k]], body->BodyToWorldVector(m_FixedPointBody[k]));
        }
    }
}

// Only the translation is applied. The rotation is ignored, and held points return to their bodies
// in the next Compute.
void cloth::Place(const qzvector3d& translation, const qzmatrix3d&)
{
    for (qzvector3d& p : m_Positions)
    {
        p = qzbodymath_Add(p, translation);
    }
}

void cloth::WriteMessages(qzmessagepump& pump)
{
    if (m_CountL == 0)
    {
        return;
    }
    for (int32_t k = 0; k < m_FixedPointCount; ++k)
    {
        if (const rigidbody* body = m_Body[k])
        {
            // SetStates may have replaced the held points with integrated positions, so they are
            // put back on their bodies before sending.
            m_Positions[m_FixedPointNumber[k]] = body->BodyToWorldPoint(m_FixedPointBody[k]);
        }
    }
    // Uses the ID stored by RegisterMessageNames, which must have run before. The points go out as
    // one block in grid order, held ones included.
    pump.SendBytes(static_cast<uint32_t>(m_PositionsMessageID), m_Positions.data,
                   static_cast<uint32_t>(m_Positions.GetCount() * sizeof(qzvector3d)));
}

void cloth::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void cloth::RegisterMessageNames(qzmessage_names& names)
{
    // The component's name is part of the message name, so a cloth called Flag sends
    // Flag.Positions, and two cloths need different names to be told apart.
    m_PositionsMessageID = names.GetMessageID(qzmessage_names_Compose(GetName(), ".Positions"));
}
