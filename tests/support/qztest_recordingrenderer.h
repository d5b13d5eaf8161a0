#pragma once
#include "support/qztest_nullrenderer.h"
#include "xgl/qzxglshader.h"

// The null renderer with each draw's shader name and custom uniform bytes, for tests that link the shader library.
class qztest_recordingrenderer : public qztest_nullrenderer
{
protected:
    void CaptureShader(draw_record& draw, qzxglshader& shader) override
    {
        draw.shader_name.assign(shader.GetName().GetData(), shader.GetName().GetLength());
        draw.uniforms.assign(shader.GetUniformBuffer(), shader.GetUniformBuffer() + shader.GetUniformBufferSize());
    }
};
