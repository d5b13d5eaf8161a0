/*
 * Drives OpenGL behind the general renderer interface and mirrors driver state in one shared
 * cache, so that many repeated settings cost no GL call. Init comes first: it makes the context,
 * sets the fixed state and writes matching values into the cache. Later setters compare with the
 * cache, call GL on a difference and record the new value, so state changed directly in GL goes
 * unnoticed. A frame runs from gl_FrameBegin, which moves the streaming buffer on, to Present,
 * which swaps and advances the frame index. Texture, program and texture-buffer work goes to
 * helper classes.
 */
#include "renderer/opengl/qzrenderer_opengl.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzrenderer_opengl_debugoutput.h"
#include "renderer/opengl/qzrenderer_opengl_programbuilder.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"
#include "renderer/opengl/qzrenderer_opengl_texturebuffer.h"
#include "renderer/opengl/qzrenderer_opengl_texturebuilder.h"
#include "renderer/opengl/qzwinogl.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_state.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_definelist.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <atomic>
#include <thread>

namespace
{
const qzstring_u8 kDepthReversedDefine = "QZ_SHADER_USE_DEPTH_REVERSED";

std::atomic<qzrenderer_opengl::present_hook> presentHook = nullptr;
std::atomic<void*> presentHookUser = nullptr;
// Null until an Init succeeds; the destructor reads it to tell whether the shared GL state is its
// own to release.
qzrenderer_opengl* currentOpenGL = nullptr; // render thread only

// Compatibility-profile names the core header leaves out.
constexpr GLenum kGenerateMipmapHint = 0x8192;
constexpr GLenum kPerspectiveCorrectionHint = 0x0C50;

// Blend factor codes of the interface, in code order.
constexpr GLenum kBlendFactors[8] = {
    GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_DST_COLOR,
    GL_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA,
};

// Code 4 gives GL_SRC_ALPHA and code 7 GL_ONE_MINUS_SRC_ALPHA, the pair SetFixedState starts with.
// The table's order is part of the interface: reordering it would change the meaning of the blend
// states callers pass in.
GLenum BlendFactor(uint8_t code)
{
    // An unknown code from a damaged record draws as if fully opaque rather than reading past the table.
    return code < 8 ? kBlendFactors[code] : GL_ONE;
}

// Ring-buffer classes of the scheme without buffer storage: buffer bytes and buffers.
constexpr uint32_t kCacheRingSizes[4] = {8192, 32768, 262144, 2097152};
// Paired by index with the sizes above. With every buffer made the classes take 2, 1, 4 and 8 MiB:
// 8192 bytes × 256 is 2 MiB, for instance.
constexpr uint32_t kCacheRingCounts[4] = {256, 32, 16, 4};
// With three buffers the CPU can fill one while the GPU still reads the two before it.
constexpr uint32_t kStreamBuffers = 3;
constexpr int32_t kFramesInFlight = 3;
} // namespace

qzrenderer_opengl::qzrenderer_opengl()
    : qzrenderer(kind::opengl)
    , m_GlobalState(std::make_unique<qzrenderer_state>(qzstring_u8("global")))
{
}

// GL objects go first and the context holder after them, since deleting a GL object needs a live
// context. The shared tables are left alone when another renderer is the current one, because they
// then serve that renderer.
qzrenderer_opengl::~qzrenderer_opengl()
{
    qzxglshader_definelist::Clear();
    // Programs still listed here are held by shader objects that outlive the back end: the log names them.
    if (qzxglshader_GetProgramCount() != 0)
    {
        qzxglshader_DumpPrograms();
    }
    // Null counts too: Init creates the state cache before it tries for a context, so a failed
    // first Init still leaves a cache to destroy.
    if (currentOpenGL == this || currentOpenGL == nullptr)
    {
        // The common blocks' uniform buffers are GL objects: they go while the context still exists. Programs
        // belong to their shader objects, which release them before the renderer goes.
        qzxglshader_ReleaseCommonUniformTable();
        qzrenderer_opengl_statecache::Destroy();
        currentOpenGL = nullptr;
    }
    m_Holder.reset();
    m_GlobalState.reset();
}

qzrenderer_opengl* qzrenderer_opengl::GetCurrentOpenGL()
{
    return currentOpenGL;
}

