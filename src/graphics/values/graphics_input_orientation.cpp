/*
 * Receives a quaternion by message and keeps only the heading drawn from it. HandleMessage does
 * the trigonometry once per message through HeadingOf, so reading Output costs nothing more.
 */
#include "graphics/values/graphics_input_orientation.h"

#include "core/numerics/qzmath.h"
#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_valuemath.h"

#include <cmath>
#include <numbers>

void graphics_input_orientation::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("InputID", &graphics_input_orientation::m_InputID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_input_orientation*>(node)->GetOutput(); }));
}

QZ_REGISTER_TYPE(graphics_input_orientation);

qztype& graphics_input_orientation::GetObjectType() const
{
    return qztype::Get<graphics_input_orientation>();
}

bool graphics_input_orientation::HandleMessage(const qzgraphics_message& message)
{
    double q[4];
    if (!graphics_valuemath_TakePayload(message, m_InputID.id, q, sizeof(q)))
    {
        return false;
    }
    // A short payload is accepted without filling q, so the size is checked again before q is
    // read; the old heading stays.
    if (message.payload != nullptr && message.size >= sizeof(q))
    {
        m_Heading = HeadingOf(q);
    }
    return true;
}

double graphics_input_orientation::HeadingOf(const double (&q)[4])
{
    double w = q[0];
    double x = q[1];
    double y = q[2];
    double z = q[3];
    const double norm2 = w * w + x * x + y * y + z * z;
    // Guards the division. A zero quaternion goes on unscaled and gives a = 1, b = 0, the same as
    // no rotation: -π/2.
    if (norm2 > 0.0)
    {
        const double length = std::sqrt(norm2);
        w /= length;
        x /= length;
        y /= length;
        z /= length;
    }
    // The first column of the rotation matrix: where the body's x axis points.
    const double a = 1.0 - 2.0 * (y * y + z * z);
    // A quarter turn about z (w = z = 0.7071) gives a = 0 and b = 1, an angle of π/2 and so a
    // heading of 0.
    const double b = 2.0 * (x * y + w * z);
    return qzmath_Atan2Positive(a, b) - 0.5 * std::numbers::pi;
}
