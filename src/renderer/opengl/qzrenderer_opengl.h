#pragma once
#include "core/strings/qzstring.h"
#include "renderer/opengl/qzrenderer_opengl_capabilities.h"
#include "renderer/qzrenderer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class qzrenderer_opengl_program;
class qzwinogl;
class qzxgltexture_set;
struct qzxglshader_program;

// The OpenGL drawing back end: its context, the fixed state it starts from (reversed depth where the context
// has clip control), the state cache every state command goes through, the streaming buffers and the frame
// operations. Drawing arrives piece by piece. Constructed, initialised, used and destroyed on the render thread.
class qzrenderer_opengl : public qzrenderer
{
public:
    qzrenderer_opengl();
    ~qzrenderer_opengl() override;

    // Makes a new state cache and context (through the window hand-over, on a window made for OpenGL) and tells
    // the window thread when it is ready (3); a failure keeps its driver message in GetInitFailure for the caller,
    // which may still start another API. Then sets the fixed GL state, the depth direction, the streaming buffers
    // and the dummy vertex array. stop lets a render thread that is being joined leave the wait for the window.
    bool Init(bool verticalSync, const std::atomic<bool>* stop = nullptr);

    // The message of the last failed Init; empty after a successful one.
    const qzstring& GetInitFailure() const { return m_InitFailure; }

    // The OpenGL renderer whose flags the back end's routines consult: set by a successful Init, cleared by the
    // destructor.
    static qzrenderer_opengl* GetCurrentOpenGL();

    bool gl_HasPrimitiveRestart() const override { return m_Capabilities.primitive_restart; }

    bool gl_HasBaseVertexDraws() const override { return m_Capabilities.draw_base_vertex; }

    bool gl_HasDebugOutput() const override { return m_Capabilities.debug_output; }

    bool gl_HasLayeredRendering() const override { return m_Capabilities.layered_rendering; }

    bool gl_HasTextureArrays() const override { return m_Capabilities.texture_array; }

    bool gl_HasTextureBuffers() const override { return m_Capabilities.texture_buffer_object; }

    bool gl_HasViewportIndexed() const override { return m_Capabilities.viewport_indexed; }

    bool gl_HasPackedVertexFormat() const override { return m_Capabilities.packed_vertex_2_10_10_10; }

    bool gl_HasCompute() const override { return m_Capabilities.compute; }

    // Framebuffer images start at the bottom row, like the window.
    bool gl_HasTopLeftOrigin() const override { return false; }

    // True only on the thread whose context this renderer made current.
    bool CanCreateOnThisThread() const override;