// Can be called again on the same object, which replaces the context and sets its state up afresh.
// Only the holder's Init can make it fail; the steps after that have no failure path, and missing
// streaming buffers merely select the fall-back.
bool qzrenderer_opengl::Init(bool verticalSync, const std::atomic<bool>* stop)
{
    // Needed before the steps below, which use the cache without a null check.
    qzrenderer_opengl_statecache::Create();
    // The old context goes before the new one is asked for: one window, one context.
    m_Holder.reset();
    m_Holder = std::make_unique<qzwinogl>();
    m_InitFailure.Clear();
    if (!m_Holder->Init(*this, m_InitFailure, verticalSync, stop))
    {
        // The holder stays behind without a usable context, with any failure text in
        // m_InitFailure. This is why Clear, Present and gl_ProgramCreate ask IsCreated as well as
        // testing for null.
        return false;
    }
    qzsyswin_handover::SetReady();
    currentOpenGL = this;
    // CanCreateOnThisThread compares against this, so GL objects are made only where the context
    // is current.
    m_ContextThread = std::this_thread::get_id();

    qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    qzxglshader_folder::Set("shader_opengl/");
    gl_DebugOutputEnable(false);
    SetFixedState();
    SetDepthDirection();
    qzrenderer_opengl_statecache::Get()->ForgetVertexFormat();
    CreateStreamingBuffers();
    CreateDummyVertexArray();
    return true;
}

// Brings a new context to a known state. The calls are made without consulting the cache, and the
// cache fields are then set by hand to the same values. The two must be changed together: a field
// that disagrees with the driver makes a later setter skip a call that was needed.
void qzrenderer_opengl::SetFixedState()
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    // Triangles wound counter-clockwise as seen on the lower-left-origin target are front faces: the mesh tool's
    // and every generator's meshes are wound so, and the Vulkan back end (upper-left origin, clockwise fronts)
    // keeps the same triangles.
    qzgl().glFrontFace(GL_CCW);
    qzgl().glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    if (m_Capabilities.profile_kind == qzrenderer_opengl_capabilities::profile::compatibility)
    {
        qzgl().glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        qzgl().glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
        qzgl().glHint(kGenerateMipmapHint, GL_NICEST);
        qzgl().glHint(kPerspectiveCorrectionHint, GL_NICEST);
    }
    qzgl().glCullFace(GL_BACK);
    qzgl().glEnable(GL_CULL_FACE);
    // Mode 2 is back-face culling, as SetCullMode reads it; cull_face_back records the glCullFace
    // choice separately.
    cache.cull_mode = 2;
    cache.cull_face_back = true;
    qzgl().glEnable(GL_DEPTH_TEST);
    qzgl().glDepthMask(GL_TRUE);
    cache.depth_test_disabled = false;
    cache.depth_write_disabled = false;
    qzgl().glDisable(GL_BLEND);
    qzgl().glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blending off, with factor codes 4 and 7 for colour and alpha, which match the
    // glBlendFuncSeparate call above.
    cache.blend = qzrenderer_blendstate{0, 0, 4, 7, 4, 7};
}

// Comparison, clear value, the reversed flag and the shader define form one setting and must
// change together. Clearing to 1 with GL_GREATER, for example, would reject every fragment, as no
// depth exceeds 1.
void qzrenderer_opengl::SetDepthDirection()
{
    // Depth from 1 at the near plane to 0 at the far one spends the float's precision where distances are large.
    if (m_Capabilities.clip_control)
    {
        // The zero-to-one range matters here: the default mapping from −1..1 adds 0.5 to the
        // depth, which would lose the fine float steps near 0 that reversed depth relies on.
        qzgl().glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        qzgl().glDepthFunc(GL_GREATER);
        // With reversed depth 0 is the far plane, so anything nearer passes GL_GREATER.
        qzgl().glClearDepth(0.0);
        SetDepthReversed(true);
        qzxglshader_definelist::Add(kDepthReversedDefine);
        return;
    }
    qzgl().glDepthFunc(GL_LESS);
    qzgl().glClearDepth(1.0);
    SetDepthReversed(false);
    // The define list is shared and outlives a context, so a define added by an earlier Init is
    // taken out again.
    qzxglshader_definelist::Remove(kDepthReversedDefine);
}

