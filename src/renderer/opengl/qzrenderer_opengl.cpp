#include "renderer/opengl/qzrenderer_opengl.h"

#include "core/qzsysdebug.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/opengl/qzwinogl.h"
#include "renderer/opengl/qzwinogl_functions.h"

#include <atomic>

namespace
{
std::atomic<qzrenderer_opengl::present_hook> presentHook = nullptr;
std::atomic<void*> presentHookUser = nullptr;
} // namespace

qzrenderer_opengl::qzrenderer_opengl()
    : qzrenderer(kind::opengl)
{
}

qzrenderer_opengl::~qzrenderer_opengl()
{
    m_Holder.reset();
}

bool qzrenderer_opengl::Init(bool verticalSync, const std::atomic<bool>* stop)
{
    m_Holder = std::make_unique<qzwinogl>();
    qzstring failure;
    if (!m_Holder->Init(*this, failure, verticalSync, stop))
    {
        qzsyswin_handover::SetFailed(failure);
        return false;
    }
    qzsyswin_handover::SetState(qzsyswin_handover::kRendererReady);
    return true;
}

bool qzrenderer_opengl::CreateDeviceTexture(void*, qzrenderer_state*, qztexture&, int32_t, uint32_t)
{
    // TODO: device textures arrive with the texture upload code; until then queued textures simply wait.
    qzsysdebug::Debug(true, "qzrenderer_opengl", "(device textures are not available yet)\n");
    return false;
}

void qzrenderer_opengl::Clear(float red, float green, float blue, float alpha)
{
    if (m_Holder == nullptr || !m_Holder->IsCreated())
    {
        return;
    }
    qzgl().glClearColor(red, green, blue, alpha);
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
        qzgl().glFinish();
        hook(presentHookUser.load());
    }
    m_Holder->SwapBuffers();
}

void qzrenderer_opengl::SetPresentHook(present_hook hook, void* user)
{
    presentHookUser.store(user);
    presentHook.store(hook);
}

bool qzrenderer_opengl::gl_ProgramCreate(const qzstring_u8&, const qzlist<qzstring_u8>&, qzxglshader_programref&,
                                         qzxglshader&, bool)
{
    return false;
}

void qzrenderer_opengl::gl_TextureGenerateMipmaps(qzrenderer_state*, qztexture&)
{
}

void qzrenderer_opengl::gl_TextureUpdateRegion(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t, int32_t,
                                               int32_t)
{
}

void qzrenderer_opengl::gl_TextureUpdateRegion2(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t, int32_t,
                                                int32_t)
{
}

void qzrenderer_opengl::gl_TextureUpdateRegionLayered(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t,
                                                      int32_t, int32_t)
{
}

void qzrenderer_opengl::gl_TextureUpdateLayer(qzrenderer_state*, qztexture&, bool, const void*)
{
}

void qzrenderer_opengl::gl_TextureUpdateWithMipmaps(qzrenderer_state*, qztexture&, const void*, int32_t)
{
}

bool qzrenderer_opengl::gl_TextureBufferCreate(const qzstring_u8&, uint32_t, int32_t,
                                               std::unique_ptr<qzrenderer_texturebuffer>&, bool)
{
    return false;
}

void qzrenderer_opengl::gl_TextureBufferUpdate(qzrenderer_state*, qzrenderer_texturebuffer&, const float*, uint32_t,
                                               uint32_t)
{
}

void qzrenderer_opengl::gl_TextureBufferUpdate16(qzrenderer_state*, qzrenderer_texturebuffer&, const uint16_t*,
                                                 uint32_t, uint32_t)
{
}

void qzrenderer_opengl::gl_VertexBufferUpdate(qzrenderer_state*, qzrenderer_mesh&, uint32_t, const void*, uint32_t)
{
}

void qzrenderer_opengl::gl_VertexBufferUpdateRange(qzrenderer_state*, qzrenderer_mesh&, uint32_t, const void*, uint32_t,
                                                   uint32_t, const qzlist<uint16_t>&)
{
}

