#pragma once
#include "core/qzlist.h"
#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkanrenderpass.h"
#include "xgl/qzxglshader.h"
#include "xgl/qzxglshader_description.h"
#include "xgl/qzxglshader_programref.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A surfaceless lavapipe renderer that preloaded the built modules (QZ_SHADER_VULKAN_DIR), with a colour-only
// render pass of one sample for the draws' pipelines. Tests only; one thread.
struct qztest_vulkandrawworld
{
    qztest_vulkandrawworld()
    {
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        const std::string modules = std::string(QZ_SHADER_VULKAN_DIR) + "/";
        ok = renderer.Init(qzstring::ConstructFromChars(4096, modules.c_str()), qzstring(), false, true);
        if (!ok)
        {
            return;
        }
        // Keeps the driver's name on what it holds until the process ends (the leak check's system list).
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD);
        pass = qztest_ColourRenderPass(renderer.device);
        ok = pass != nullptr;
    }

    ~qztest_vulkandrawworld()
    {
        if (pass != nullptr)
        {
            renderer.PurgePipelinesForRenderPass(pass);
            qzvk.vkDestroyRenderPass(renderer.device, pass, nullptr);
        }
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    }

    qztest_vulkandrawworld(const qztest_vulkandrawworld&) = delete;
    qztest_vulkandrawworld& operator=(const qztest_vulkandrawworld&) = delete;

    qzxglshader* Preloaded(const char* name)
    {
        for (const auto& shader : renderer.preloaded_shaders)
        {
            if (shader->GetName() == qzstring_u8::ConstructFromCString(name))
            {
                return shader.get();
            }
        }
        ADD_FAILURE() << name << " was not preloaded";
        return nullptr;
    }

    // The kinds of a list's records in order.
    static std::vector<uint8_t> Kinds(const qzrenderer_vulkan_commandlist& list)
    {
        std::vector<uint8_t> kinds;
        for (const qzrenderer_vulkan_commandlist::entry& entry : list.GetEntries())
        {
            kinds.push_back(entry.kind);
        }
        return kinds;
    }

    // The 32-bit word at index of the record of entry.
    static uint32_t Word(qzrenderer_vulkan_commandlist& list, uint64_t entry, uint32_t index)
    {
        uint32_t word = 0;
        std::memcpy(&word, list.GetData() + list.GetEntries()[entry].offset + index * 4, 4);
        return word;
    }

    // The index of the last record of kind; the entry count when there is none.
    static uint64_t Last(const qzrenderer_vulkan_commandlist& list, uint8_t kind)
    {
        for (uint64_t i = list.GetEntryCount(); i-- > 0;)
        {
            if (list.GetEntries()[i].kind == kind)
            {
                return i;
            }
        }
        return list.GetEntryCount();
    }

    // The vertex format that feeds every input of the shader's program as floats.
    static qzxglvertexformat FloatFormat(const qzxglshader& shader)
    {
        qzxglvertexformat format;
        format.Clear();
        for (const qzxglshader_vertexinput& input : shader.GetProgram().GetRecord()->description.vertex_inputs)
        {
            format.AddAttribute(input.location, qzxglvertexformat::kTypeFloat, input.components);
        }
        format.Finish();
        return format;
    }

    qzrenderer_vulkan renderer;
    bool ok = false;
    VkRenderPass pass = nullptr;
};

#define QZTEST_VULKAN_DRAW_WORLD(name)                                                                                 \
    if (!qztest_vulkan::HasLavapipe())                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << "no lavapipe";                                                                                 \
    }                                                                                                                  \
    qztest_vulkandrawworld name;                                                                                       \
    ASSERT_TRUE(name.ok)
