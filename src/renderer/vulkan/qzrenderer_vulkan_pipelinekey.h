#pragma once
#include "renderer/qzrenderer_records.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <cstdint>

// The fixed-function state a pipeline is looked up by. In a draw context it also carries the last viewport and the
// viewport value of the state operations, which pipelines neither use nor compare (viewport and scissor are
// dynamic). A value record; one thread at a time.
struct qzrenderer_vulkan_pipelinekey
{
    const void* program = nullptr; // the shared program record of the shader drawn
    VkPipelineLayout pipeline_layout = nullptr;
    VkRenderPass render_pass = nullptr;
    uint8_t primitive = 1;         // 0 line list, 1 triangle list, 2 triangle strip
    uint8_t primitive_restart = 0; // strips only
    qzrenderer_pipelinestate raster;
    uint8_t color_mask = 15; // bits 1 red, 2 green, 4 blue, 8 alpha
    uint8_t stencil_enable = 0;
    uint8_t stencil_mode = 0; // 0 always pass and replace, 1 pass where equal, 2 pass where not equal
    uint8_t stencil_reference = 0;
    uint8_t msaa = 0; // 0 one sample, 1 two, 2 four, 3 eight, 4 eight with sample-rate shading
    uint8_t depth_bias_enable = 0;
    float depth_bias_constant = 1.0f;
    float depth_bias_slope = 1.0f;
    int32_t viewport[4] = {0, 0, 100, 100}; // x, y, width, height in pixels
    float viewport_value = 0.0f;
    qzxglvertexformat vertex_format;

    // Same program, pipeline layout and render pass, every state byte, both depth-bias factors, and the vertex
    // format's stride, layout key and words (the key alone holds no component type). Viewport values do not count.
    bool Equals(const qzrenderer_vulkan_pipelinekey& other) const;
};