void qzrenderer_opengl::gl_IndexBufferUpdate(qzrenderer_state*, qzrenderer_mesh&, uint32_t, const qzlist<uint16_t>&)
{
}

void qzrenderer_opengl::gl_MeshCreateFromPatch(void*, const qzstring_u8&, qzxglmeshdata&, bool, bool, bool)
{
}

void qzrenderer_opengl::gl_MeshCreate(void*, const qzstring_u8&, qzrenderer_mesh&, const qzlist<uint8_t>&,
                                      const qzxglvertexformat&, uint8_t, bool, bool, const qzlist<uint32_t>&, bool)
{
}

void qzrenderer_opengl::gl_MeshCreateIndexed(void*, const qzstring_u8&, qzrenderer_mesh&, const qzlist<uint8_t>&,
                                             const qzxglvertexformat&, uint8_t, const qzlist<uint32_t>&)
{
}

void qzrenderer_opengl::gl_MeshCreateNonIndexed(void*, const qzstring_u8&, qzrenderer_mesh&, const qzlist<uint8_t>&,
                                                const qzxglvertexformat&, uint8_t)
{
}

void qzrenderer_opengl::gl_MeshCreateDynamic(void*, const qzstring_u8&, qzrenderer_mesh&, const qzlist<uint8_t>&,
                                             const qzxglvertexformat&, bool, bool)
{
}

void qzrenderer_opengl::gl_MeshCreateIndexOnly(void*, const qzstring_u8&, qzrenderer_mesh&, const qzlist<uint32_t>&,
                                               bool, bool)
{
}

void qzrenderer_opengl::gl_FramebufferCreateNonOwning(std::unique_ptr<qzrenderer_fbo>&, void*)
{
}

void qzrenderer_opengl::gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>&)
{
}

bool qzrenderer_opengl::gl_FramebufferCreate(void*, qzrenderer_framebuffer&, int32_t, bool, bool)
{
    return false;
}

bool qzrenderer_opengl::gl_FramebufferCreateCubemap(void*, qzrenderer_framebuffer&, int32_t, bool, bool)
{
    return false;
}

void qzrenderer_opengl::gl_FramebufferBlit(qzrenderer_framebuffer&, int32_t, qzrenderer_framebuffer&, int32_t,
                                           const int32_t[4], const int32_t[4], bool)
{
}

bool qzrenderer_opengl::gl_QueryCreate(std::unique_ptr<qzrenderer_resource>&)
{
    return false;
}

void qzrenderer_opengl::gl_QueryBegin(qzrenderer_state*, qzrenderer_resource&)
{
}

void qzrenderer_opengl::gl_QueryEnd(qzrenderer_state*, qzrenderer_resource&)
{
}

void* qzrenderer_opengl::GetSharedObject()
{
    return nullptr;
}

bool qzrenderer_opengl::gl_RenderPassBegin(qzrenderer_state*, qzrenderer_framebuffer*, int32_t, bool, bool, bool,
                                           const float[4], const qzrenderer_rect&, const char*)
{
    return false;
}

void qzrenderer_opengl::gl_RenderPassEnd(qzrenderer_state*)
{
}

void qzrenderer_opengl::gl_PipelineStateSet(qzrenderer_state*, const qzrenderer_pipelinestate&)
{
}

void qzrenderer_opengl::gl_PipelineStateSetParts(qzrenderer_state*, const qzrenderer_blendstate&, uint8_t, bool, bool,
                                                 uint8_t)
{
}

void qzrenderer_opengl::gl_ViewportSet(qzrenderer_state*, const qzrenderer_rect&)
{
}

void qzrenderer_opengl::gl_ScissorEnable(qzrenderer_state*, const qzrenderer_rect&)
{
}

void qzrenderer_opengl::gl_ScissorDisable(qzrenderer_state*)
{
}

void qzrenderer_opengl::gl_ColorMaskSet(qzrenderer_state*, bool, bool, bool, bool)
{
}

void qzrenderer_opengl::gl_StencilEnable(qzrenderer_state*, bool)
{
}

