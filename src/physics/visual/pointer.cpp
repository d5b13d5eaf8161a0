/*
 * Registers the node pointer type with an empty member list.
 */
#include "physics/visual/pointer.h"

void pointer::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(pointer);
