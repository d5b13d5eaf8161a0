/*
 * Tests how an OpenGL context is made and the helpers that read its version, video memory,
 * extensions and renderer name. The driver tests go through InitOnRenderThread, which copies the
 * renderer's state into an init_outcome before the context is released, and compare that copy with
 * the captured log. MESA_GL_VERSION_OVERRIDE picks which of them run: the 4.5 tests without it,
 * one matching test each for 4.1, 2.1 and 2.0. The hand-over state outlives a single test, so it
 * is set back to kNothing after every Init.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "platform/qzplatform_glcontext.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzsysopengl.h"
#include "renderer/opengl/qzwinogl.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
::testing::Environment* const glWindow = ::testing::AddGlobalTestEnvironment(new qztest_glwindow);

using contextprofile = qzrenderer_opengl_capabilities::profile;

// An unset variable becomes an empty string, because a std::string must not be built from nullptr.
// The tests therefore treat unset and set-but-empty alike.
std::string GetVersionOverride()
{
    const char* value = std::getenv("MESA_GL_VERSION_OVERRIDE");
    return value != nullptr ? value : "";
}

// What one initialisation on the render thread left behind.
struct init_outcome
{
    bool ok = false;
    int32_t version = 0;
    qzrenderer_opengl_capabilities caps;
    int32_t maxTextureSize = 0;
    // Starts below zero so that the 0.0 expected for filtering switched off cannot come from a
    // field that was never filled.
    float maxAnisotropy = -1.0f;
    std::string vendor;
    bool failureEmpty = false;
    bool failureIsFatal = false; // the text for a driver without a usable context
    // Read right after Init, because InitOnRenderThread sets the state back to kNothing before it
    // returns.
    int32_t stateAfter = -1;
    // A function that resolves is no proof of support: the 4.5 test expects true here and still no
    // "(dsa ext) " in the log.
    bool bindMultiTextureResolves = false;
    bool fencesLoaded = false; // glFenceSync, glClientWaitSync and glDeleteSync
    // The tests expect 1 both when an attempt is accepted and when all of them fail, so refused
    // attempts must not recreate the window again.
    int32_t recreations = 0;
};

// Runs one Init and Release inside RunAsRenderThread and returns copies of what the tests ask
// about, since renderer, holder and failure end with the lambda. The lambda writes to outcome by
// reference, so it must have finished before RunAsRenderThread returns.
init_outcome InitOnRenderThread(bool verticalSync)
{
    init_outcome outcome;
    outcome.recreations = qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            qzwinogl holder;
            qzstring failure;
            // With a stale text in place, failureEmpty shows that Init cleared it, not merely that
            // nothing was written.
            failure.AssignChars(5, "stale");
            outcome.ok = holder.Init(renderer, failure, verticalSync, nullptr);
            outcome.version = renderer.GetApiVersion();
            outcome.caps = renderer.GetCapabilities();
            outcome.maxTextureSize = renderer.GetMaxTextureSize();
            outcome.maxAnisotropy = renderer.GetMaxAnisotropy();
            outcome.vendor = std::string(renderer.GetVendorText().GetData(), renderer.GetVendorText().GetLength());
            outcome.failureEmpty = failure.IsEmpty();
            outcome.failureIsFatal = failure == qzsysopengl::TextOpenGLDriverFatal().GetText();
            outcome.stateAfter = qzsyswin_handover::GetState();
            outcome.bindMultiTextureResolves = qzplatform_glcontext::GetProcAddress("glBindMultiTextureEXT") != nullptr;
            // Asks the loaded table itself, because qzgl() may return a table installed in its
            // place.
            const qzwinogl_functions& loaded = qzwinogl_functions::GetLoaded();
            outcome.fencesLoaded =
                loaded.glFenceSync != nullptr && loaded.glClientWaitSync != nullptr && loaded.glDeleteSync != nullptr;
            // Follows the last read, so that the capabilities, the lookup and the loaded table are
            // seen as Init left them.
            holder.Release();
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    return outcome;
}

// The core-profile extension list that glxinfo prints for the display the tests run on.
std::string ReadGlxinfoCoreExtensions()
{
    // Where glxinfo is not installed the shell still starts, so popen succeeds and the pipe is
    // merely empty; that case ends at the heading check below.
    FILE* pipe = popen("glxinfo 2>/dev/null", "r");
    if (pipe == nullptr)
    {
        return std::string();
    }
    std::string all;
    char chunk[4096];
    // fread gives 0 at the end of the output or on an error. Longer reports arrive in several
    // chunks, and append takes the byte count because chunk has no terminator.
    for (size_t got = 0; (got = fread(chunk, 1, sizeof(chunk), pipe)) > 0;)
    {
        all.append(chunk, got);
    }
    pclose(pipe);
    const size_t heading = all.find("OpenGL core profile extensions:");
    // An empty result lets the calling test stop with a clear message instead of comparing flags
    // with nothing.
    if (heading == std::string::npos)
    {
        return std::string();
    }
    std::string list;
    // Stands on the newline before the line to be looked at, so all[at + 1] is that line's first
    // character. An empty line or the next heading has no space there and ends the list.
    size_t at = all.find('\n', heading);
    // The list is the indented lines under the heading, names separated by ", ".
    while (at != std::string::npos && at + 1 < all.size() && all[at + 1] == ' ')
    {
        const size_t end = all.find('\n', at + 1);
        // The length leaves out both newlines: with at = 10 and end = 25 the line is the 14
        // characters from 11 to 24. A last line without a newline is taken to the end of the text.
        std::string line = all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        for (char& c : line)
        {
            // HasExtension is given names separated by spaces, so commas have to go: "GL_ARB_sync,
            // GL_EXT_texture_array" becomes the same two names with two spaces between them.
            c = c == ',' ? ' ' : c;
        }
        list += line + " ";
        at = end;
    }
    return list;
}
} // namespace

// The expected number is major * 10 + minor, so 4 and 5 give 45. Zero integers leave the text to
// decide, and its first number pair counts: "2.1.0 Build 8.17" gives 21. A lone "4" has no minor
// part and gives 0, as does a null text.
TEST(qzwinogl, ReadVersionTakesTheIntegersOrElseTheText)
{
    struct version_case
    {
        int32_t major;
        int32_t minor;
        const char* text;
        int32_t expected;
    };

    const version_case cases[] = {
        {4, 5, "4.5 (Core Profile) Mesa 22.3.6", 45},
        {3, 3, "", 33},
        {0, 0, "2.1.0 Build 8.17", 21},
        {0, 0, "2.1 Mesa 22.3.6", 21},
        {0, 0, "OpenGL ES 3.2 Mesa", 32},
        {0, 0, "no digits here", 0},
        {0, 0, "4", 0},
        {0, 0, "", 0},
        {0, 0, nullptr, 0},
    };
    for (const version_case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        // A new capture for each case keeps the lines of earlier cases out of the checks below.
        qztest_logcapture log;
        EXPECT_EQ(qzwinogl::ReadVersion(c.major, c.minor, c.text), c.expected);
        // Each case logs one of the two lines: the malformed one goes with 0, the version one with
        // any other result.
        EXPECT_EQ(log.Contains("(opengl version=string malformed)"), c.expected == 0);
        EXPECT_EQ(log.Contains("  gl: (version "), c.expected != 0);
    }
}

// The second argument is the fallback, 7 because no accepted figure here converts to it. Accepted
// figures are divided by 1024 and rounded down: 131073 gives 128 and 33554432 gives 32768. One
// step outside that range, at 131072 or 33554433, the fallback returns, as it does for 0 and -1.
TEST(qzwinogl, VideoMemoryCountsOnlyPlausibleFigures)
{
    const std::pair<int64_t, uint32_t> cases[] = {
        {131072, 7}, {131073, 128}, {262144, 256}, {33554432, 32768}, {33554433, 7}, {-1, 7}, {0, 7},
    };
    for (const auto& [kibibytes, expected] : cases)
    {
        SCOPED_TRACE(kibibytes);
        EXPECT_EQ(qzwinogl::VideoMemoryFromKiB(kibibytes, 7), expected);
    }
}

// The rejected names all occur inside the list, so a plain substring search would accept them:
// GL_ARB_draw_buffers begins a longer name, ARB_sync ends one and GL_ARB_syn is cut short. The
// empty name needs its own refusal, since find reports it at position 0.
TEST(qzwinogl, HasExtensionMatchesWholeNamesOnly)
{
    const std::string list = "GL_ARB_draw_buffers_blend GL_ARB_sync GL_EXT_texture_array ";
    const std::pair<const char*, bool> cases[] = {
        {"GL_ARB_sync", true},
        {"GL_EXT_texture_array", true},
        {"GL_ARB_draw_buffers", false},
        {"ARB_sync", false},
        {"GL_ARB_syn", false},
        {"", false},
        {"GL_ARB_draw_buffers_blend", true},
    };
    for (const auto& [name, listed] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzwinogl::HasExtension(list, name), listed);
    }
}

// The driver name has to match as a whole word, so "llvmpipeline" is refused. Mentioning LLVM is
// not enough either: the AMD row names LLVM 15.0.6 and is hardware.
TEST(qzwinogl, IsSoftwareRasterizerKnowsMesasSoftwareDriversByName)
{
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"llvmpipeline", false},
        {"", false},
    };
    for (const auto& [renderer, software] : cases)
    {
        SCOPED_TRACE(renderer);
        EXPECT_EQ(qzwinogl::IsSoftwareRasterizer(renderer), software);
    }
}

TEST(qzwinogl, NoWindowGivesTheFatalTextAndOneErrorLine)
{
    qztest_logcapture log;
    qzrenderer_opengl renderer;
    qzwinogl holder;
    qzstring failure;
    const std::atomic<bool> stop = true; // nobody answers the hand-over
    EXPECT_FALSE(holder.Init(renderer, failure, false, &stop));
    // Done before the checks so that whatever state Init left behind does not reach the next test.
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    EXPECT_FALSE(holder.IsCreated());
    EXPECT_TRUE(failure == qzsysopengl::TextOpenGLDriverFatal().GetText());
    EXPECT_EQ(log.Count("ERROR:"), 1);
    EXPECT_EQ(renderer.GetApiVersion(), 0);
}

// The figures belong to llvmpipe: a texture limit of 16384, cut to 4096, and an anisotropy of 16,
// switched off. On another driver they need not hold.
TEST(qzwinogl, Makes45CoreContextWithTheFeaturesOfLlvmpipe)
{
    if (!GetVersionOverride().empty())
    {
        GTEST_SKIP() << "the driver's own version is overridden";
    }
    qztest_logcapture log;
    const init_outcome outcome = InitOnRenderThread(false);
    // Stops here on failure, because the fields checked below would then describe no context and
    // only add misleading failures.
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.failureEmpty);
    EXPECT_EQ(outcome.recreations, 1);
    EXPECT_EQ(outcome.stateAfter, qzsyswin_handover::kWindowRecreated);
    EXPECT_EQ(outcome.version, 45);
    EXPECT_EQ(outcome.caps.profile_kind, contextprofile::core);
    EXPECT_TRUE(log.Contains("  (trying OpenGL Core 4.5= ok) "));
    for (const char* label : {"(dsa arb) ", "(buffer storage) ", "(compute) ", "(clipcontrol) ", "(debug output) "})
    {
        SCOPED_TRACE(label);
        EXPECT_TRUE(log.Contains(label));
    }
    EXPECT_FALSE(log.Contains("(bindless texture) "));
    EXPECT_FALSE(outcome.caps.bindless_texture);
    // The entry point resolves, but the core profile does not list the extension.
    EXPECT_TRUE(outcome.bindMultiTextureResolves);
    EXPECT_FALSE(log.Contains("(dsa ext) "));
    EXPECT_EQ(outcome.maxTextureSize, 4096);
    EXPECT_TRUE(log.Contains("  gl: reducing max texture size from 16384 to 4096\n"));
    EXPECT_TRUE(outcome.caps.layered_rendering);
    // llvmpipe offers 16, but its anisotropic filtering stalls frames for minutes on a grazing ground.
    EXPECT_TRUE(log.Contains("(anisotropic filter of 16.00) (anisotropic filter off on the software rasterizer) "));
    EXPECT_EQ(outcome.maxAnisotropy, 0.0f);
    // A virtual display takes no swap interval; that costs the interval, not the renderer.
    EXPECT_EQ(log.Contains("(error setting SDL_GL_SetSwapInterval to 0)"), !outcome.caps.swap_control);
    EXPECT_FALSE(log.Contains("(opengl driver misses required features)"));
}

// The expected values come from glxinfo, a separate program, so a mistake in the renderer's own
// reading of the extensions shows up as a difference.
TEST(qzwinogl, FlagsAgreeWithTheCoreProfileListOfGlxinfo)
{
    if (!GetVersionOverride().empty())
    {
        GTEST_SKIP() << "glxinfo would list the overridden driver's extensions differently";
    }
    const std::string listed = ReadGlxinfoCoreExtensions();
    // With an empty list every has() would be false, and the failures would blame the flags
    // instead of the missing tool.
    ASSERT_FALSE(listed.empty()) << "glxinfo (mesa-utils) printed no core-profile extension list";
    const init_outcome outcome = InitOnRenderThread(false);
    ASSERT_TRUE(outcome.ok);
    const qzrenderer_opengl_capabilities& caps = outcome.caps;
    auto has = [&](const char* name) { return qzwinogl::HasExtension(listed, name); };

    struct flag_case
    {
        const char* name;
        bool flag;
        // Either a lookup in the glxinfo list or a constant, where the listing does not decide.
        // Where two lookups are joined by ||, one listed name is enough.
        bool expected;
    };

    const flag_case cases[] = {
        {"direct state access", caps.direct_state_access, has("GL_ARB_direct_state_access")},
        {"texture storage", caps.texture_storage, has("GL_ARB_texture_storage")},
        {"buffer storage", caps.buffer_storage, true},
        {"compute", caps.compute, true},
        {"clip control", caps.clip_control, has("GL_ARB_clip_control")},
        {"polygon offset clamp", caps.polygon_offset_clamp, has("GL_EXT_polygon_offset_clamp")},
        {"invalidate subdata", caps.invalidate_subdata, has("GL_ARB_invalidate_subdata")},
        {"draw indirect", caps.draw_indirect, has("GL_ARB_draw_indirect")},
        {"multi-draw indirect", caps.multi_draw_indirect,
         has("GL_AMD_multi_draw_indirect") || has("GL_EXT_multi_draw_indirect")},
        {"explicit uniform location", caps.explicit_uniform_location, has("GL_ARB_explicit_uniform_location")},
        {"seamless cube maps", caps.seamless_cube_map,
         has("GL_ARB_seamless_cube_map") || has("GL_AMD_seamless_cubemap_per_texture")},
        {"stereo view", caps.stereo_view_rendering, has("GL_NV_stereo_view_rendering")},
        // What a 4.5 core context has whether listed or not.
        {"texture arrays", caps.texture_array, true},
        {"gpu shader4", caps.gpu_shader4, true},
        {"rgtc", caps.texture_rgtc, true},
        {"uniform buffers", caps.uniform_buffer_object, true},
        {"instanced draws", caps.draw_instanced, true},
        {"base-vertex draws", caps.draw_base_vertex, true},
        {"packed vertices", caps.packed_vertex_2_10_10_10, true},
        {"texture buffers", caps.texture_buffer_object, true},
        {"occlusion queries", caps.occlusion_query, true},
        {"primitive restart", caps.primitive_restart, true},
        {"debug output", caps.debug_output, true},
        // Found or not, the drawing code has no path for these.
        {"bindless", caps.bindless_texture, false},
        {"multi-bind", caps.multi_bind, false},
        {"attribute binding", caps.vertex_attrib_binding, false},
        {"unified memory", caps.unified_memory, false},
        {"indexed viewports", caps.viewport_indexed, false},
    };
    for (const flag_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.flag, c.expected);
    }
}

// The attempts above 4.1 are refused first, which gives two "fail) " entries before the single "
// ok) " of the 4.1 core attempt.
TEST(qzwinogl, FallsBackTo41WhenTheDriverOffersNoMore)
{
    if (GetVersionOverride() != "4.1")
    {
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=4.1";
    }
    qztest_logcapture log;
    const init_outcome outcome = InitOnRenderThread(false);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(log.Count("fail) "), 2);
    EXPECT_EQ(log.Count(" ok) "), 1);
    EXPECT_TRUE(log.Contains("  (trying OpenGL Core 4.1= ok) "));
    EXPECT_EQ(outcome.version, 41);
    EXPECT_EQ(outcome.caps.profile_kind, contextprofile::core);
    EXPECT_EQ(outcome.recreations, 1);
}

// GL_MAJOR_VERSION and GL_MINOR_VERSION came with OpenGL 3.0, so a 2.1 context cannot answer them
// and the version has to come from the text.
TEST(qzwinogl, ReadsTheVersionTextOfA21Context)
{
    if (GetVersionOverride() != "2.1")
    {
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=2.1";
    }
    qztest_logcapture log;
    const init_outcome outcome = InitOnRenderThread(false);
    ASSERT_TRUE(outcome.ok);
    uint32_t attempts = 0;
    qzwinogl::GetAttempts(attempts);
    // The 2.1 attempt is expected to be the last one, so all others fail before it: six attempts
    // would mean five failures. Asking GetAttempts keeps this right when the list grows ahead of
    // it.
    EXPECT_EQ(log.Count("fail) "), int(attempts) - 1);
    EXPECT_TRUE(log.Contains("  (trying OpenGL Compatibility 2.1= ok) "));
    EXPECT_EQ(outcome.version, 21);
    EXPECT_EQ(outcome.caps.profile_kind, contextprofile::compatibility);
    EXPECT_TRUE(log.Contains("  (compatibility profile)"));
    EXPECT_FALSE(log.Contains("  (core profile)"));
    // The legacy path goes by the compatibility list, which names the EXT form of direct state access only.
    EXPECT_TRUE(log.Contains("(vertexbufferobject) "));
    EXPECT_TRUE(log.Contains("(framebuffer) "));
    EXPECT_TRUE(log.Contains("(dsa ext) "));
    EXPECT_FALSE(log.Contains("(dsa arb) "));
    // The flag stands for the ARB form alone, so it stays false although the EXT form was logged.
    EXPECT_FALSE(outcome.caps.direct_state_access);
    EXPECT_FALSE(log.Contains("(opengl driver misses required features)"));
    // The stream buffers fence every frame; the extension's functions are loaded where the core block is not.
    EXPECT_TRUE(log.Contains("(sync) "));
    EXPECT_TRUE(outcome.fencesLoaded);
}

// An override of 2.0 makes even the closing 2.1 attempt fail, so the failures equal the number of
// attempts.
TEST(qzwinogl, NoAcceptedAttemptGivesTheFatalTextAndOneErrorLine)
{
    if (GetVersionOverride() != "2.0")
    {
        GTEST_SKIP() << "needs MESA_GL_VERSION_OVERRIDE=2.0";
    }
    qztest_logcapture log;
    const init_outcome outcome = InitOnRenderThread(false);
    EXPECT_FALSE(outcome.ok);
    uint32_t attempts = 0;
    qzwinogl::GetAttempts(attempts);
    EXPECT_EQ(log.Count("fail) "), int(attempts));
    // Refused attempts are logged as "fail) " only; the error line is written once, for the
    // outcome as a whole.
    EXPECT_EQ(log.Count("ERROR:"), 1);
    EXPECT_TRUE(outcome.failureIsFatal);
    EXPECT_EQ(outcome.version, 0);
    // The window was recreated, so the fatal text comes from the refused attempts and not from a
    // missing window as in the test without one.
    EXPECT_EQ(outcome.recreations, 1);
}
