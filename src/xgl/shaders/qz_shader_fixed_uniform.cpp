/*
 * Registers the fixed-uniform record with the type system and exposes its name and value list as
 * members.
 */
#include "xgl/shaders/qz_shader_fixed_uniform.h"

#include "core/types/qzmember_declare.h"

void qz_shader_fixed_uniform::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("uniform_name", &qz_shader_fixed_uniform::uniform_name));
    type.AddMember(qzmember_Declare("value_list", &qz_shader_fixed_uniform::value_list));
}

QZ_REGISTER_TYPE(qz_shader_fixed_uniform);
