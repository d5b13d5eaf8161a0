#pragma once
#include "xgl/shaders/qzxglshader_description.h"

#include <cstdint>

// Where a Vulkan module finds its resources. The module builder writes these numbers into every completed source
// and the descriptor code binds by them, so the two cannot drift apart. Set 0 holds the common block "cu" (and the
// storage buffers of a shader that has a pair); the texture set follows when the shader samples, then the set of
// the shader's own uniform block when it has one. "qz", the draw's two matrices, comes as push constants.
struct qzrenderer_vulkan_bindings
{
    static constexpr uint32_t kCommonSet = 0;
    static constexpr uint32_t kCommonBlockBinding = 0; // "cu": dynamic uniform buffer
    static constexpr uint32_t kFirstStorageBinding = 1;
    static constexpr uint32_t kSecondStorageBinding = 2;
    static constexpr uint32_t kCustomBlockBinding = 0; // the shader's own uniforms: dynamic uniform buffer
    static constexpr uint32_t kPushConstantSize = 128; // "qz": modelview and projection × modelview
    static constexpr uint32_t kMaxTextureBindings = 16;
    static constexpr int32_t kNoSet = -1;

    // The texture set: binding n is the description's n-th sampler. kNoSet when the shader samples nothing.
    static int32_t TextureSet(const qzxglshader_description& description)
    {
        return description.samplers.IsEmpty() ? kNoSet : int32_t(kCommonSet) + 1;
    }

    // The set of the shader's own uniform block; kNoSet when it has no uniforms.
    static int32_t CustomSet(const qzxglshader_description& description)
    {
        if (description.uniforms.GetCount() == 0)
        {
            return kNoSet;
        }
        return TextureSet(description) == kNoSet ? int32_t(kCommonSet) + 1 : int32_t(kCommonSet) + 2;
    }

    // How many sets a pipeline layout of the shader holds.
    static uint32_t SetCount(const qzxglshader_description& description)
    {
        const int32_t custom = CustomSet(description);
        const int32_t texture = TextureSet(description);
        return uint32_t((custom != kNoSet ? custom : (texture != kNoSet ? texture : int32_t(kCommonSet))) + 1);
    }
};
