#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <cstdint>

class qzrenderer_vulkan;

// A shader's SPIR-V program: the first stage (vertex, or compute for a compute program) and an optional fragment
// stage, each with its module; entry point "main". Owned by the shared program record.
class qzrenderer_vulkan_program : public qzrenderer_resource
{
public:
    qzrenderer_vulkan_program(qzrenderer_vulkan& owner, const qzstring_u8& shaderName);
    ~qzrenderer_vulkan_program() override; // destroys both modules, unless its renderer took them back

    // The renderer's teardown, before its device goes: destroys the modules of every program of owner that is
    // still alive (a record held by a shader that outlives the renderer) and leaves those programs without
    // modules or renderer, so their own end later touches no device.
    static void ReleaseModulesOf(const qzrenderer_vulkan& owner);

    // Makes the module of a stage from checked SPIR-V words; false (and a null module) when the driver refuses.
    bool CreateStage(bool second, VkFlags stage, const qzlist<uint8_t>& code);

    bool IsCompute() const { return first_stage.stage == VK_SHADER_STAGE_COMPUTE_BIT; }

    bool HasFragment() const { return second_stage.module != nullptr; }

    qzrenderer_vulkan* renderer = nullptr;
    qzstring_u8 name;
    VkPipelineShaderStageCreateInfo first_stage = {};
    VkPipelineShaderStageCreateInfo second_stage = {};
};

// True when the bytes can be SPIR-V: a whole number of 32-bit words, at least one, the first the magic number.
bool qzrenderer_vulkan_IsSpirv(const qzlist<uint8_t>& bytes);
