/*
 * Binds an entry's name and its accumulated seconds to their keys in the file.
 */
#include "sim/settings/qzflighttime.h"

#include "core/types/qzmember_declare.h"

void qzflighttime::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("name", &qzflighttime::name));
    type.AddMember(qzmember_Declare("flight_time", &qzflighttime::flight_time));
}
