#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "xgl/shaders/qzxglshader_programref.h"

class qzrenderer;
class qzxglshader;

// The two ways a shader object asks the renderer for its program (renderer slot gl_ProgramCreate, with the
// fragment flag set). They fill a program reference of this library, which the renderer library below cannot
// name, so they live here and take the renderer. On failure they log "(error loading shader '%s')" under
// "qzrenderer", release what the renderer left in the reference and return the empty one. Drawing thread.

// Vulkan: the shader's name, no defines.
qzxglshader_programref qzxglshader_LoadShaderProgram(qzrenderer& renderer, const qzstring_u8& shaderName,
                                                     qzxglshader& shader);
// OpenGL: the source file's name and the non-empty texts among the six defines, in argument order.
qzxglshader_programref
qzxglshader_LoadShaderProgramWithDefines(qzrenderer& renderer, const qzstring_u8& fileName, qzxglshader& shader,
                                         const qzstring_view& define1, const qzstring_view& define2,
                                         const qzstring_view& define3, const qzstring_view& define4,
                                         const qzstring_view& define5, const qzstring_view& define6);
