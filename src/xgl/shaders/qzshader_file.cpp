/*
 * Registers the shader source record and exposes its text as one member.
 */
#include "xgl/shaders/qzshader_file.h"

#include "core/types/qzmember_declare.h"

void qzshader_file::DeclareMembers(qztype& descriptor)
{
    descriptor.AddMember(qzmember_Declare("shader_source", &qzshader_file::shader_source));
}

QZ_REGISTER_TYPE(qzshader_file);
