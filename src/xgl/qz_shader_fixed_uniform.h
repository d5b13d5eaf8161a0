#pragma once
#include "core/qzlist.h"
#include "core/qzstring_u8.h"
#include "core/qztype.h"

// A fixed value of a shader uniform that a material carries: the uniform's name and its values in order.
struct qz_shader_fixed_uniform
{
    QZ_DECLARE_TYPE(qz_shader_fixed_uniform, void, "qz_shader_fixed_uniform");

    qzstring_u8 uniform_name;
    qzlist<float> value_list;
};
