/*
 * Maps a linked number through a table of (x, y) points, joining neighbours with straight lines
 * and holding the end values outside the table. GetOutput reads the input and leaves the search to
 * the static Lookup, which needs no node.
 */
#include "graphics/values/graphics_mapping.h"

#include "core/types/qzmember_declare.h"

void graphics_mapping::DeclareMembers(qztype& type)
{
    // Pairs are written "(x y) ", one group each.
    using map_list = qzmember_list<qzvector2d, decltype(graphics_mapping::m_Map)::kGrowthStep, qzmember_text::Grouped>;
    type.AddMember(qzmember_Declare("Input", &graphics_mapping::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmemory_Create<map_list>("Map", 0u, qzmember_OffsetOf(&graphics_mapping::m_Map)));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* node) { return static_cast<const graphics_mapping*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input"}));
}

QZ_REGISTER_TYPE(graphics_mapping);

qztype& graphics_mapping::GetObjectType() const
{
    return qztype::Get<graphics_mapping>();
}

double graphics_mapping::GetOutput() const
{
    if (m_Map.IsEmpty())
    {
        return 0.0;
    }
    return Lookup(m_Map, m_Input.Get());
}

double graphics_mapping::Lookup(const qzlist<qzvector2d>& map, double v)
{
    const uint64_t n = map.GetCount();
    if (n == 0)
    {
        return 0.0;
    }
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        const qzvector2d& a = map[i];
        const qzvector2d& b = map[i + 1];
        // The interval is half open, so a.x < b.x holds inside and the division below cannot be by
        // zero. Two points with the same x make a step: with (5 1) (5 3), v = 5 takes the later y,
        // 3, if a point with a larger x follows.
        if (a.x <= v && v < b.x)
        {
            // Between (0 0) and (10 100), v = 2.5 gives t = 0.25 and a result of 25.
            const double t = (v - a.x) / (b.x - a.x);
            return (1.0 - t) * a.y + t * b.y;
        }
    }
    if (v > map[0].x)
    {
        // Beyond the last x, or in a table whose x values fall, where no interval holds v.
        return v >= map[n - 1].x ? map[n - 1].y : 0.0;
    }
    // Reached when v is at or below the first x without an interval holding it, and for NaN, which
    // fails each comparison above.
    return map[0].y;
}