void qzrenderer_opengl::CreateStreamingBuffers()
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    SetFrameCount(kFramesInFlight);
    // The ring classes are the streaming draws' fall-back whenever the persistent buffers are missing; their
    // buffers are made on first use.
    for (uint32_t i = 0; i < qzrenderer_opengl_statecache::kRingClasses; ++i)
    {
        // The two constant tables have four entries each, so kRingClasses must not exceed 4.
        cache.ring_sizes[i] = kCacheRingSizes[i];
        cache.ring_counts[i] = kCacheRingCounts[i];
        cache.ring_current[i] = 0;
    }
    if (!m_Capabilities.buffer_storage)
    {
        return;
    }
    // All or nothing: one failure drops the buffers already made, so the list holds either three
    // buffers or none. gl_FrameBegin reads an empty list as no persistent streaming.
    for (uint32_t i = 0; i < kStreamBuffers; ++i)
    {
        auto buffer = std::make_unique<qzrenderer_opengl_streambuffer>();
        if (!buffer->Create())
        {
            cache.stream_buffers.clear();
            break;
        }
        cache.stream_buffers.push_back(std::move(buffer));
    }
    cache.stream_current = 0;
}

// The core profile needs a vertex array bound before attributes can be set or anything drawn; this
// one stands in when no mesh's own is bound.
void qzrenderer_opengl::CreateDummyVertexArray()
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    qzgl().glGenVertexArrays(1, &cache.dummy_vertex_array);
    qzgl().glBindVertexArray(cache.dummy_vertex_array);
    cache.vertex_array = cache.dummy_vertex_array;
    // The element buffer binding belongs to the vertex array, and a new vertex array has none.
    cache.element_buffer = 0;
    cache.ForgetVertexFormat();
}

bool qzrenderer_opengl::CreateDeviceTexture(void*, qzrenderer_state*, qztexture& texture, int32_t levelReduction,
                                            uint32_t sizeLimit)
{
    return qzrenderer_opengl_texturebuilder::Create(*this, texture, levelReduction, sizeLimit);
}

bool qzrenderer_opengl::CanCreateOnThisThread() const
{
    // The context is current on the thread that initialised it, and on no other.
    return currentOpenGL == this && m_ContextThread == std::this_thread::get_id();
}

void qzrenderer_opengl::Clear(float red, float green, float blue, float alpha)
{
    if (m_Holder == nullptr || !m_Holder->IsCreated())
    {
        return;
    }
    const float color[4] = {red, green, blue, alpha};
    qzrenderer_opengl_statecache::Get()->SetClearColor(color);
    // glClear obeys the colour mask, so suppressed colour writes would leave the picture
    // uncleared.
    qzrenderer_opengl_statecache::Get()->SuppressColorWrites(false);
    qzgl().glClear(GL_COLOR_BUFFER_BIT);
}

void qzrenderer_opengl::Present()
{
    if (m_Holder == nullptr || !m_Holder->IsCreated())
    {
        return;
    }
    present_hook hook = presentHook.load();
    if (hook != nullptr)
    {
        // The hook sees a finished picture: every GL command issued so far has completed, and the
        // buffers are not yet swapped.
        qzgl().glFinish();
        hook(presentHookUser.load());
    }
    gl_SwapBuffer();
}

void qzrenderer_opengl::SetPresentHook(present_hook hook, void* user)
{
    // The user pointer is stored first, so a Present that reads the new hook also finds its
    // pointer in place.
    presentHookUser.store(user);
    presentHook.store(hook);
}

// Reads the capabilities at each call, so a program built after a further Init follows the new
// context.
bool qzrenderer_opengl::gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines,
                                         qzxglshader_programref& program, qzxglshader& shader, bool)
{
    if (m_Holder == nullptr || !m_Holder->IsCreated())
    {
        return false; // no context to compile with
    }
    qzrenderer_opengl_programbuilder::options opts;
    opts.source = qzrenderer_opengl_shadersource::context::FromCapabilities(GetApiVersion(), m_Capabilities);
    opts.object_labels = m_Capabilities.debug_output;
    opts.buffer_storage = m_Capabilities.buffer_storage;
    opts.direct_state_access = m_Capabilities.direct_state_access;
    return qzrenderer_opengl_programbuilder::Create(opts, name, defines, program, shader);
}

void qzrenderer_opengl::gl_ProgramBindTextures(const qzxgltexture_set& textures, const qzxglshader_program& program)
{
    qzrenderer_opengl_programbuilder::BindTextures(textures, program);
}

void qzrenderer_opengl::gl_TextureGenerateMipmaps(qzrenderer_state*, qztexture& texture)
{
    qzrenderer_opengl_texturebuilder::GenerateMipmaps(*this, texture);
}