    // The drawing operations are filled in as the back end grows; until then they do nothing and report
    // failure, so callers take their no-device paths.
    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool cache) override;
    bool CreateDeviceTexture(void* handle, qzrenderer_state* ctx, qztexture& texture, int32_t levelReduction,
                             uint32_t sizeLimit) override;
    void gl_TextureGenerateMipmaps(qzrenderer_state* ctx, qztexture& texture) override;
    void gl_TextureUpdateRegion(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x, int32_t y,
                                int32_t width, int32_t height) override;
    void gl_TextureUpdateRegion2(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x, int32_t y,
                                 int32_t width, int32_t height) override;
    void gl_TextureUpdateRegionLayered(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x,
                                       int32_t y, int32_t width, int32_t height) override;
    void gl_TextureUpdateLayer(qzrenderer_state* ctx, qztexture& texture, bool allLevels, const void* data) override;
    void gl_TextureUpdateWithMipmaps(qzrenderer_state* ctx, qztexture& texture, const void* data,
                                     int32_t layer) override;
    bool gl_TextureBufferCreate(const qzstring_u8& name, uint32_t count, int32_t format,
                                std::unique_ptr<qzrenderer_texturebuffer>& buffer, bool dynamicData) override;
    void gl_TextureBufferUpdate(qzrenderer_state* ctx, qzrenderer_texturebuffer& buffer, const float* data,
                                uint32_t count, uint32_t offset) override;
    void gl_TextureBufferUpdate16(qzrenderer_state* ctx, qzrenderer_texturebuffer& buffer, const uint16_t* data,
                                  uint32_t count, uint32_t offset) override;
    void gl_VertexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t byteOffset, const void* data,
                               uint32_t byteSize) override;
    void gl_VertexBufferUpdateRange(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t byteOffset,
                                    const void* vertices, uint32_t byteSize, uint32_t firstIndex,
                                    const qzlist<uint16_t>& indices) override;
    void gl_IndexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t firstIndex,
                              const qzlist<uint16_t>& indices) override;
    void gl_MeshCreateFromPatch(void* handle, const qzstring_u8& name, qzxglmeshdata& meshData, bool dynamicVertices,
                                bool persistentMapping, bool dynamicIndices) override;
    void gl_MeshCreate(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh, const qzlist<uint8_t>& vertices,
                       const qzxglvertexformat& format, uint8_t primitive, bool dynamicVertices, bool persistentMapping,
                       const qzlist<uint32_t>& indices, bool dynamicIndices) override;
    void gl_MeshCreateIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                              const qzlist<uint8_t>& vertices, const qzxglvertexformat& format, uint8_t primitive,
                              const qzlist<uint32_t>& indices) override;
    void gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                 const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                 uint8_t primitive) override;
    void gl_MeshCreateDynamic(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                              const qzlist<uint8_t>& vertices, const qzxglvertexformat& format, bool dynamicVertices,
                              bool persistentMapping) override;
    void gl_MeshCreateIndexOnly(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                const qzlist<uint32_t>& indices, bool dynamicIndices, bool persistentMapping) override;
    void gl_FramebufferCreateNonOwning(std::unique_ptr<qzrenderer_fbo>& fbo, void* parameter) override;
    void gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>& fbo) override;
    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                              bool second) override;
    bool gl_FramebufferCreateCubemap(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                                     bool second) override;
    bool gl_FramebufferCreateForOutsideTexture(qzrenderer_framebuffer& framebuffer, uint64_t texture, int32_t width,
                                               int32_t height) override;
    void gl_FramebufferBlit(qzrenderer_framebuffer& source, int32_t sourceLayer, qzrenderer_framebuffer& target,
                            int32_t targetLayer, const int32_t sourceCorners[4], const int32_t targetCorners[4],
                            bool linear) override;
    bool gl_QueryCreate(std::unique_ptr<qzrenderer_resource>& query) override;
    void gl_QueryBegin(qzrenderer_state* ctx, qzrenderer_resource& query) override;
    void gl_QueryEnd(qzrenderer_state* ctx, qzrenderer_resource& query) override;
    void* GetSharedObject() override;
    // The render state "global" is the one command buffer; the record is not used.
    qzrenderer_state* gl_CommandBufferBegin(void* handle, qzrenderer_commandbuffer* record, bool primary) override;
    // A pass begun on a record without a framebuffer object draws into the window's buffer as a colour target.
    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                            bool clearColorFlag, bool clearDepth, bool clearStencil, const float clearColor[4],
                            const qzrenderer_rect& viewport, const char* passName) override;
    void gl_RenderPassEnd(qzrenderer_state* ctx) override;
    void gl_CommandBufferEnd(qzrenderer_state* ctx, uint32_t flags) override;
    void gl_PipelineStateSet(qzrenderer_state* ctx, const qzrenderer_pipelinestate& state) override;
    void gl_PipelineStateSetParts(qzrenderer_state* ctx, const qzrenderer_blendstate& blend, uint8_t cullMode,
                                  bool depthTestDisabled, bool depthWriteDisabled, uint8_t depthFunction) override;
    void gl_ViewportSet(qzrenderer_state* ctx, const qzrenderer_rect& viewport) override;
    void gl_ScissorEnable(qzrenderer_state* ctx, const qzrenderer_rect& scissor) override;
    void gl_ScissorDisable(qzrenderer_state* ctx) override;
    void gl_ColorMaskSet(qzrenderer_state* ctx, bool red, bool green, bool blue, bool alpha) override;
    void gl_StencilEnable(qzrenderer_state* ctx, bool on) override;
    void gl_StencilWrite(qzrenderer_state* ctx, uint8_t reference) override;
    void gl_StencilTest(qzrenderer_state* ctx, uint8_t reference, bool equal) override;
    void gl_PolygonOffsetEnable(qzrenderer_state* ctx, float factor, float units) override;
    void gl_PolygonOffsetDisable(qzrenderer_state* ctx) override;
    void gl_DrawMeshStreamedIndices(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                    qzrenderer_mesh& mesh, const qzlist<uint16_t>& indices) override;
    void gl_DrawMeshIndexedBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                      qzrenderer_mesh& mesh, qzrenderer_mesh& indexMesh, uint32_t count, uint32_t first,
                                      int32_t baseVertex) override;
    void gl_DrawSubMesh(qzrenderer_state* ctx, qzxglshader& shader, const qzrenderer_submesh& subMesh) override;
    void gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count,
                     uint32_t first) override;
    void gl_DrawMeshIndexed(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                            qzrenderer_mesh& indexMesh, uint32_t count, uint32_t first) override;
    void gl_DrawMeshBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count,
                               uint32_t first, int32_t baseVertex, uint8_t primitive) override;
    void gl_DrawStreamedLayout2(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                const qzlist<qzrenderer_vertex2>& vertices) override;
    void gl_DrawStreamedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                const qzlist<qzrenderer_vertex1>& vertices) override;
    void gl_DrawStreamedIndexedRange(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive, uint32_t indexCount,
                                     uint32_t firstIndex, const qzlist<uint16_t>& indices, uint32_t vertexCount,
                                     uint32_t firstVertex, const qzlist<qzrenderer_vertex5>& vertices) override;
    void gl_DrawStreamedIndexedLayout5(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                       const qzlist<uint16_t>& indices,
                                       const qzlist<qzrenderer_vertex5>& vertices) override;
    void gl_DrawStreamedIndexedLayout4(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                       const qzlist<uint16_t>& indices,
                                       const qzlist<qzrenderer_vertex4>& vertices) override;
    void gl_DrawStreamedIndexedLayout3(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                       const qzlist<uint16_t>& indices,
                                       const qzlist<qzrenderer_vertex3>& vertices) override;
    void gl_DrawStreamedIndexedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                       const qzlist<uint16_t>& indices,
                                       const qzlist<qzrenderer_vertex1>& vertices) override;
    bool gl_IndirectBufferCreate(const qzstring_u8& name, std::unique_ptr<qzrenderer_resource>& buffer,
                                 uint32_t capacity, bool dynamicData) override;
    void gl_IndirectBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer,
                                 const qzlist<qzrenderer_indirectdraw>& records) override;
    void gl_DrawIndirect(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive, qzrenderer_mesh& mesh,
                         qzrenderer_mesh& indexMesh, qzrenderer_resource& buffer, uint32_t drawCount) override;
    bool gl_StorageBufferCreate(std::unique_ptr<qzrenderer_resource>& buffer, uint64_t size, bool dynamicData,
                                const qzstring_u8& name) override;
    void gl_StorageBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer, const void* data,
                                uint64_t size) override;
    void gl_Dispatch(qzrenderer_state* ctx, qzxglshader& shader, uint32_t groupsX, uint32_t groupsY) override;
    // With the main handle: creates the textures other threads queued. Other handles have nothing staged.
    void gl_StagingBuffersEnd(void* handle) override;
    void gl_DebugOutputEnable(bool on) override;
    bool gl_DebugOutputIsEnabled() const override;
    void gl_DebugMarkerBegin(const char* text) override;
    void gl_DebugMarkerEnd(const char* text) override;
    void gl_ResetBindings() override;
    void gl_Finish() override;
    void gl_FrameBegin() override;
    void gl_FrameEnd() override;
    void gl_Resize(bool immediatePresent, int32_t width, int32_t height) override;
    int32_t gl_GetFrameIndex() override;
    int32_t gl_SwapBuffer() override;
    void gl_Reserved() override;

    // Binds a program by its GL name unless it is bound already (the OpenGL back end only).
    void gl_ProgramUse(uint32_t program);

    // The render state "global": the one command context of the OpenGL back end.
    qzrenderer_state* GetGlobalState() const { return m_GlobalState.get(); }

    // Makes the program current and binds the shader's texture set to its units (OpenGL only).
    void gl_ProgramBindTextures(const qzxgltexture_set& textures, const qzxglshader_program& program);

    void Clear(float red, float green, float blue, float alpha);
    // Runs the present hook (the back buffer is complete and not yet swapped), then swaps.
    void Present();

    int32_t GetVersion() const { return GetApiVersion(); } // major × 10 + minor; 0 before Init

    // What the context offers; filled by the context code during Init.
    qzrenderer_opengl_capabilities& GetCapabilities() { return m_Capabilities; }

    const qzrenderer_opengl_capabilities& GetCapabilities() const { return m_Capabilities; }

    // Test code reads the finished frame here. Render thread; set before the renderer starts.
    using present_hook = void (*)(void* user);
    static void SetPresentHook(present_hook hook, void* user);

