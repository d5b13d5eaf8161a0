/*
 * Lists the four fields of the date and time on its type, pairing each name with its member
 * pointer, for the type registry.
 */
#include "core/numerics/qz_time_utc.h"

#include "core/types/qzmember_declare.h"

void qz_time_utc::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("time_year", &qz_time_utc::time_year));
    type.AddMember(qzmember_Declare("time_month", &qz_time_utc::time_month));
    type.AddMember(qzmember_Declare("time_day", &qz_time_utc::time_day));
    type.AddMember(qzmember_Declare("time_hours", &qz_time_utc::time_hours));
}

QZ_REGISTER_TYPE(qz_time_utc);
