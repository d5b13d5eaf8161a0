#pragma once
#include "platform/qzsyswin_handover.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Vulkan for the tests: Mesa's software device (lavapipe) alone, with the Khronos validation layer switched on
// through the loader's environment and writing to a file of its own; any message it writes fails the test that
// was running. Register once per program:
//     static ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new qztest_vulkan);
// Tests only; main thread.
class qztest_vulkan : public ::testing::Environment
{
public:
    static constexpr const char* kLavapipeIcd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

    void SetUp() override
    {
        setenv("VK_ICD_FILENAMES", kLavapipeIcd, 1);
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        const std::string folder = "/tmp/qztest_vulkan_" + std::to_string(getpid());
        std::string command = "mkdir -p " + folder;
        ASSERT_EQ(std::system(command.c_str()), 0);
        LayerLog() = folder + "/validation.log";
        std::ofstream settings(folder + "/vk_layer_settings.txt");
        settings << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                 << "khronos_validation.log_filename = " << LayerLog() << "\n"
                 << "khronos_validation.report_flags = error,warn\n";
        settings.close();
        setenv("VK_LAYER_SETTINGS_PATH", (folder + "/vk_layer_settings.txt").c_str(), 1);
        std::remove(LayerLog().c_str());
        Folder() = folder;
    }

    void TearDown() override
    {
        const std::string command = "rm -rf " + Folder();
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The validation layer's text since the last call; emptied.
    static std::string TakeLayerLog()
    {
        std::ifstream in(LayerLog());
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::ofstream truncate(LayerLog(), std::ios::trunc);
        return text.str();
    }

    static bool HasLavapipe() { return access(kLavapipeIcd, R_OK) == 0; }

    static std::string& Folder()
    {
        static std::string path;
        return path;
    }

    static std::string& LayerLog()
    {
        static std::string path;
        return path;
    }
};

// Fails the test when the validation layer wrote anything during it.
class qztest_vulkan_layercheck : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override { qztest_vulkan::TakeLayerLog(); }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const std::string text = qztest_vulkan::TakeLayerLog();
        EXPECT_EQ(text, "") << "validation layer messages";
    }
};

// Swaps the program's function table for one the test fills with fakes, and puts the loaded one back after.
class qztest_vulkan_faketable
{
public:
    qztest_vulkan_faketable()
        : m_Saved(qzvk)
    {
        qzvk = qzvk_functions();
    }

    ~qztest_vulkan_faketable() { qzvk = m_Saved; }

    qztest_vulkan_faketable(const qztest_vulkan_faketable&) = delete;
    qztest_vulkan_faketable& operator=(const qztest_vulkan_faketable&) = delete;

private:
    qzvk_functions m_Saved;
};

// Names the loader the next start opens, and puts the variable back after.
class qztest_vulkan_loader
{
public:
    explicit qztest_vulkan_loader(const std::string& path, const std::string& hidden = "")
    {
        setenv("RCSIM_VULKAN_LOADER", path.c_str(), 1);
        setenv("QZTEST_VK_HIDE", hidden.c_str(), 1);
    }

    ~qztest_vulkan_loader()
    {
        unsetenv("RCSIM_VULKAN_LOADER");
        unsetenv("QZTEST_VK_HIDE");
    }

    qztest_vulkan_loader(const qztest_vulkan_loader&) = delete;
    qztest_vulkan_loader& operator=(const qztest_vulkan_loader&) = delete;
};