void qzrenderer_opengl::gl_TextureUpdateRegion(qzrenderer_state*, qztexture& texture, const void* data, int32_t x,
                                               int32_t y, int32_t width, int32_t height)
{
    qzrenderer_opengl_texturebuilder::Update(*this, texture, data, x, y, width, height, 0, false);
}

void qzrenderer_opengl::gl_TextureUpdateRegion2(qzrenderer_state*, qztexture& texture, const void* data, int32_t x,
                                                int32_t y, int32_t width, int32_t height)
{
    qzrenderer_opengl_texturebuilder::Update(*this, texture, data, x, y, width, height, 0, false);
}

void qzrenderer_opengl::gl_TextureUpdateRegionLayered(qzrenderer_state*, qztexture& texture, const void* data,
                                                      int32_t x, int32_t y, int32_t width, int32_t height)
{
    qzrenderer_opengl_texturebuilder::Update(*this, texture, data, x, y, width, height, 0, false);
}

void qzrenderer_opengl::gl_TextureUpdateLayer(qzrenderer_state*, qztexture& texture, bool allLevels, const void* data)
{
    // The last two arguments are the layer and whether every level is written; here the whole
    // width and height go to layer 0.
    qzrenderer_opengl_texturebuilder::Update(*this, texture, data, 0, 0, texture.width, texture.height, 0, allLevels);
}

void qzrenderer_opengl::gl_TextureUpdateWithMipmaps(qzrenderer_state*, qztexture& texture, const void* data,
                                                    int32_t layer)
{
    qzrenderer_opengl_texturebuilder::Update(*this, texture, data, 0, 0, texture.width, texture.height, layer, true);
}

// Without texture buffer support the caller's pointer is emptied as well, so no buffer from an
// earlier call remains in it after a false return.
bool qzrenderer_opengl::gl_TextureBufferCreate(const qzstring_u8&, uint32_t count, int32_t format,
                                               std::unique_ptr<qzrenderer_texturebuffer>& buffer, bool dynamicData)
{
    if (!m_Capabilities.texture_buffer_object)
    {
        buffer.reset();
        return false;
    }
    auto created = std::make_unique<qzrenderer_opengl_texturebuffer>(count, format, dynamicData);
    buffer = std::move(created);
    return true;
}

// A buffer of another class is ignored without a report. The helper takes offset before count, the
// reverse of this interface, and as both are uint32_t the compiler would not catch a swap.
void qzrenderer_opengl::gl_TextureBufferUpdate(qzrenderer_state*, qzrenderer_texturebuffer& buffer, const float* data,
                                               uint32_t count, uint32_t offset)
{
    if (auto* object = dynamic_cast<qzrenderer_opengl_texturebuffer*>(&buffer))
    {
        object->Update(offset, count, data);
    }
}

void qzrenderer_opengl::gl_TextureBufferUpdate16(qzrenderer_state*, qzrenderer_texturebuffer& buffer,
                                                 const uint16_t* data, uint32_t count, uint32_t offset)
{
    if (auto* object = dynamic_cast<qzrenderer_opengl_texturebuffer*>(&buffer))
    {
        object->Update16(offset, count, data);
    }
}

void qzrenderer_opengl::gl_DebugMarkerBegin(const char*)
{
}

void qzrenderer_opengl::gl_DebugMarkerEnd(const char*)
{
}

void qzrenderer_opengl::gl_FrameEnd()
{
}

void qzrenderer_opengl::gl_Resize(bool, int32_t, int32_t)
{
    // The default framebuffer follows the window only once the context is bound to it again.
    if (m_Holder != nullptr)
    {
        m_Holder->Rebind();
    }
}

void qzrenderer_opengl::gl_Reserved()
{
}

