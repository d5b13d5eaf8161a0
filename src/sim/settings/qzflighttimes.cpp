/*
 * Adds flight seconds to a list of named entries, found by a linear search for the lowered name,
 * and binds that list to its file key.
 */
#include "sim/settings/qzflighttimes.h"

#include "core/types/qzmember_declare.h"

void qzflighttimes::AddTime(const qzstring& name, double seconds)
{
    qzstring lowered = name;
    for (uint64_t i = 0; i < lowered.GetLength(); ++i)
    {
        // Only ASCII capitals change: "A" is 65 and becomes 97, "a". Accented capitals stay as
        // they are.
        if (lowered[i] >= u'A' && lowered[i] <= u'Z')
        {
            lowered[i] = char16_t(lowered[i] + 32);
        }
    }
    for (qzflighttime& entry : flight_times)
    {
        if (entry.name == lowered)
        {
            entry.flight_time += seconds;
            return;
        }
    }
    qzflighttime* entry = flight_times.EmplaceBack();
    entry->name.MoveAssign(lowered);
    entry->flight_time = seconds;
}

void qzflighttimes::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("flight_times", &qzflighttimes::flight_times));
}