void qzrenderer_opengl::gl_StencilWrite(qzrenderer_state*, uint8_t)
{
}

void qzrenderer_opengl::gl_StencilTest(qzrenderer_state*, uint8_t, bool)
{
}

void qzrenderer_opengl::gl_PolygonOffsetEnable(qzrenderer_state*, float, float)
{
}

void qzrenderer_opengl::gl_PolygonOffsetDisable(qzrenderer_state*)
{
}

void qzrenderer_opengl::gl_DrawMeshStreamedIndices(qzrenderer_state*, qzxglshader&, uint8_t, qzrenderer_mesh&,
                                                   const qzlist<uint16_t>&)
{
}

void qzrenderer_opengl::gl_DrawMeshIndexedBaseVertex(qzrenderer_state*, qzxglshader&, uint8_t, qzrenderer_mesh&,
                                                     qzrenderer_mesh&, uint32_t, uint32_t, int32_t)
{
}

void qzrenderer_opengl::gl_DrawSubMesh(qzrenderer_state*, qzxglshader&, const qzrenderer_submesh&)
{
}

void qzrenderer_opengl::gl_DrawMesh(qzrenderer_state*, qzxglshader&, qzrenderer_mesh&, uint32_t, uint32_t)
{
}

void qzrenderer_opengl::gl_DrawMeshIndexed(qzrenderer_state*, qzxglshader&, qzrenderer_mesh&, qzrenderer_mesh&,
                                           uint32_t, uint32_t)
{
}

void qzrenderer_opengl::gl_DrawMeshBaseVertex(qzrenderer_state*, qzxglshader&, qzrenderer_mesh&, uint32_t, uint32_t,
                                              int32_t, uint8_t)
{
}

void qzrenderer_opengl::gl_DrawStreamedLayout2(qzrenderer_state*, qzxglshader&, uint8_t,
                                               const qzlist<qzrenderer_vertex2>&)
{
}

void qzrenderer_opengl::gl_DrawStreamedLayout1(qzrenderer_state*, qzxglshader&, uint8_t,
                                               const qzlist<qzrenderer_vertex1>&)
{
}

void qzrenderer_opengl::gl_DrawStreamedIndexedRange(qzrenderer_state*, qzxglshader&, uint8_t, uint32_t, uint32_t,
                                                    const qzlist<uint16_t>&, uint32_t, uint32_t,
                                                    const qzlist<qzrenderer_vertex5>&)
{
}

void qzrenderer_opengl::gl_DrawStreamedIndexedLayout5(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex5>&)
{
}

void qzrenderer_opengl::gl_DrawStreamedIndexedLayout4(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex4>&)
{
}

void qzrenderer_opengl::gl_DrawStreamedIndexedLayout3(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex3>&)
{
}

void qzrenderer_opengl::gl_DrawStreamedIndexedLayout1(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex1>&)
{
}

void qzrenderer_opengl::gl_IndirectBufferUpdate(qzrenderer_state*, qzrenderer_resource&,
                                                const qzlist<qzrenderer_indirectdraw>&)
{
}

void qzrenderer_opengl::gl_DebugOutputEnable(bool)
{
}

bool qzrenderer_opengl::gl_DebugOutputIsEnabled() const
{
    return false;
}

void qzrenderer_opengl::gl_DebugMarkerBegin(const char*)
{
}

void qzrenderer_opengl::gl_DebugMarkerEnd(const char*)
{
}

void qzrenderer_opengl::gl_Finish()
{
}

void qzrenderer_opengl::gl_FrameBegin()
{
}

void qzrenderer_opengl::gl_FrameEnd()
{
}

void qzrenderer_opengl::gl_Resize(bool, int32_t, int32_t)
{
}

int32_t qzrenderer_opengl::gl_GetFrameIndex()
{
    return 0;
}

int32_t qzrenderer_opengl::gl_SwapBuffer()
{
    return 0;
}

void qzrenderer_opengl::gl_Reserved()
{
}
