#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"

// A fixed value of a shader uniform that a material carries: the uniform's name and its values in order.
struct qz_shader_fixed_uniform
{
    QZ_DECLARE_TYPE(qz_shader_fixed_uniform, void, "qz_shader_fixed_uniform");

    qzstring_u8 uniform_name;
    qzlist<float> value_list;
};