// Alpha-to-coverage is handled before the early return because it works independently of blending.
// The factors are skipped while blending is off, and the cache then keeps the ones the driver
// still holds, so the comparison stays right when blending comes back.
void qzrenderer_opengl::SetBlend(const qzrenderer_blendstate& blend)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (blend.alpha_to_coverage != cache.blend.alpha_to_coverage)
    {
        if (blend.alpha_to_coverage != 0)
        {
            qzgl().glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        }
        else
        {
            qzgl().glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        }
        cache.blend.alpha_to_coverage = blend.alpha_to_coverage;
    }
    if (blend.blend_enabled == 0)
    {
        if (cache.blend.blend_enabled != 0)
        {
            qzgl().glDisable(GL_BLEND);
            cache.blend.blend_enabled = 0;
        }
        return;
    }
    if (cache.blend.blend_enabled == 0)
    {
        qzgl().glEnable(GL_BLEND);
        cache.blend.blend_enabled = 1;
    }
    // One GL call sets all four factors, so a change in any of them sends the whole set.
    if (blend.source_color != cache.blend.source_color || blend.destination_color != cache.blend.destination_color ||
        blend.source_alpha != cache.blend.source_alpha || blend.destination_alpha != cache.blend.destination_alpha)
    {
        cache.blend.source_color = blend.source_color;
        cache.blend.destination_color = blend.destination_color;
        cache.blend.source_alpha = blend.source_alpha;
        cache.blend.destination_alpha = blend.destination_alpha;
        qzgl().glBlendFuncSeparate(BlendFactor(blend.source_color), BlendFactor(blend.destination_color),
                                   BlendFactor(blend.source_alpha), BlendFactor(blend.destination_alpha));
    }
}

// Modes are 0 for no culling, 1 for front faces and 2 for back faces. The chosen face survives
// switching culling off: going 2, 0, 2 costs one glDisable and one glEnable, while 2, 0, 1 also
// needs glCullFace(GL_FRONT).
void qzrenderer_opengl::SetCullMode(uint8_t cullMode)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (cullMode == cache.cull_mode)
    {
        return;
    }
    if (cullMode == 0)
    {
        qzgl().glDisable(GL_CULL_FACE);
    }
    else
    {
        if (cache.cull_mode == 0)
        {
            qzgl().glEnable(GL_CULL_FACE);
        }
        if (cullMode == 2 && !cache.cull_face_back)
        {
            qzgl().glCullFace(GL_BACK);
            cache.cull_face_back = true;
        }
        else if (cullMode == 1 && cache.cull_face_back)
        {
            qzgl().glCullFace(GL_FRONT);
            cache.cull_face_back = false;
        }
    }
    cache.cull_mode = cullMode;
}

// Function 0 is the ordinary nearer-wins test and 1 is equality. OpenGL writes no depth while the
// depth test is off, whatever the write flag says.
void qzrenderer_opengl::SetDepth(bool testDisabled, bool writeDisabled, uint8_t function)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (testDisabled != cache.depth_test_disabled)
    {
        if (testDisabled)
        {
            qzgl().glDisable(GL_DEPTH_TEST);
        }
        else
        {
            qzgl().glEnable(GL_DEPTH_TEST);
        }
        cache.depth_test_disabled = testDisabled;
    }
    if (writeDisabled != cache.depth_write_disabled)
    {
        qzgl().glDepthMask(writeDisabled ? GL_FALSE : GL_TRUE);
        cache.depth_write_disabled = writeDisabled;
    }
    if (function != cache.depth_function)
    {
        // Codes beyond "equal" leave the driver's function as it is; only the cache learns the code.
        if (function == 0)
        {
            // Must agree with SetDepthDirection; GL_LESS on reversed depth would keep the farthest
            // surface.
            qzgl().glDepthFunc(IsDepthReversed() ? GL_GREATER : GL_LESS);
        }
        else if (function == 1)
        {
            qzgl().glDepthFunc(GL_EQUAL);
        }
        cache.depth_function = function;
    }
}

void qzrenderer_opengl::gl_PipelineStateSet(qzrenderer_state*, const qzrenderer_pipelinestate& state)
{
    SetBlend(state.blend);
    SetCullMode(state.cull_mode);
    SetDepth(state.depth_test_disabled != 0, state.depth_write_disabled != 0, state.depth_function);
}

// Same three steps as gl_PipelineStateSet, for callers holding the parts separately; both go
// through one cache, so the two can be mixed freely.
void qzrenderer_opengl::gl_PipelineStateSetParts(qzrenderer_state*, const qzrenderer_blendstate& blend,
                                                 uint8_t cullMode, bool depthTestDisabled, bool depthWriteDisabled,
                                                 uint8_t depthFunction)
{
    SetBlend(blend);
    SetCullMode(cullMode);
    SetDepth(depthTestDisabled, depthWriteDisabled, depthFunction);
}

