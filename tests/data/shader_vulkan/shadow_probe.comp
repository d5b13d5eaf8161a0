#version 450
// Samples a depth array through its comparison sampler once per probe: probe i holds u, v, layer and the reference
// depth, and result i receives the comparison's outcome.
layout(local_size_x = 1) in;

layout(set = 0, binding = 0) uniform sampler2DArrayShadow shadow_map;

layout(std430, set = 0, binding = 1) buffer probe_block
{
    vec4 probes[8];
    float results[8];
};

void main()
{
    const uint i = gl_GlobalInvocationID.x;
    // Compute shaders have no derivatives: explicit zero gradients sample the top level.
    results[i] = textureGrad(shadow_map, probes[i], vec2(0.0), vec2(0.0));
}
