/*
 * Sets up the cddd terrain-object shader from one variant choice and declares the inputs and
 * samplers of its program. It declares no uniforms, and the per-draw callback is passed on to the
 * base.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_cddd.h"

#include <utility>

// Delegating lets a single choice supply both the name and all three defines, which the base needs
// before any member exists.
qzxglshader_terrain_obj_cddd::qzxglshader_terrain_obj_cddd(drawcallback callback)
    : qzxglshader_terrain_obj_cddd(std::move(callback), qzxglshader_TerrainObjCdddChoice())
{
}

qzxglshader_terrain_obj_cddd::qzxglshader_terrain_obj_cddd(drawcallback callback,
                                                           const qzxglshader_variantchoice& choice)
    : qzxglshader_withcallback(qzstring_u8::ConstructFromCString(choice.name), "terrain_obj_cddd", std::move(callback),
                               applykind::CallbackOnly, choice.define1, choice.define2, choice.define3)
{
}

qzxglshader_description& qzxglshader_terrain_obj_cddd::DescribeInterface(qzxglshader_description& description)
{
    static constexpr qzxglshader_inputdecl kInputs[] = {{0, 3}, {1, 3}, {4, 2}, {5, 2}, {6, 2}};
    static constexpr qzxglshader_samplerdecl kSamplers[] = {{12}, {14}, {19}, {21}, {22}, {23}, {24}, {25}, {43}, {44}};
    return qzxglshader_interface{{}, kInputs, kSamplers}.Describe(description);
}
