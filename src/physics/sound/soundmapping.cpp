#include "physics/sound/soundmapping.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/qzmember_grouped_list.h"

void soundmapping::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &soundmapping::m_Input, qzmemberbase::kFlagInputLink | 4));
    // Each point in parentheses, "(x y) ", so that a saved curve reads back point for point.
    type.AddMember(
        qzmemory_Create<qzmember_grouped_list<qzvector2d>>("Map", 0u, qzmember_OffsetOf(&soundmapping::m_Map)));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const soundmapping*>(object)->GetOutput(); }, 0x8000007,
        {"Input"}));
}

QZ_REGISTER_TYPE(soundmapping);

qztype& soundmapping::GetObjectType() const
{
    return qztype::Get<soundmapping>();
}

double soundmapping::GetOutput() const
{
    const uint64_t n = m_Map.count;
    if (n == 0)
    {
        return 0.0;
    }
    const double x = m_Input.Get();
    for (uint64_t j = 0; j + 1 < n; ++j)
    {
        const qzvector2d& a = m_Map[j];
        const qzvector2d& b = m_Map[j + 1];
        if (a.x <= x && x < b.x)
        {
            const double t = (x - a.x) / (b.x - a.x);
            return (1.0 - t) * a.y + t * b.y;
        }
    }
    if (x > m_Map[0].x)
    {
        // Below the last point only with points out of order.
        return x >= m_Map[n - 1].x ? m_Map[n - 1].y : 0.0;
    }
    return m_Map[0].y; // at or below the first point, or not a number
}
