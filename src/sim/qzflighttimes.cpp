/*
 * Registers the list of flight times under the name "flight_times".
 */
#include "sim/qzflighttimes.h"

#include "core/qzmember_declare.h"

void qzflighttimes::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("flight_times", &qzflighttimes::flight_times));
}
