#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkanmodulesrenderer.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The modules renderer on lavapipe, for the tests: the driver kept loaded, and look-ups that fail the test.
struct qztest_vulkandrawworld : qztest_vulkanmodulesrenderer
{
    qztest_vulkandrawworld()
    {
        if (started)
        {
            // Keeps the driver's name on what it holds until the process ends (the leak check's system list).
            dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD);
        }
        ok = started;
    }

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

    bool ok = false;
};

#define QZTEST_VULKAN_DRAW_WORLD(name)                                                                                 \
    if (!qztest_vulkan::HasLavapipe())                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << "no lavapipe";                                                                                 \
    }                                                                                                                  \
    qztest_vulkandrawworld name;                                                                                       \
    ASSERT_TRUE(name.ok)