void qzrenderer_opengl::gl_ViewportSet(qzrenderer_state*, const qzrenderer_rect& viewport)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    const qzrenderer_rect& cached = cache.viewport;
    if (viewport.x == cached.x && viewport.y == cached.y && viewport.width == cached.width &&
        viewport.height == cached.height)
    {
        return;
    }
    qzgl().glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    cache.viewport = viewport;
}

// Not cached: each call reaches the driver. The scissor also limits glClear, so a rectangle left
// enabled confines the next Clear to it.
void qzrenderer_opengl::gl_ScissorEnable(qzrenderer_state*, const qzrenderer_rect& scissor)
{
    qzgl().glEnable(GL_SCISSOR_TEST);
    qzgl().glScissor(scissor.x, scissor.y, scissor.width, scissor.height);
}

void qzrenderer_opengl::gl_ScissorDisable(qzrenderer_state*)
{
    qzgl().glDisable(GL_SCISSOR_TEST);
}

void qzrenderer_opengl::gl_ColorMaskSet(qzrenderer_state*, bool red, bool green, bool blue, bool alpha)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    bool* mask = cache.color_mask;
    if (mask[0] == red && mask[1] == green && mask[2] == blue && mask[3] == alpha)
    {
        return;
    }
    // Recorded even while colour writes are suppressed, so the mask restored later is the latest
    // one asked for.
    mask[0] = red;
    mask[1] = green;
    mask[2] = blue;
    mask[3] = alpha;
    if (cache.color_writes_suppressed)
    {
        return; // the mask comes back with the next draw that writes colour
    }
    qzgl().glColorMask(red ? GL_TRUE : GL_FALSE, green ? GL_TRUE : GL_FALSE, blue ? GL_TRUE : GL_FALSE,
                       alpha ? GL_TRUE : GL_FALSE);
}

void qzrenderer_opengl::gl_StencilEnable(qzrenderer_state*, bool on)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (on == cache.stencil_test)
    {
        return;
    }
    if (on)
    {
        qzgl().glEnable(GL_STENCIL_TEST);
    }
    else
    {
        qzgl().glDisable(GL_STENCIL_TEST);
    }
    cache.stencil_test = on;
}

