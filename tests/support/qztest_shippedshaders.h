#pragma once
#include "core/strings/qzstring.h"
#include "xgl/shaders/qzxglshader_folder.h"

// The shipped OpenGL shaders (data/shader_opengl of the source tree) as the shader folder while it lives; the
// program's usual "shader_opengl/" again after, also when a failed assertion leaves the test early. Tests only, on
// the test's thread; QZ_SOURCE_DIR is defined for every test program.
class qztest_shippedshaders
{
public:
    qztest_shippedshaders() { qzxglshader_folder::Set(qzstring_u8(QZ_SOURCE_DIR "/data/shader_opengl/")); }

    ~qztest_shippedshaders() { qzxglshader_folder::Set(qzstring_u8("shader_opengl/")); }

    qztest_shippedshaders(const qztest_shippedshaders&) = delete;
    qztest_shippedshaders& operator=(const qztest_shippedshaders&) = delete;
};
