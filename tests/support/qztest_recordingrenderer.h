#pragma once
#include "support/qztest_nullrenderer.h"
#include "xgl/shaders/qzxglshader.h"

// The null renderer with each draw's shader name, custom uniform bytes and texture set, for tests that link the shader
// library.
class qztest_recordingrenderer : public qztest_nullrenderer
{
protected:
    void CaptureShader(draw_record& draw, qzxglshader& shader) override
    {
        draw.shader_name.assign(shader.GetName().GetData(), shader.GetName().GetLength());
        draw.uniforms.assign(shader.GetUniformBuffer(), shader.GetUniformBuffer() + shader.GetUniformBufferSize());
        const qzxgltexture_set& set = shader.GetTextureSet();
        for (uint32_t i = 0; i < set.GetCount(); ++i)
        {
            draw.textures.emplace_back(set.GetBinding(i).index, set.GetBinding(i).texture);
        }
    }
};
