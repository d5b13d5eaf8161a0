/*
 * Registers the channel value type with an empty member list.
 */
#include "physics/signal/plugable.h"

void plugable::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(plugable);
