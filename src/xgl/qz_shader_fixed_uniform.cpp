/*
 * Registers the fixed uniform's type and declares uniform_name as a member of it.
 */
#include "xgl/qz_shader_fixed_uniform.h"

#include "core/qzmember_declare.h"

void qz_shader_fixed_uniform::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("uniform_name", &qz_shader_fixed_uniform::uniform_name));
}

QZ_REGISTER_TYPE(qz_shader_fixed_uniform);
