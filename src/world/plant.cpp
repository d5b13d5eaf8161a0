/*
 * Registers the kind, variant, position, height and rotation of a plant, so that the elements of a
 * plant_list can be read by key.
 */
#include "world/plant.h"

#include "core/types/qzmember_declare.h"

void plant::DeclareMembers(qztype& type)
{
    using R = plant;
    type.AddMember(qzmember_Declare("type", &R::type));
    type.AddMember(qzmember_Declare("sub_type", &R::sub_type));
    type.AddMember(qzmember_Declare("position", &R::position));
    type.AddMember(qzmember_Declare("height", &R::height));
    type.AddMember(qzmember_Declare("rotation", &R::rotation));
}

QZ_REGISTER_TYPE(plant);
