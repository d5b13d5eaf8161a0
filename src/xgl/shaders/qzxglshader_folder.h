#pragma once
#include "core/strings/qzstring_u8.h"

// The folder the shader loader puts in front of shader file names: "shader/" at start, "shader_opengl/" once
// the OpenGL back end runs. Process-wide under one mutex; any thread.
class qzxglshader_folder
{
public:
    static void Set(const qzstring_u8& folder);
    static qzstring_u8 Get();
};
