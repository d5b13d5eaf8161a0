/*
 * Reads the compass-like direction of a body's nose by projecting its x axis onto the two
 * horizontal axes supplied by the instrument helpers and turning the pair into an angle on each
 * read.
 */
#include "physics/signal/heading_indicator.h"

#include "core/numerics/qzmath.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/qzinstrument.h"

#include <cmath>
#include <numbers>

void heading_indicator::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmember_DeclareReference("Body", &heading_indicator::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_DeclareOutput<double>(
        "HeadingAngle",
        [](const void* object) { return static_cast<const heading_indicator*>(object)->GetHeadingAngle(); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(heading_indicator);

void heading_indicator::Initialise()
{
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reads 0");
    }
}

double heading_indicator::GetHeadingAngle() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    const qzvector3d nose = m_Body->GetAxisX();
    const double c = qzbodymath_Dot(nose, qzinstrument_GetAxisX(*this));
    const double f = qzbodymath_Dot(nose, qzinstrument_GetAxisY(*this));
    // A nose pointing straight up or down has no heading.
    if (std::sqrt(c * c + f * f) <= 0.000001)
    {
        // This equals the reading for a nose along the first axis.
        return 0.5 * std::numbers::pi;
    }
    // The nose along the negative first axis has φ = π and reads -π/2. The reading jumps by a full
    // turn where φ wraps from 2π to 0.
    return 0.5 * std::numbers::pi - qzmath_Atan2Positive(c, f);
}