// The reference doubles as the comparison mask, which has no effect under GL_ALWAYS. Where a
// fragment also passes the depth test, the reference replaces the stored value; stencil or depth
// failures leave it alone.
void qzrenderer_opengl::gl_StencilWrite(qzrenderer_state*, uint8_t reference)
{
    qzgl().glStencilFunc(GL_ALWAYS, reference, reference);
    qzgl().glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

// Only the bits set in reference are compared. With reference 4 a stored 6 counts as equal, since
// 6 & 4 is 4, and a stored 2 as not equal. Reference 0 compares no bits, so equal then passes
// everywhere and not-equal nowhere. The stencil is left unchanged.
void qzrenderer_opengl::gl_StencilTest(qzrenderer_state*, uint8_t reference, bool equal)
{
    qzgl().glStencilFunc(equal ? GL_EQUAL : GL_NOTEQUAL, reference, reference);
    qzgl().glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Callers pass a negative factor and positive units to pull a surface forward. Factor −1 with
// units 2 becomes 1 and 2 on reversed depth, where nearer is larger, and −1 and −2 otherwise. The
// cache holds the values after the sign change, as the driver has them.
void qzrenderer_opengl::gl_PolygonOffsetEnable(qzrenderer_state*, float factor, float units)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (!cache.polygon_offset)
    {
        qzgl().glEnable(GL_POLYGON_OFFSET_FILL);
        cache.polygon_offset = true;
    }
    // The offset pulls towards the viewer whichever way depth runs.
    if (IsDepthReversed())
    {
        factor = -factor;
    }
    else
    {
        units = -units;
    }
    if (factor != cache.polygon_offset_factor || units != cache.polygon_offset_units)
    {
        cache.polygon_offset_factor = factor;
        cache.polygon_offset_units = units;
        qzgl().glPolygonOffset(factor, units);
    }
}

// The factor and units stay in both cache and driver, so enabling again with the same values needs
// only the glEnable.
void qzrenderer_opengl::gl_PolygonOffsetDisable(qzrenderer_state*)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (cache.polygon_offset)
    {
        cache.polygon_offset = false;
        qzgl().glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

// Returns vertex input and texture unit 0 to a neutral state and resets the matching cache
// entries. The order matters: the vertex array is settled first, because disabling attributes acts
// on whichever one is bound.
void qzrenderer_opengl::gl_ResetBindings()
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (cache.dummy_vertex_array != 0)
    {
        // The dummy's empty vertex format: binding its vertex array unbinds every attribute buffer.
        if (cache.vertex_array != cache.dummy_vertex_array)
        {
            qzgl().glBindVertexArray(cache.dummy_vertex_array);
            cache.vertex_array = cache.dummy_vertex_array;
            // Switching vertex arrays changes the element buffer binding with it, but not
            // GL_ARRAY_BUFFER, which is why array_buffer is untouched in this branch.
            cache.element_buffer = 0;
            cache.ForgetVertexFormat();
            cache.vertex_attribute_mask = 0;
        }
    }
    else if (m_Capabilities.profile_kind != qzrenderer_opengl_capabilities::profile::core)
    {
        // Vertex array 0 is a usable object only outside the core profile, hence the condition on
        // this branch.
        qzgl().glBindVertexArray(0);
        qzgl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        qzgl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        cache.vertex_array = 0;
        cache.array_buffer = 0;
        cache.element_buffer = 0;
    }
    // OpenGL guarantees at least 16 vertex attributes, so these indices are valid on any context.
    for (GLuint i = 0; i < 16; ++i)
    {
        qzgl().glDisableVertexAttribArray(i);
    }
    cache.ForgetVertexFormat();
    cache.vertex_attribute_mask = 0;
    for (qzrenderer_opengl_statecache::attribute_format& attribute : cache.attributes)
    {
        attribute = qzrenderer_opengl_statecache::attribute_format();
    }
    cache.primitive_restart = false;
    qzgl().glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    // Entries for all units are cleared in the cache, while the driver's own binding is cleared
    // for unit 0's 2D target only.
    for (uint32_t& texture : cache.textures)
    {
        texture = 0;
    }
    // glBindTexture acts on the active unit, so unit 0 is selected first.
    qzgl().glActiveTexture(GL_TEXTURE0);
    qzgl().glBindTexture(GL_TEXTURE_2D, 0);
    cache.active_texture_unit = 0;
}

void qzrenderer_opengl::gl_ProgramUse(uint32_t program)
{
    qzrenderer_opengl_statecache& cache = *qzrenderer_opengl_statecache::Get();
    if (program == cache.program)
    {
        return;
    }
    cache.program = program;
    qzgl().glUseProgram(program);
}

// The wish is recorded in the cache even if the context has no debug output, so
// gl_DebugOutputIsEnabled reports what was last asked for, not what the driver does. The cache may
// be null here, as before the first Init.
void qzrenderer_opengl::gl_DebugOutputEnable(bool on)
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache != nullptr)
    {
        cache->debug_output = on;
    }
    if (!m_Capabilities.debug_output)
    {
        return;
    }
    if (on)
    {
        // The callback goes in before the output is on, so the first message already reaches the log. Debug
        // contexts start with low-severity messages filtered out; every message is wanted.
        qzgl().glDebugMessageCallback(qzrenderer_opengl_DebugMessageCallback, nullptr);
        qzgl().glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        qzgl().glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output delivers each message inside the GL call that caused it, on the same
        // thread, so a call stack taken in the callback shows the culprit.
        qzgl().glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    }
    else
    {
        qzgl().glDisable(GL_DEBUG_OUTPUT);
        qzgl().glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    }
}

bool qzrenderer_opengl::gl_DebugOutputIsEnabled() const
{
    const qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    return cache != nullptr && cache->debug_output;
}

void qzrenderer_opengl::gl_Finish()
{
    qzgl().glFinish();
}

// Does nothing without persistent buffers; the ring fall-back needs no step at the start of a
// frame.
void qzrenderer_opengl::gl_FrameBegin()
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr || cache->stream_buffers.empty())
    {
        return;
    }
    // Each frame starts on the next buffer, once the GPU has finished the frame that last wrote it.
    AdvanceStreamBuffer();
}

int32_t qzrenderer_opengl::gl_GetFrameIndex()
{
    return GetFrameIndexValue();
}

// The frame index advances even without a holder. Present returns before this call when no context
// exists, so frames skipped there are not counted. The result is always 0.
int32_t qzrenderer_opengl::gl_SwapBuffer()
{
    if (m_Holder != nullptr)
    {
        m_Holder->SwapBuffers();
    }
    AdvanceFrameIndex();
    return 0;
}
