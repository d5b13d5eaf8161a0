/*
 * Checks the renderer in two ways. The recorded tests swap the GL function table for one that
 * writes calls down as text, then compare that text, so they prove which driver calls are made and
 * which the state cache suppresses. The others run Init on a render thread with a real context,
 * copy results into locals captured by reference, and check them once the thread's work is done.
 * The state cache, shader lists and window hand-over state are shared by the whole process, so
 * tests must leave them as they found them.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "platform/qzplatform_glcontext.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzsysopengl.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "support/qztest_glreadback.h"
#include "support/qztest_glrecorder.h"
#include "support/qztest_glwindow.h"
#include "support/qztest_logcapture.h"
#include "xgl/shaders/qzxglshader_definelist.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_programlist.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(QZ_SANITIZER_RUNTIME)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using glcalls = std::vector<std::string>;

// Expected in the shader define list once while a renderer runs with reversed depth, and not at
// all otherwise.
const qzstring_u8 kReversedDefine = "QZ_SHADER_USE_DEPTH_REVERSED";

// A renderer with a fresh state cache and the recording table, no context.
class recorded
{
public:
    // The members are built before this body runs, so the recording table is already in place when
    // the cache is created and the depth direction is set.
    recorded(bool reversed = false)
    {
        qzrenderer_opengl_statecache::Create();
        renderer.SetDepthReversed(reversed);
    }

    // Runs before the members are destroyed: the cache goes first, then the renderer, then the
    // recorder. The renderer's destructor therefore finds no cache here.
    ~recorded() { qzrenderer_opengl_statecache::Destroy(); }

    // Lets a test seed or inspect cached values without going through the renderer. The pointer is
    // not checked, because the constructor has created the cache.
    qzrenderer_opengl_statecache& Cache() { return *qzrenderer_opengl_statecache::Get(); }

    // Declared before the renderer so that it is built first and destroyed last; calls made while
    // the renderer goes away still land in the recorder.
    qztest_glrecorder gl;
    qzrenderer_opengl renderer;
};

// Tells the context tests which outcome to expect. Mesa drops an extension listed with a leading
// minus, and the renderer then has to run with ordinary depth. An unset variable counts as not
// removed.
bool IsClipControlRemoved()
{
    const char* value = std::getenv("MESA_EXTENSION_OVERRIDE");
    return value != nullptr && std::string(value).find("-GL_ARB_clip_control") != std::string::npos;
}

// Being set is enough, whatever the value. The tests that need a real context skip then, since the
// version they would get is no longer the driver's own.
bool IsVersionOverridden()
{
    return std::getenv("MESA_GL_VERSION_OVERRIDE") != nullptr;
}
} // namespace

TEST(qzrenderer_opengl, SamePipelineRecordTwiceCallsTheDriverOnce)
{
    recorded r;
    qzrenderer_pipelinestate state;
    // The values are picked to differ from a fresh cache, so that every group of state shows up in
    // the record. Cull mode 0 yields just the disable and no glCullFace, as the face does not
    // matter while culling is off.
    state.blend = qzrenderer_blendstate{1, 1, 1, 7, 3, 6};
    state.cull_mode = 0;
    state.depth_test_disabled = 1;
    state.depth_write_disabled = 1;
    state.depth_function = 1;
    r.renderer.gl_PipelineStateSet(nullptr, state);
    const glcalls first = {
        "glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE)",
        "glEnable(GL_BLEND)",
        "glBlendFuncSeparate(1, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, 769)",
        "glDisable(GL_CULL_FACE)",
        "glDisable(GL_DEPTH_TEST)",
        "glDepthMask(false)",
        "glDepthFunc(GL_EQUAL)",
    };
    // Take also empties the record, so the next check sees nothing but the calls made after this
    // point.
    EXPECT_EQ(r.gl.Take(), first);
    r.renderer.gl_PipelineStateSet(nullptr, state);
    EXPECT_TRUE(r.gl.Take().empty());
    // The parts form shares the cache with the record form.
    r.renderer.gl_PipelineStateSetParts(nullptr, state.blend, 0, true, true, 1);
    // The two true arguments stand for the disabled flags set to 1 above, so this is the same
    // state once more and must count as a repeat.
    EXPECT_TRUE(r.gl.Take().empty());
}

TEST(qzrenderer_opengl, CullModeChangesCallOnlyWhatDiffers)
{
    struct cull_case
    {
        uint8_t from;
        uint8_t to;
        glcalls expected;
    };

    // Mode 0 is off, 1 culls front faces and 2 culls back faces. A fresh cache holds 2, and
    // switching culling off leaves the driver's face alone. That is why 0 -> 2 needs just the
    // enable, the face still being GL_BACK, while 0 -> 1 needs the enable and a new face.
    const cull_case cases[] = {
        {2, 1, {"glCullFace(GL_FRONT)"}},
        {1, 2, {"glCullFace(GL_BACK)"}},
        {2, 0, {"glDisable(GL_CULL_FACE)"}},
        {0, 2, {"glEnable(GL_CULL_FACE)"}},
        {0, 1, {"glEnable(GL_CULL_FACE)", "glCullFace(GL_FRONT)"}},
        {2, 2, {}},
    };
    for (const cull_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        recorded r;
        qzrenderer_blendstate blend;
        r.renderer.gl_PipelineStateSetParts(nullptr, blend, c.from, false, false, 0);
        // Throws away the calls that led to the starting mode, leaving the change to the second
        // mode as the sole thing compared.
        r.gl.Take();
        r.renderer.gl_PipelineStateSetParts(nullptr, blend, c.to, false, false, 0);
        EXPECT_EQ(r.gl.Take(), c.expected);
    }
}

// A depth code with no GL function behind it is still stored. The driver keeps its old function,
// but the cache no longer matches a known code.
TEST(qzrenderer_opengl, UnknownDepthCodeChangesOnlyTheCache)
{
    for (const bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed);
        recorded r(reversed);
        qzrenderer_blendstate blend;
        r.renderer.gl_PipelineStateSetParts(nullptr, blend, 2, false, false, 2);
        EXPECT_TRUE(r.gl.Take().empty());
        EXPECT_EQ(r.Cache().depth_function, 2);
        // With 2 in the cache, code 0 counts as a change and the function is sent. Had the unknown
        // code not been stored, this could have passed for a repeat.
        r.renderer.gl_PipelineStateSetParts(nullptr, blend, 2, false, false, 0);
        EXPECT_EQ(r.gl.Take(), glcalls{reversed ? "glDepthFunc(GL_GREATER)" : "glDepthFunc(GL_LESS)"});
    }
}

// Guards the offset the cache starts with. If it began at (1, 1), this first request would look
// like a repeat and glPolygonOffset would be skipped, leaving the decals without an offset.
TEST(qzrenderer_opengl, FirstPolygonOffsetOfOneAndOneReachesTheDriver)
{
    // The driver starts at (0, 0); the decals' (-1, 1) becomes (1, 1) with reversed depth.
    recorded r(true);
    r.renderer.gl_PolygonOffsetEnable(nullptr, -1.0f, 1.0f);
    EXPECT_EQ(r.gl.Take(), (glcalls{"glEnable(GL_POLYGON_OFFSET_FILL)", "glPolygonOffset(1, 1)"}));
}

TEST(qzrenderer_opengl, PolygonOffsetPullsTowardsTheViewerEitherWay)
{
    for (const bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed);
        recorded r(reversed);
        r.renderer.gl_PolygonOffsetEnable(nullptr, 2.0f, 1.0f);
        // Ordinary depth negates the second argument and reversed depth the first, so (2, 1)
        // becomes (2, -1) or (-2, 1). The two are mirror images because nearer means a smaller
        // depth in one case and a larger one in the other.
        const glcalls expected = {"glEnable(GL_POLYGON_OFFSET_FILL)",
                                  reversed ? "glPolygonOffset(-2, 1)" : "glPolygonOffset(2, -1)"};
        EXPECT_EQ(r.gl.Take(), expected);
        r.renderer.gl_PolygonOffsetEnable(nullptr, 2.0f, 1.0f);
        EXPECT_TRUE(r.gl.Take().empty());
        // Disabled twice on purpose: one glDisable is expected, so the second request has to be
        // recognised as a repeat.
        r.renderer.gl_PolygonOffsetDisable(nullptr);
        r.renderer.gl_PolygonOffsetDisable(nullptr);
        EXPECT_EQ(r.gl.Take(), glcalls{"glDisable(GL_POLYGON_OFFSET_FILL)"});
    }
}

TEST(qzrenderer_opengl, ViewportOfTheSameRectangleMakesNoCall)
{
    recorded r;
    r.renderer.gl_ViewportSet(nullptr, qzrenderer_rect{0, 0, 640, 480, 1.25f});
    EXPECT_EQ(r.gl.Take(), glcalls{"glViewport(0, 0, 640, 480)"});
    r.renderer.gl_ViewportSet(nullptr, qzrenderer_rect{0, 0, 640, 480, 2.0f});
    EXPECT_TRUE(r.gl.Take().empty());
    // The aspect takes no part in the comparison, and a skipped call stores nothing. The cache
    // thus keeps 1.25 from the first call, not the 2.0 of the second; code that reads the cached
    // aspect must reckon with that.
    EXPECT_EQ(r.Cache().viewport.aspect, 1.25f);
}

TEST(qzrenderer_opengl, CachedCommandsSkipRepeatsAndUncachedOnesAlwaysCall)
{
    recorded r;
    // A full colour mask matches the fresh cache, as does the disabled stencil test below, so
    // neither leaves a trace in the expected list.
    r.renderer.gl_ColorMaskSet(nullptr, true, true, true, true);
    r.renderer.gl_ColorMaskSet(nullptr, true, false, true, false);
    r.renderer.gl_StencilEnable(nullptr, false);
    r.renderer.gl_StencilEnable(nullptr, true);
    r.renderer.gl_StencilEnable(nullptr, true);
    r.renderer.gl_ProgramUse(5);
    r.renderer.gl_ProgramUse(5);
    r.renderer.gl_StencilWrite(nullptr, 3);
    r.renderer.gl_StencilTest(nullptr, 3, false);
    r.renderer.gl_ScissorEnable(nullptr, qzrenderer_rect{1, 2, 3, 4, 1.0f});
    r.renderer.gl_ScissorDisable(nullptr);
    r.renderer.gl_ScissorDisable(nullptr);
    // Compare with the calls above: the repeated stencil enable and program use appear once, but
    // both scissor disables appear, as that command does not consult the cache. The false passed
    // to gl_StencilTest selects GL_NOTEQUAL.
    const glcalls expected = {
        "glColorMask(1010)",
        "glEnable(GL_STENCIL_TEST)",
        "glUseProgram(5)",
        "glStencilFunc(GL_ALWAYS, 3, 3)",
        "glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE)",
        "glStencilFunc(GL_NOTEQUAL, 3, 3)",
        "glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP)",
        "glEnable(GL_SCISSOR_TEST)",
        "glScissor(1, 2, 3, 4)",
        "glDisable(GL_SCISSOR_TEST)",
        "glDisable(GL_SCISSOR_TEST)",
    };
    EXPECT_EQ(r.gl.Take(), expected);
}

TEST(qzrenderer_opengl, ResetBindingsIssuesExactlyTheListedCalls)
{
    // The part of the reset that does not depend on the vertex array or profile: sixteen attribute
    // arrays, primitive restart, and the 2D texture of unit 0.
    glcalls tail;
    for (GLuint i = 0; i < 16; ++i)
    {
        tail.push_back("glDisableVertexAttribArray(" + std::to_string(i) + ")");
    }
    tail.insert(tail.end(), {"glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX)", "glActiveTexture(GL_TEXTURE0)",
                             "glBindTexture(GL_TEXTURE_2D, 0)"});
    using profile = qzrenderer_opengl_capabilities::profile;

    struct reset_case
    {
        const char* name;
        uint32_t dummy;
        profile kind;
        glcalls head;
    };

    // A dummy vertex array is bound when there is one. Without it, a core profile gets no bind at
    // all, since vertex array 0 is not usable for drawing there, while a compatibility profile
    // goes back to 0 and also releases both buffers.
    const reset_case cases[] = {
        {"dummy vertex array", 7, profile::core, {"glBindVertexArray(7)"}},
        {"no dummy, core", 0, profile::core, {}},
        {"no dummy, compatibility",
         0,
         profile::compatibility,
         {"glBindVertexArray(0)", "glBindBuffer(GL_ARRAY_BUFFER, 0)", "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)"}},
    };
    for (const reset_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorded r;
        r.Cache().dummy_vertex_array = c.dummy;
        // 3 differs from both 7 and 0, so neither bind in the table can be passed over as a
        // repeat. The values below are likewise non-zero, to make the clearing visible.
        r.Cache().vertex_array = 3;
        r.Cache().textures[4] = 9;
        r.Cache().vertex_format = 77;
        r.Cache().primitive_restart = true;
        r.renderer.GetCapabilities().profile_kind = c.kind;
        r.renderer.gl_ResetBindings();
        glcalls expected = c.head;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(r.gl.Take(), expected);
        // Unit 4 is cleared in the cache although the driver call list touches unit 0 alone.
        EXPECT_EQ(r.Cache().textures[4], 0u);
        EXPECT_EQ(r.Cache().vertex_format, 0u);
        EXPECT_FALSE(r.Cache().primitive_restart);
        r.Cache().dummy_vertex_array = 0; // not a real name; nothing to delete
    }
}

TEST(qzrenderer_opengl, ShutdownLogsTheProgramsStillListed)
{
    // The program list is shared by the whole process; a leftover entry would change the logged
    // count and indices.
    const uint32_t before = qzxglshader_GetProgramCount();
    if (before != 0)
    {
        GTEST_SKIP() << "an earlier test left programs listed";
    }
    for (const bool held : {false, true})
    {
        SCOPED_TRACE(held);
        qzxglshader_programref program;
        // Declared outside the inner scope so that it is still capturing while the destructors of
        // that scope write to the log.
        qztest_logcapture log;
        {
            recorded r;
            if (held)
            {
                qzxglshader_description description;
                program = qzxglshader_programref::MakeShared(1, qzstring_u8("shutdown_held"), description, nullptr);
                qzxglshader_AddProgram(program);
            }
        }
        if (held)
        {
            EXPECT_TRUE(log.Contains("shader list begin (1)\n")) << log.GetText();
            // The count is 2 because the local reference is still held when the list is printed.
            // Releasing that reference before the scope ends would change the line.
            EXPECT_TRUE(log.Contains("  shader   0:  refcount=  2  name='shutdown_held'\n")) << log.GetText();
            EXPECT_TRUE(log.Contains("shader list end\n"));
            EXPECT_FALSE(log.Contains("ERROR"));
        }
        else
        {
            EXPECT_FALSE(log.Contains("shader list")) << "nothing to name, nothing logged";
        }
        // Must come after the scope, or nothing would be held at shutdown. The count has to be 0
        // afterwards, which also keeps later tests that look at the list independent of this one.
        program.Release();
        EXPECT_EQ(qzxglshader_GetProgramCount(), 0u);
    }
}

// The flag follows the request whatever the driver supports, while the GL calls depend on the
// capability. Turning the capability on halfway shows both sides with one renderer.
TEST(qzrenderer_opengl, DebugOutputWithoutSupportChangesOnlyTheFlag)
{
    recorded r;
    r.renderer.gl_DebugOutputEnable(true);
    EXPECT_TRUE(r.renderer.gl_DebugOutputIsEnabled());
    EXPECT_TRUE(r.gl.Take().empty());
    r.renderer.GetCapabilities().debug_output = true;
    r.renderer.gl_DebugOutputEnable(false);
    EXPECT_FALSE(r.renderer.gl_DebugOutputIsEnabled());
    EXPECT_EQ(r.gl.Take(), (glcalls{"glDisable(GL_DEBUG_OUTPUT)", "glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS)"}));
}

TEST(qzrenderer_opengl, DebugOutputOnInstallsTheCallbackAndLetsEveryMessageThroughFirst)
{
    recorded r;
    r.renderer.GetCapabilities().debug_output = true;
    r.renderer.gl_DebugOutputEnable(true);
    EXPECT_TRUE(r.renderer.gl_DebugOutputIsEnabled());
    // The callback comes before the enables, so a receiver exists by the time messages start. The
    // control call matters because GL leaves low-severity messages off by default; GL_DONT_CARE
    // three times with true turns on every source, type and severity.
    EXPECT_EQ(r.gl.Take(), (glcalls{
                               "glDebugMessageCallback(callback, null)",
                               "glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, null, true)",
                               "glEnable(GL_DEBUG_OUTPUT)",
                               "glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS)",
                           }));
    // Off leaves the callback where it is.
    r.renderer.gl_DebugOutputEnable(false);
    EXPECT_EQ(r.gl.Take(), (glcalls{"glDisable(GL_DEBUG_OUTPUT)", "glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS)"}));
}

TEST(qzrenderer_opengl, FailedContextKeepsTheMessageForTheCallerAndTellsTheWindowThreadNothing)
{
    qztest_logcapture log;
    {
        qzrenderer_opengl renderer;
        const std::atomic<bool> stop = true; // nobody answers the window hand-over
        EXPECT_FALSE(renderer.Init(false, &stop));
        // The start-up may still try the other API: the outcome is its to publish.
        EXPECT_NE(qzsyswin_handover::GetState(), qzsyswin_handover::kRendererFailed);
        EXPECT_TRUE(renderer.GetInitFailure() == qzsysopengl::TextOpenGLDriverFatal().GetText());
        // A renderer whose Init failed must not stay registered as the current one, or callers
        // would reach for GL through it.
        EXPECT_EQ(qzrenderer_opengl::GetCurrentOpenGL(), nullptr);
    }
    // Checked after the renderer is gone, so a cache left over from the failed attempt would show
    // up here.
    EXPECT_EQ(qzrenderer_opengl_statecache::Get(), nullptr);
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

namespace
{
// What the GL tests read back on the render thread.
struct gl_outcome
{
    bool ok = false;
    int32_t stateAfter = -1;
    int32_t version = 0;
    bool reversed = false;
    GLint depthFunction = 0;
    // Lies outside both expected results, 0 and 1, so a value that was never read back cannot
    // pass.
    GLfloat clearDepth = -1.0f;
    uint32_t defines = 0;
    std::string folder;
    int32_t caches = 0;
    int32_t contexts = 0;
    bool current = false;
};

// Has to run on the render thread while the renderer is alive: the GL queries need its context,
// and the live counts fall again once it is destroyed.
void ReadOutcome(qzrenderer_opengl& renderer, gl_outcome& outcome)
{
    outcome.stateAfter = qzsyswin_handover::GetState();
    outcome.version = renderer.GetApiVersion();
    outcome.reversed = renderer.IsDepthReversed();
    qzgl().glGetIntegerv(GL_DEPTH_FUNC, &outcome.depthFunction);
    qzgl().glGetFloatv(GL_DEPTH_CLEAR_VALUE, &outcome.clearDepth);
    outcome.defines = qzxglshader_definelist::Count(kReversedDefine);
    const qzstring_u8 folder = qzxglshader_folder::Get();
    outcome.folder.assign(folder.GetData(), folder.GetLength());
    outcome.caches = qzrenderer_opengl_statecache::GetLiveCount();
    outcome.contexts = qzplatform_glcontext::GetLiveCount();
    outcome.current = qzrenderer_opengl::GetCurrentOpenGL() == &renderer;
}

// Compiles a program that draws its vertices (clip-space x, y, z) in one colour; 0 on failure.
GLuint MakeFlatProgram()
{
    // With w fixed at 1, the z of a vertex is also its depth after the perspective divide, so the
    // quads can be placed by depth directly.
    const char* vertex = "#version 330 core\nlayout(location = 0) in vec3 position;\n"
                         "void main() { gl_Position = vec4(position, 1.0); }\n";
    const char* fragment = "#version 330 core\nuniform vec4 color;\nout vec4 result;\n"
                           "void main() { result = color; }\n";
    const qzwinogl_functions& gl = qzgl();
    const GLuint program = gl.glCreateProgram();
    for (const auto& [type, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
    {
        const GLuint shader = gl.glCreateShader(type);
        gl.glShaderSource(shader, 1, &text, nullptr);
        gl.glCompileShader(shader);
        gl.glAttachShader(program, shader);
        // The shader is attached by now, so this merely marks it; GL frees it when the program is
        // deleted.
        gl.glDeleteShader(shader);
    }
    gl.glLinkProgram(program);
    GLint linked = 0;
    // Compile results are not asked for separately, because a shader that failed to compile makes
    // the link fail as well.
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0 ? program : 0;
}

// Draws a far red quad and a near green one over the middle, in the given order, into a framebuffer with depth
// made here, with the depth test and clear depth the renderer set up; returns the middle pixel (RGBA).
std::vector<uint8_t> DrawOverlappingQuads(qzrenderer_opengl& renderer, bool nearFirst)
{
#if defined(__SANITIZE_ADDRESS__) || defined(QZ_SANITIZER_RUNTIME)
    // The software driver keeps a few small blocks of its shader code for the life of the process, allocated
    // where the leak checker cannot walk back from; this thread's allocations while drawing are not checked.
    __lsan::ScopedDisabler driverKeepsBlocks;
#endif
    const qzwinogl_functions& gl = qzgl();
    constexpr GLsizei kSize = 16;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    // A framebuffer of its own guarantees a 24-bit depth attachment, whatever the window offers.
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glGenRenderbuffers(1, &color);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, color);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    gl.glGenRenderbuffers(1, &depth);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, depth);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl.glViewport(0, 0, kSize, kSize);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The clear depth is deliberately not set here. It is part of what is tested: with the wrong
    // one, neither quad could pass the depth test.
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Clip depth of the near quad is -0.5 and the far one's 0.5 as usual; reversed depth keeps 1 for near.
    const float nearZ = renderer.IsDepthReversed() ? 0.75f : -0.5f;
    // Ordinary depth maps -0.5 and 0.5 to 0.25 and 0.75 in the buffer, cleared to 1 and tested
    // with GL_LESS. Reversed depth stores 0.75 for near and 0.25 for far, cleared to 0 and tested
    // with GL_GREATER. Either way both quads beat the cleared value and the near one beats the far
    // one.
    const float farZ = renderer.IsDepthReversed() ? 0.25f : 0.5f;
    // Two triangles a quad, six vertices of three floats each. Quad 0 is the far one and fills the
    // target; quad 1 is the near one and covers the middle half, so both cover the pixel read
    // back.
    const float quads[2][18] = {
        {-1, -1, farZ, 1, -1, farZ, 1, 1, farZ, -1, -1, farZ, 1, 1, farZ, -1, 1, farZ},
        {-0.5f, -0.5f, nearZ, 0.5f, -0.5f, nearZ, 0.5f, 0.5f, nearZ, -0.5f, -0.5f, nearZ, 0.5f, 0.5f, nearZ, -0.5f,
         0.5f, nearZ},
    };
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    gl.glGenVertexArrays(1, &vertexArray);
    gl.glBindVertexArray(vertexArray);
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, sizeof(quads), quads, GL_STATIC_DRAW);
    // Stride 0 means tightly packed, and the null pointer is an offset into the buffer bound to
    // GL_ARRAY_BUFFER. The buffer and the vertex array therefore have to be bound first.
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.glEnableVertexAttribArray(0);
    const GLuint program = MakeFlatProgram();
    EXPECT_NE(program, 0u);
    gl.glUseProgram(program);
    const GLint colorAt = gl.glGetUniformLocation(program, "color");
    // Only the depth test is looked at here, so culling is switched off.
    gl.glDisable(GL_CULL_FACE);
    const int order[2] = {nearFirst ? 1 : 0, nearFirst ? 0 : 1};
    for (const int quad : order)
    {
        gl.glUniform4f(colorAt, quad == 1 ? 0.0f : 1.0f, quad == 1 ? 1.0f : 0.0f, 0.0f, 1.0f);
        // Quad 1 starts at vertex 6, right behind the six vertices of quad 0.
        gl.glDrawArrays(GL_TRIANGLES, quad * 6, 6);
    }
    std::vector<uint8_t> pixel(4, 0);
    // Has to happen before framebuffer 0 is bound again, since the read comes from the framebuffer
    // bound at that moment.
    gl.glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());

    // Culling was switched off without telling the cache, which still takes it to be on; this
    // brings the driver back in line with it.
    gl.glEnable(GL_CULL_FACE);
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
    gl.glDeleteBuffers(1, &buffer);
    gl.glDeleteVertexArrays(1, &vertexArray);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &color);
    gl.glDeleteRenderbuffers(1, &depth);
    gl.glDeleteFramebuffers(1, &framebuffer);
    // The test talked to GL behind the cache's back.
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    // Deleting the bound vertex array and buffer put those bindings back to 0, and the program was
    // released above. The cache is told the same, so that a later bind is not mistaken for a
    // repeat and skipped.
    cache->vertex_array = 0;
    cache->array_buffer = 0;
    cache->program = 0;
    renderer.gl_ResetBindings();
    return pixel;
}
} // namespace

TEST(qzrenderer_opengl, InitReportsReadyAndSetsTheDepthDirection)
{
    if (IsVersionOverridden())
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    // A define left by an earlier renderer must go when this context cannot run depth reversed.
    qzxglshader_definelist::Add(kReversedDefine);
    gl_outcome outcome;
    // Returns how many times the window was made again, which comes to one for each Init.
    const int32_t recreations = qztest_glwindow::RunAsRenderThread(
        [&]
        {
            // Lives inside the lambda so that it is also destroyed on the render thread; the
            // leftover checks at the end of the test rely on that.
            qzrenderer_opengl renderer;
            outcome.ok = renderer.Init(false);
            ReadOutcome(renderer, outcome);
        });
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(recreations, 1);
    EXPECT_EQ(outcome.stateAfter, qzsyswin_handover::kRendererReady);
    EXPECT_TRUE(outcome.current);
    EXPECT_EQ(outcome.folder, "shader_opengl/");
    if (IsClipControlRemoved())
    {
        // Without clip control Mesa offers 4.4 at most: the 4.5 request fails and the 4.3 one gets 4.4.
        EXPECT_EQ(outcome.version, 44);
        EXPECT_FALSE(outcome.reversed);
        // Depth function and clear depth must change together: the cleared value has to be the
        // farthest one, 1 for GL_LESS and 0 for GL_GREATER, or nothing would be drawn.
        EXPECT_EQ(outcome.depthFunction, GL_LESS);
        EXPECT_EQ(outcome.clearDepth, 1.0f);
        EXPECT_EQ(outcome.defines, 0u);
    }
    else
    {
        // The version is ten times the major number plus the minor one, so 45 is OpenGL 4.5, the
        // version that brought clip control into core.
        EXPECT_EQ(outcome.version, 45);
        EXPECT_TRUE(outcome.reversed);
        EXPECT_EQ(outcome.depthFunction, GL_GREATER);
        EXPECT_EQ(outcome.clearDepth, 0.0f);
        EXPECT_EQ(outcome.defines, 1u);
    }
    // The destructor empties the define list and leaves no cache or context behind.
    EXPECT_EQ(qzxglshader_definelist::Count(kReversedDefine), 0u);
    EXPECT_EQ(qzrenderer_opengl_statecache::GetLiveCount(), 0);
    EXPECT_EQ(qzplatform_glcontext::GetLiveCount(), 0);
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

TEST(qzrenderer_opengl, SecondInitLeavesOneCacheOneContextAndOneDefine)
{
    if (IsVersionOverridden())
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    gl_outcome outcome;
    const int32_t recreations = qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            // The second Init replaces what the first one set up and does not add to it. It is
            // called just when the first succeeded.
            outcome.ok = renderer.Init(false) && renderer.Init(false);
            ReadOutcome(renderer, outcome);
        });
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(recreations, 2);
    // These counts were read while the renderer was alive, so 2 would mean that something from the
    // first Init was left behind.
    EXPECT_EQ(outcome.caches, 1);
    EXPECT_EQ(outcome.contexts, 1);
    EXPECT_EQ(outcome.defines, IsClipControlRemoved() ? 0u : 1u);
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

TEST(qzrenderer_opengl, ClearColourReadsBackRoundedFromTheBackBuffer)
{
    if (IsVersionOverridden())
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    const float colors[][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {1.0f, 0.0f, 0.2f, 0.6f}, {0.1f, 0.9f, 0.333f, 0.0f}};
    std::vector<std::vector<uint8_t>> read;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            if (!renderer.Init(false))
            {
                return;
            }
            for (const auto& color : colors)
            {
                renderer.Clear(color[0], color[1], color[2], color[3]);
                // Read before the next Clear overwrites the pixel, and before any swap, after
                // which the back buffer's contents are no longer defined.
                read.push_back(qztest_ReadBackBuffer(1, 1));
            }
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    // If Init failed, the list is empty and the test stops here, ahead of the indexing below.
    ASSERT_EQ(read.size(), std::size(colors));
    for (size_t i = 0; i < read.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(read[i].size(), 4u);
        for (int channel = 0; channel < 4; ++channel)
        {
            // Rounded, not cut off: 0.25 gives 63.75 and must read as 64, and 0.5 gives 127.5 and
            // must read as 128.
            EXPECT_EQ(read[i][channel], uint8_t(std::lround(colors[i][channel] * 255.0f)));
        }
    }
}

TEST(qzrenderer_opengl, NearerQuadWinsWhicheverWayDepthRuns)
{
    if (IsVersionOverridden())
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    std::vector<uint8_t> nearFirst;
    std::vector<uint8_t> farFirst;
    bool reversed = false;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            if (!renderer.Init(false))
            {
                return;
            }
            reversed = renderer.IsDepthReversed();
            // Both orders are needed. With no depth test the last quad drawn would win, so drawing
            // the near one last would give green anyway; drawing it first shows that the far quad
            // is really rejected.
            nearFirst = DrawOverlappingQuads(renderer, true);
            farFirst = DrawOverlappingQuads(renderer, false);
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    EXPECT_EQ(reversed, !IsClipControlRemoved());
    // Green is the near quad. A failed Init leaves the pixels empty, which does not match either.
    const std::vector<uint8_t> green = {0, 255, 0, 255};
    EXPECT_EQ(nearFirst, green);
    EXPECT_EQ(farFirst, green);
}

TEST(qzrenderer_opengl, FrameIndexRunsRoundThreeFrames)
{
    if (IsVersionOverridden())
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    std::vector<int32_t> indices;
    std::vector<uint64_t> streams;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            if (!renderer.Init(false))
            {
                return;
            }
            // Four frames are the fewest that show the wrap: the fourth one reads index 0 again.
            // The extra read after the loop shows that the count goes on from there.
            for (int frame = 0; frame < 4; ++frame)
            {
                indices.push_back(renderer.gl_GetFrameIndex());
                // Read before gl_FrameBegin, so the switch to the next streaming buffer must have
                // taken place by the end of the frame before.
                streams.push_back(qzrenderer_opengl_statecache::Get()->stream_current);
                renderer.gl_FrameBegin();
                renderer.Clear(0.0f, 0.0f, 0.0f, 1.0f);
                renderer.gl_FrameEnd();
                EXPECT_EQ(renderer.gl_SwapBuffer(), 0);
            }
            indices.push_back(renderer.gl_GetFrameIndex());
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 0, 1}));
    // Each frame begins on the next streaming buffer (buffer storage on llvmpipe; none without it).
    if (!IsClipControlRemoved())
    {
        EXPECT_EQ(streams, (std::vector<uint64_t>{0, 1, 2, 0}));
    }
}

namespace
{
// One pixel of the window after a pass over it that clears to color.
std::vector<uint8_t> ClearedByPass(qzrenderer_opengl& renderer, const float color[4])
{
    renderer.gl_RenderPassBegin(nullptr, nullptr, 0, true, true, true, color,
                                qzrenderer_rect{0, 0, qztest_glwindow::kWidth, qztest_glwindow::kHeight, 1.0f}, "t");
    renderer.gl_RenderPassEnd(nullptr);
    // Taken after the pass has ended but before any swap, while the back buffer still holds the
    // result.
    return qztest_ReadBackBuffer(1, 1);
}
} // namespace

// GL starts with a clear colour of (0, 0, 0, 0), which differs from opaque black in alpha alone.
// If the renderer took opaque black as already set, the colour would not be sent and alpha would
// read 0. No other clear may come before the pass, or the case is lost.
TEST(qzrenderer_opengl, FirstPassClearingToOpaqueBlackClearsOpaque)
{
    if (IsVersionOverridden())
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    const float opaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<uint8_t> first;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            if (renderer.Init(false))
            {
                first = ClearedByPass(renderer, opaqueBlack);
            }
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    EXPECT_EQ(first, (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST(qzrenderer_opengl, PassAfterAPlainClearClearsInItsOwnColour)
{
    if (IsVersionOverridden())
    {
        GTEST_SKIP() << "the driver's version is overridden";
    }
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<uint8_t> afterClear;
    qztest_glwindow::RunAsRenderThread(
        [&]
        {
            qzrenderer_opengl renderer;
            if (renderer.Init(false))
            {
                // The result is dropped; this pass is there to make blue the last colour a pass
                // has cleared to.
                ClearedByPass(renderer, blue);
                // Changes the clear colour to red outside a pass. If the next pass compared its
                // blue with the previous pass alone, it would skip setting the colour and clear to
                // red.
                renderer.Clear(1.0f, 0.0f, 0.0f, 1.0f);
                afterClear = ClearedByPass(renderer, blue);
            }
        });
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    EXPECT_EQ(afterClear, (std::vector<uint8_t>{0, 0, 255, 255}));
}
