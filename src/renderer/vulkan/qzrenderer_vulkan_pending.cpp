#include "core/qzsysdebug.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

// The operations whose Vulkan side comes with the resource, recording and submission steps. Each says so once and
// answers as a failure: null, false, nothing drawn.

void qzrenderer_vulkan::NotBuilt(const char* operation)
{
    std::lock_guard lock(m_NotBuiltMutex);
    for (const char* logged : m_NotBuiltLogged)
    {
        if (logged == operation)
        {
            return;
        }
    }
    m_NotBuiltLogged.PushBack(operation);
    qzsysdebug::Debug(true, "qzrenderer_vulkan", "(vulkan: %s not built yet)\n", operation);
}

void qzrenderer_vulkan::gl_FramebufferBlit(qzrenderer_framebuffer&, int32_t, qzrenderer_framebuffer&, int32_t,
                                           const int32_t[4], const int32_t[4], bool)
{
    // Nothing to do on this back end.
}

void* qzrenderer_vulkan::GetSharedObject()
{
    // The main thread context comes with the start-up resources; null before.
    return main_context;
}

void qzrenderer_vulkan::gl_PipelineStateSet(qzrenderer_state*, const qzrenderer_pipelinestate&)
{
    NotBuilt("gl_PipelineStateSet");
}

void qzrenderer_vulkan::gl_PipelineStateSetParts(qzrenderer_state*, const qzrenderer_blendstate&, uint8_t, bool, bool,
                                                 uint8_t)
{
    NotBuilt("gl_PipelineStateSetParts");
}

void qzrenderer_vulkan::gl_ViewportSet(qzrenderer_state*, const qzrenderer_rect&)
{
    NotBuilt("gl_ViewportSet");
}

void qzrenderer_vulkan::gl_ScissorEnable(qzrenderer_state*, const qzrenderer_rect&)
{
    NotBuilt("gl_ScissorEnable");
}

void qzrenderer_vulkan::gl_ScissorDisable(qzrenderer_state*)
{
    NotBuilt("gl_ScissorDisable");
}

void qzrenderer_vulkan::gl_ColorMaskSet(qzrenderer_state*, bool, bool, bool, bool)
{
    NotBuilt("gl_ColorMaskSet");
}

void qzrenderer_vulkan::gl_StencilEnable(qzrenderer_state*, bool)
{
    NotBuilt("gl_StencilEnable");
}

void qzrenderer_vulkan::gl_StencilWrite(qzrenderer_state*, uint8_t)
{
    NotBuilt("gl_StencilWrite");
}

void qzrenderer_vulkan::gl_StencilTest(qzrenderer_state*, uint8_t, bool)
{
    NotBuilt("gl_StencilTest");
}

void qzrenderer_vulkan::gl_PolygonOffsetEnable(qzrenderer_state*, float, float)
{
    NotBuilt("gl_PolygonOffsetEnable");
}

void qzrenderer_vulkan::gl_PolygonOffsetDisable(qzrenderer_state*)
{
    NotBuilt("gl_PolygonOffsetDisable");
}

void qzrenderer_vulkan::gl_DrawMeshStreamedIndices(qzrenderer_state*, qzxglshader&, uint8_t, qzrenderer_mesh&,
                                                   const qzlist<uint16_t>&)
{
    NotBuilt("gl_DrawMeshStreamedIndices");
}

void qzrenderer_vulkan::gl_DrawMeshIndexedBaseVertex(qzrenderer_state*, qzxglshader&, uint8_t, qzrenderer_mesh&,
                                                     qzrenderer_mesh&, uint32_t, uint32_t, int32_t)
{
    NotBuilt("gl_DrawMeshIndexedBaseVertex");
}

void qzrenderer_vulkan::gl_DrawSubMesh(qzrenderer_state*, qzxglshader&, const qzrenderer_submesh&)
{
    NotBuilt("gl_DrawSubMesh");
}

void qzrenderer_vulkan::gl_DrawMesh(qzrenderer_state*, qzxglshader&, qzrenderer_mesh&, uint32_t, uint32_t)
{
    NotBuilt("gl_DrawMesh");
}

void qzrenderer_vulkan::gl_DrawMeshIndexed(qzrenderer_state*, qzxglshader&, qzrenderer_mesh&, qzrenderer_mesh&,
                                           uint32_t, uint32_t)
{
    NotBuilt("gl_DrawMeshIndexed");
}

void qzrenderer_vulkan::gl_DrawMeshBaseVertex(qzrenderer_state*, qzxglshader&, qzrenderer_mesh&, uint32_t, uint32_t,
                                              int32_t, uint8_t)
{
    NotBuilt("gl_DrawMeshBaseVertex");
}

void qzrenderer_vulkan::gl_DrawStreamedLayout2(qzrenderer_state*, qzxglshader&, uint8_t,
                                               const qzlist<qzrenderer_vertex2>&)
{
    NotBuilt("gl_DrawStreamedLayout2");
}

void qzrenderer_vulkan::gl_DrawStreamedLayout1(qzrenderer_state*, qzxglshader&, uint8_t,
                                               const qzlist<qzrenderer_vertex1>&)
{
    NotBuilt("gl_DrawStreamedLayout1");
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedRange(qzrenderer_state*, qzxglshader&, uint8_t, uint32_t, uint32_t,
                                                    const qzlist<uint16_t>&, uint32_t, uint32_t,
                                                    const qzlist<qzrenderer_vertex5>&)
{
    NotBuilt("gl_DrawStreamedIndexedRange");
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout5(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex5>&)
{
    NotBuilt("gl_DrawStreamedIndexedLayout5");
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout4(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex4>&)
{
    NotBuilt("gl_DrawStreamedIndexedLayout4");
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout3(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex3>&)
{
    NotBuilt("gl_DrawStreamedIndexedLayout3");
}

void qzrenderer_vulkan::gl_DrawStreamedIndexedLayout1(qzrenderer_state*, qzxglshader&, uint8_t, const qzlist<uint16_t>&,
                                                      const qzlist<qzrenderer_vertex1>&)
{
    NotBuilt("gl_DrawStreamedIndexedLayout1");
}

void qzrenderer_vulkan::gl_DebugMarkerBegin(const char*)
{
}

void qzrenderer_vulkan::gl_DebugMarkerEnd(const char*)
{
}

void qzrenderer_vulkan::gl_Finish()
{
    if (device != nullptr)
    {
        qzvk.vkDeviceWaitIdle(device);
    }
}

void qzrenderer_vulkan::gl_FrameBegin()
{
    frame_begun = 1;
}

void qzrenderer_vulkan::gl_FrameEnd()
{
    frame_begun = 0;
}