private:
    // What the pass end needs of the target the last pass begin bound, copied so that a record re-created
    // inside a pass cannot leave it dangling.
    struct render_target
    {
        bool depth_texture = false; // the texture is the depth attachment
        bool multisampled = false;
        int32_t samples = 0;
        uint32_t framebuffer = 0; // read from and resolved into
        uint32_t multisample_framebuffer = 0;
        uint32_t attachment_point = 0;
        int32_t width = 0; // pixels
        int32_t height = 0;
    };

    void ClearTarget(bool clearColorFlag, bool clearDepth, bool clearStencil);
    void ResolveTarget();
    bool HasClipDistance() const; // the context's shaders write the user clip plane

    // Program, textures and the storage-buffer pair of the shader, loading it on first use; false when it has no
    // program.
    bool ApplyShader(qzxglshader& shader);
    void BindStorageBuffers();
    // The render state's common uniforms for the program ApplyShader made current (null context: "global").
    void ApplyCommonUniforms(qzrenderer_state* ctx);
    // Fixed-index restart on or off through the cache.
    void SetRestart(bool restart);
    // Shader, common uniforms, the mesh's format (moved by the base vertex without base-vertex support), the index
    // mesh's elements when given, then the draw of count indices from first (none when count is 0).
    // A draw request through the streaming buffers (or the ring classes): vertices of the numbered layout and
    // optional 16-bit indices.
    void DrawStreamed(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive, uint32_t layoutNumber,
                      const void* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);
    // Fences the current streaming buffer, moves to the next and waits until the GPU is done with it.
    void AdvanceStreamBuffer();
    void DrawIndexed(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, qzrenderer_mesh* indexMesh,
                     uint8_t primitive, uint32_t count, uint32_t first, int32_t baseVertex, bool restart,
                     uint32_t indexSize);
    void SetFixedState();
    void SetDepthDirection();
    void CreateStreamingBuffers();
    void CreateDummyVertexArray();
    void SetBlend(const qzrenderer_blendstate& blend);
    void SetCullMode(uint8_t cullMode);
    void SetDepth(bool testDisabled, bool writeDisabled, uint8_t function);

    std::unique_ptr<qzwinogl> m_Holder; // the rendering context; made anew by every Init
    qzstring m_InitFailure;
    qzrenderer_opengl_capabilities m_Capabilities;
    std::unique_ptr<qzrenderer_state> m_GlobalState;
    std::thread::id m_ContextThread;
    render_target m_Target;                                // of the one command buffer; reset by its end
    qzrenderer_opengl_program* m_AppliedProgram = nullptr; // of the last applied shader; null when it had none
};
