/*
 * Checks how a VkResult is turned into a name and how a failed one is reported. The expected
 * numbers are read at run time from the text of the installed Vulkan header, then passed through
 * the name lookup. The result check runs with a counting quit callback and a log capture, the
 * crash report with a capture alone. The callback and its counter outlive a single test, so the
 * test that uses them zeroes the counter first and unsets the callback last.
 */
#include "renderer/vulkan/qzrenderer_vulkan_result.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace
{
// The callback takes no arguments, so its count has to live outside the test body.
int resultQuitRequests = 0;

void CountResultQuit()
{
    ++resultQuitRequests;
}

// The values the published API header gives the result names, read from its text.
std::string ReadVulkanCoreHeader()
{
    // If the file can't be opened the returned text is empty, which the test takes as its cue to
    // skip.
    std::ifstream in("/usr/include/vulkan/vulkan_core.h");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(qzrenderer_vulkan_ResultName, MatchesThePublishedHeadersValues)
{
    const std::string header = ReadVulkanCoreHeader();
    if (header.empty())
    {
        GTEST_SKIP() << "libvulkan-dev is not installed";
    }
    const char* names[] = {"NOT_READY",
                           "TIMEOUT",
                           "EVENT_SET",
                           "EVENT_RESET",
                           "INCOMPLETE",
                           "SUBOPTIMAL_KHR",
                           "ERROR_OUT_OF_HOST_MEMORY",
                           "ERROR_OUT_OF_DEVICE_MEMORY",
                           "ERROR_INITIALIZATION_FAILED",
                           "ERROR_DEVICE_LOST",
                           "ERROR_MEMORY_MAP_FAILED",
                           "ERROR_LAYER_NOT_PRESENT",
                           "ERROR_EXTENSION_NOT_PRESENT",
                           "ERROR_FEATURE_NOT_PRESENT",
                           "ERROR_INCOMPATIBLE_DRIVER",
                           "ERROR_TOO_MANY_OBJECTS",
                           "ERROR_FORMAT_NOT_SUPPORTED",
                           "ERROR_SURFACE_LOST_KHR",
                           "ERROR_NATIVE_WINDOW_IN_USE_KHR",
                           "ERROR_OUT_OF_DATE_KHR",
                           "ERROR_INCOMPATIBLE_DISPLAY_KHR",
                           "ERROR_VALIDATION_FAILED_EXT",
                           "ERROR_INVALID_SHADER_NV"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        std::smatch match;
        // The word boundary and the " = " pin the whole name, and the group takes an optional
        // minus because error results are negative: "VK_ERROR_DEVICE_LOST = -4," yields "-4".
        const std::regex line(std::string("\\bVK_") + name + " = (-?[0-9]+),");
        ASSERT_TRUE(std::regex_search(header, match, line));
        const qzstring_view found = qzrenderer_vulkan_ResultName(VkResult(std::stol(match[1].str())));
        EXPECT_EQ(std::string(found.GetText(), found.GetLength()), name);
    }
}

TEST(qzrenderer_vulkan_ResultName, CallsSuccessAndUnlistedResultsUnknown)
{
    // Success shares the fallback name with unlisted errors, so the name alone can't tell a caller
    // that a call succeeded.
    for (const VkResult result : {VK_SUCCESS, VK_ERROR_FRAGMENTED_POOL})
    {
        const qzstring_view found = qzrenderer_vulkan_ResultName(result);
        EXPECT_EQ(std::string(found.GetText(), found.GetLength()), "UNKNOWN_ERROR");
    }
}

TEST(qzrenderer_vulkan_CheckResult, SuccessIsSilentAndFailuresAskToQuitEachTimeWithTheirLine)
{
    qzrenderer_vulkan_SetQuitRequest(&CountResultQuit);
    resultQuitRequests = 0;
    qztest_logcapture log;
    qzrenderer_vulkan_CheckResult(VK_SUCCESS, 12);
    EXPECT_EQ(log.GetText(), "");
    EXPECT_EQ(resultQuitRequests, 0);
    qzrenderer_vulkan_CheckResult(VK_ERROR_DEVICE_LOST, 4426);
    qzrenderer_vulkan_CheckResult(VK_ERROR_FRAGMENTED_POOL, 4441);
    // One request per failure: the second failure asks again although the first already did.
    EXPECT_EQ(resultQuitRequests, 2);
    EXPECT_EQ(log.Count("ERROR:  Fatal : VkResult is 'ERROR_DEVICE_LOST' at line 4426\n"), 1);
    EXPECT_EQ(log.Count("ERROR:  Fatal : VkResult is 'UNKNOWN_ERROR' at line 4441\n"), 1);
    // Later tests in the same process must not reach this counter through a leftover callback.
    qzrenderer_vulkan_SetQuitRequest(nullptr);
}

TEST(qzrenderer_vulkan_CrashReport, FramesTheMessageWithTheMemoryAndPipelineFigures)
{
    qztest_logcapture log;
    qzrenderer_vulkan_CrashReport(qzstring::ConstructFromChars(32, "submit failed"));
    EXPECT_TRUE(log.Contains("FATAL ERROR: vulkan crash message 'submit failed'\n"));
    EXPECT_TRUE(log.Contains("memb=0  mema=0  memt=0MB"));
    EXPECT_TRUE(log.Contains("  pl=0  pll=0  ds=0\n"));
    EXPECT_EQ(log.Count("================================================================================\n"), 2);
    EXPECT_FALSE(log.Contains("ERROR:  ")); // plain lines
}
