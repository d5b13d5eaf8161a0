#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

// The root record of a shader source in property form (".tsd", includes ".tsm"): the whole source text.
// qzxglshader_LoadSource reads it; any thread with its own object.
class qzshader_file
{
public:
    QZ_DECLARE_TYPE(qzshader_file, void, "qzshader_file");

    qzstring_u8 shader_source; // "shader_source"
};
