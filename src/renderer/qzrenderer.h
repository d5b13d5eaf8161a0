#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_records.h"

#include <cstdint>
#include <memory>

class qzrenderer_commandbuffer;
class qzrenderer_fbo;
class qzrenderer_framebuffer;
class qzrenderer_mesh;
class qzrenderer_resource;
class qzrenderer_state;
struct qzrenderer_storagebufferset;
class qzrenderer_texturebuffer;
class qzxglvertexformat;
class qztexture;
class qzxglmeshdata;
class qzxglshader;
class qzxglshader_programref;

// The drawing interface every drawer talks through, in the manner of an explicit command-buffer API: take a
// command-buffer handle, begin it to get a command context (a qzrenderer_state), open render passes on
// framebuffers, set state, draw, end pass and buffer; the render thread frames each frame and presents. The
// back ends (OpenGL, Vulkan) derive from it and fill the limits, texts and flags of the base part when they
// initialise. One renderer is current at a time; it is made and used on the render thread.
//
// The texture creation queue is process-wide rather than per back end, so that textures loaded before the back
// end exists, or while it is being replaced, wait for the next one instead of being lost. It holds plain texture
// pointers: a texture takes itself out (UnqueueTexture) before it dies, under the lock order texture cache,
// texture, queue. Queue operations: any thread; ProcessPendingTextures: the thread that may talk to the device.
//
// A handle (void*) is an opaque back-end object; a context may be null where an operation says so. Objects
// handed out through unique_ptr out-parameters belong to the caller.
class qzrenderer
{
public:
    enum class kind : int32_t
    {
        opengl = 0, // may create textures at once outside the queue
        vulkan = 1, // creates every texture from the queue
    };

    explicit qzrenderer(kind rendererKind);
    qzrenderer(const qzrenderer&) = delete;
    qzrenderer& operator=(const qzrenderer&) = delete;
    virtual ~qzrenderer(); // clears the current renderer when it is this one

    // The operations below keep this order; the back ends rely on it when they extend it.
    virtual bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines,
                                  qzxglshader_programref& program, qzxglshader& shader, bool cache) = 0;
    // Makes the device object of a texture from its description and pixel data, replacing an earlier one.
    // levelReduction -1: the renderer's own mip-level drop; sizeLimit 0: none. False (logged) when it cannot.
    virtual bool CreateDeviceTexture(void* handle, qzrenderer_state* ctx, qztexture& texture, int32_t levelReduction,
                                     uint32_t sizeLimit) = 0;

    // Capabilities, fixed once the back end is initialised. Every caller has a fallback for a false answer.
    virtual bool gl_HasThreadedCommandBuffers() const { return false; }

    virtual bool gl_HasPrimitiveRestart() const { return false; }

    virtual bool gl_HasBaseVertexDraws() const { return false; } // patches of one format share mesh data

    virtual bool gl_HasDebugOutput() const { return false; }

    virtual bool gl_HasLayeredRendering() const { return false; }

    virtual bool gl_HasTextureArrays() const { return false; }

    virtual bool gl_HasTextureBuffers() const { return false; }

    virtual bool gl_HasViewportIndexed() const { return false; }

    virtual bool gl_HasPackedVertexFormat() const { return false; } // 2-10-10-10 normals

    virtual bool gl_HasTopLeftOrigin() const { return true; }

    virtual bool gl_HasCompute() const { return false; }

    virtual qzrenderer_statistics& gl_GetStatistics(qzrenderer_statistics& statistics);

    // Texture updates. Regions are clamped to the texture; the layered form goes through the array upload
    // path; UpdateLayer takes level 0 or, with allLevels, the whole chain one level after another.
    virtual void gl_TextureGenerateMipmaps(qzrenderer_state* ctx, qztexture& texture) = 0;
    virtual void gl_TextureUpdateRegion(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x,
                                        int32_t y, int32_t width, int32_t height) = 0;
    virtual void gl_TextureUpdateRegion2(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x,
                                         int32_t y, int32_t width, int32_t height) = 0;
    virtual void gl_TextureUpdateRegionLayered(qzrenderer_state* ctx, qztexture& texture, const void* data, int32_t x,
                                               int32_t y, int32_t width, int32_t height) = 0;
    virtual void gl_TextureUpdateLayer(qzrenderer_state* ctx, qztexture& texture, bool allLevels, const void* data) = 0;
    virtual void gl_TextureUpdateWithMipmaps(qzrenderer_state* ctx, qztexture& texture, const void* data,
                                             int32_t layer) = 0;
    // Formats: 0 r, 1 rg, 2 rgba of 32-bit floats; 3 r, 4 rg, 5 rgba of 16-bit floats. Without support the
    // buffer is cleared and the result is false.
    virtual bool gl_TextureBufferCreate(const qzstring_u8& name, uint32_t count, int32_t format,
                                        std::unique_ptr<qzrenderer_texturebuffer>& buffer, bool dynamicData) = 0;
    virtual void gl_TextureBufferUpdate(qzrenderer_state* ctx, qzrenderer_texturebuffer& buffer, const float* data,
                                        uint32_t count, uint32_t offset) = 0;
    virtual void gl_TextureBufferUpdate16(qzrenderer_state* ctx, qzrenderer_texturebuffer& buffer, const uint16_t* data,
                                          uint32_t count, uint32_t offset) = 0;

    // Mesh data updates; a range that does not fit its buffer is ignored.
    virtual void gl_VertexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t byteOffset,
                                       const void* data, uint32_t byteSize) = 0;
    virtual void gl_VertexBufferUpdateRange(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t byteOffset,
                                            const void* vertices, uint32_t byteSize, uint32_t firstIndex,
                                            const qzlist<uint16_t>& indices) = 0;
    virtual void gl_IndexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t firstIndex,
                                      const qzlist<uint16_t>& indices) = 0;
    virtual void gl_VertexInputBarrier(qzrenderer_state* ctx);

    // Mesh creation; an earlier renderer object of the mesh is destroyed first. Primitive: 0 lines,
    // 1 triangles, 2 triangle strip.
    virtual void gl_MeshCreateFromPatch(void* handle, const qzstring_u8& name, qzxglmeshdata& meshData,
                                        bool dynamicVertices, bool persistentMapping, bool dynamicIndices) = 0;
    virtual void gl_MeshCreate(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                               const qzlist<uint8_t>& vertices, const qzxglvertexformat& format, uint8_t primitive,
                               bool dynamicVertices, bool persistentMapping, const qzlist<uint32_t>& indices,
                               bool dynamicIndices) = 0;
    virtual void gl_MeshCreateIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                      const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                      uint8_t primitive, const qzlist<uint32_t>& indices) = 0;
    virtual void gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                         const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                         uint8_t primitive) = 0;
    virtual void gl_MeshCreateDynamic(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                      const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                      bool dynamicVertices, bool persistentMapping) = 0;
    virtual void gl_MeshCreateIndexOnly(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                        const qzlist<uint32_t>& indices, bool dynamicIndices,
                                        bool persistentMapping) = 0;

    // Framebuffers (render targets) and occlusion queries.
    virtual void gl_FramebufferCreateNonOwning(std::unique_ptr<qzrenderer_fbo>& fbo, void* parameter) = 0;
    virtual void gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>& fbo) = 0;
    virtual bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                                      bool second) = 0;
    virtual bool gl_FramebufferCreateCubemap(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type,
                                             bool first, bool second) = 0;

    // The record over a colour texture the renderer does not own (OpenGL: a texture name a VR runtime made;
    // Vulkan: a VkImage of R8G8B8A8 that can be viewed as UNORM, left ready for the runtime to read), for copies
    // into it; the texture outlives the record's object. False when the back end cannot.
    virtual bool gl_FramebufferCreateForOutsideTexture(qzrenderer_framebuffer& /*framebuffer*/, uint64_t /*texture*/,
                                                       int32_t /*width*/, int32_t /*height*/)
    {
        return false;
    }

    // The Vulkan objects a VR runtime's session binds to and renders with (handles as the back end holds them);
    // false, and binding left as it was, on a back end without them.
    virtual bool GetVulkanBinding(qzrenderer_vulkanbinding& /*binding*/) { return false; }

    // A negative layer means none. Corners are x0, y0, x1, y1.
    virtual void gl_FramebufferBlit(qzrenderer_framebuffer& source, int32_t sourceLayer, qzrenderer_framebuffer& target,
                                    int32_t targetLayer, const int32_t sourceCorners[4], const int32_t targetCorners[4],
                                    bool linear) = 0;
    virtual bool gl_QueryCreate(std::unique_ptr<qzrenderer_resource>& query) = 0;
    virtual void gl_QueryBegin(qzrenderer_state* ctx, qzrenderer_resource& query) = 0;
    virtual void gl_QueryEnd(qzrenderer_state* ctx, qzrenderer_resource& query) = 0;

    // Command buffers. The main handle; also what creation outside a command buffer is given.
    virtual void* GetSharedObject() = 0;
    // A recording context for another thread: streamed vertex and index bytes, a value only OpenGL would read, the
    // pre-allocate flag for its staging buffers and the two uniform ring sizes. Null where threads share one.
    virtual void* gl_CommandBufferCreate(const qzstring_u8& name, uint32_t vertexBytes, uint32_t indexBytes,
                                         uint32_t ignored, bool preallocate, uint32_t customUniformBytes,
                                         uint32_t commonUniformBytes);
    virtual void gl_CommandBufferCreateDeferred(void* handle, const qzstring_u8& name,
                                                qzrenderer_commandbuffer& record);
    virtual qzrenderer_state* gl_CommandBufferBegin(void* handle, qzrenderer_commandbuffer* record, bool primary);
    // False when the back end cannot open the pass. clearColor holds four floats.
    virtual bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                                    bool clearColorFlag, bool clearDepth, bool clearStencil, const float clearColor[4],
                                    const qzrenderer_rect& viewport, const char* passName) = 0;
    virtual void gl_RenderPassEnd(qzrenderer_state* ctx) = 0;
    virtual void gl_CommandBufferEnd(qzrenderer_state* ctx, uint32_t flags);
    virtual void gl_CommandBuffersSubmit();
    virtual void gl_StagingBuffersBegin(void* handle);
    virtual void gl_StagingBuffersEnd(void* handle);
    virtual void gl_CommandBufferEndRecording(void* handle);
    virtual qzrenderer_resource* gl_CommandListCreate(std::unique_ptr<qzrenderer_resource>& list,
                                                      const qzstring_u8& name);
    virtual void gl_CommandListExecute(qzrenderer_state* ctx, qzrenderer_resource* list);

    // Fixed-function state.
    virtual void gl_PipelineStateSet(qzrenderer_state* ctx, const qzrenderer_pipelinestate& state) = 0;
    virtual void gl_PipelineStateSetParts(qzrenderer_state* ctx, const qzrenderer_blendstate& blend, uint8_t cullMode,
                                          bool depthTestDisabled, bool depthWriteDisabled, uint8_t depthFunction) = 0;
    virtual void gl_ViewportSet(qzrenderer_state* ctx, const qzrenderer_rect& viewport) = 0;
    virtual void gl_ScissorEnable(qzrenderer_state* ctx, const qzrenderer_rect& scissor) = 0;
    virtual void gl_ScissorDisable(qzrenderer_state* ctx) = 0;
    virtual void gl_ColorMaskSet(qzrenderer_state* ctx, bool red, bool green, bool blue, bool alpha) = 0;
    virtual void gl_StencilEnable(qzrenderer_state* ctx, bool on) = 0;
    virtual void gl_StencilWrite(qzrenderer_state* ctx, uint8_t reference) = 0;
    virtual void gl_StencilTest(qzrenderer_state* ctx, uint8_t reference, bool equal) = 0;
    virtual void gl_PolygonOffsetEnable(qzrenderer_state* ctx, float factor, float units) = 0;
    virtual void gl_PolygonOffsetDisable(qzrenderer_state* ctx) = 0;

    // Draws. count 0 in DrawMesh and DrawMeshIndexed means all; streamed lists are copied by the back end and
    // draw nothing when empty.
    virtual void gl_DrawMeshStreamedIndices(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                            qzrenderer_mesh& mesh, const qzlist<uint16_t>& indices) = 0;
    virtual void gl_DrawMeshIndexedBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                              qzrenderer_mesh& mesh, qzrenderer_mesh& indexMesh, uint32_t count,
                                              uint32_t first, int32_t baseVertex) = 0;
    virtual void gl_DrawSubMesh(qzrenderer_state* ctx, qzxglshader& shader, const qzrenderer_submesh& subMesh) = 0;
    virtual void gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh, uint32_t count,
                             uint32_t first) = 0;
    virtual void gl_DrawMeshIndexed(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                                    qzrenderer_mesh& indexMesh, uint32_t count, uint32_t first) = 0;
    virtual void gl_DrawMeshBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh& mesh,
                                       uint32_t count, uint32_t first, int32_t baseVertex, uint8_t primitive) = 0;
    virtual void gl_DrawStreamedLayout2(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                        const qzlist<qzrenderer_vertex2>& vertices) = 0;
    virtual void gl_DrawStreamedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                        const qzlist<qzrenderer_vertex1>& vertices) = 0;
    virtual void gl_DrawStreamedIndexedRange(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                             uint32_t indexCount, uint32_t firstIndex, const qzlist<uint16_t>& indices,
                                             uint32_t vertexCount, uint32_t firstVertex,
                                             const qzlist<qzrenderer_vertex5>& vertices) = 0;
    virtual void gl_DrawStreamedIndexedLayout5(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<uint16_t>& indices,
                                               const qzlist<qzrenderer_vertex5>& vertices) = 0;
    virtual void gl_DrawStreamedIndexedLayout4(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<uint16_t>& indices,
                                               const qzlist<qzrenderer_vertex4>& vertices) = 0;
    virtual void gl_DrawStreamedIndexedLayout3(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<uint16_t>& indices,
                                               const qzlist<qzrenderer_vertex3>& vertices) = 0;
    virtual void gl_DrawStreamedIndexedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<uint16_t>& indices,
                                               const qzlist<qzrenderer_vertex1>& vertices) = 0;

    // Indirect draws, storage buffers and compute (stages: 0 compute, 1 vertex, 2 fragment).
    virtual bool gl_IndirectBufferCreate(const qzstring_u8& name, std::unique_ptr<qzrenderer_resource>& buffer,
                                         uint32_t capacity, bool dynamicData);
    virtual void gl_IndirectBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer,
                                         const qzlist<qzrenderer_indirectdraw>& records) = 0;
    virtual void gl_DrawIndirect(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive, qzrenderer_mesh& mesh,
                                 qzrenderer_mesh& indexMesh, qzrenderer_resource& buffer, uint32_t drawCount);
    virtual bool gl_StorageBufferCreate(std::unique_ptr<qzrenderer_resource>& buffer, uint64_t size, bool dynamicData,
                                        const qzstring_u8& name);
    virtual void gl_StorageBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer, const void* data,
                                        uint64_t size);
    virtual void gl_Dispatch(qzrenderer_state* ctx, qzxglshader& shader, uint32_t groupsX, uint32_t groupsY);
    virtual void gl_StorageBufferBarrier(qzrenderer_state* ctx, int32_t producingStage, int32_t consumingStage,
                                         qzrenderer_resource& buffer);

    // Debugging aids.
    virtual void gl_DebugOutputEnable(bool on) = 0;
    virtual bool gl_DebugOutputIsEnabled() const = 0;
    virtual void gl_DebugMarkerBegin(const char* text) = 0;
    virtual void gl_DebugMarkerEnd(const char* text) = 0;
    virtual void gl_MemoryStatisticsLog();

    // Frame.
    virtual void gl_ResetBindings();
    virtual void gl_Finish() = 0;
    virtual void gl_FrameBegin() = 0;
    virtual void gl_FrameEnd() = 0;
    virtual void gl_Resize(bool immediatePresent, int32_t width, int32_t height) = 0;
    virtual int32_t gl_GetFrameIndex() = 0;
    virtual int32_t gl_SwapBuffer() = 0; // presents and advances the frame index; 0
    virtual void gl_Reserved() = 0;

    // Beside the operations above: whether this thread may create device objects at once (the thread on which
    // the back end's context is current). The base answers false, so callers queue.
    virtual bool CanCreateOnThisThread() const { return false; }

    // The one renderer in use; null before the application makes one. SetCurrent does not take ownership;
    // MakeCurrent does, deleting the renderer it owned before; DestroyCurrent deletes the owned one (at exit)
    // and leaves none current. Render thread.
    static qzrenderer* GetCurrent();
    static void SetCurrent(qzrenderer* renderer);
    static void MakeCurrent(qzrenderer* renderer);
    static void DestroyCurrent();

    // Unit number of the texture channel whose channel name or sampler name hashes to nameHash; -1 (logged)
    // when none does.
    static int32_t GetTextureIndex(uint64_t nameHash);

    // Appends the texture unless it is queued already. pixels is the texture's own pixel list, freed after
    // creation when freePixels is set; it lives as long as the texture. A null texture is refused (logged).
    static void QueueTexture(qztexture* texture, qzlist<uint8_t>* pixels, int32_t levelReduction, bool freePixels);
    // Takes the texture out, keeping the order of the rest; nothing when it is not queued. Safe from inside
    // CreateDeviceTexture on the processing thread (a replaced device object may unqueue its texture).
    static void UnqueueTexture(const qztexture* texture);
    static bool IsTextureQueued(const qztexture* texture);
    static uint64_t GetQueuedTextureCount();
    // Copies the first bytes of a texture's pixel list under the queue lock, the lock ProcessPendingTextures
    // frees flagged pixels under, so a reader on another thread gets them whole or not at all. Returns the count
    // the list held; copy receives the bytes only when that is at least bytes, and is left empty otherwise.
    static uint64_t CopyPixels(const qzlist<uint8_t>& pixels, uint64_t bytes, qzlist<uint8_t>& copy);
    // Frees a texture's pixel list under the same lock, for textures created at once outside the queue.
    static void FreePixels(qzlist<uint8_t>& pixels);

    // Creates the textures queued when it starts, in order, through CreateDeviceTexture (no size limit), frees
    // the pixels of those flagged for it and takes them out. Textures queued meanwhile wait for the next call;
    // those unqueued meanwhile are skipped. Returns the number created.
    uint32_t ProcessPendingTextures(void* handle, qzrenderer_state* ctx);

    // Projections into a context (nothing stored without one), remapped to depth 1 at the near plane and 0 at the
    // far one while depth runs reversed. True when the context held that projection already (within 1e-7).
    bool SetProjectionMatrix(qzrenderer_state* ctx, const qzmatrix4d& projection) const;
    // Builds the orthographic projection of the box (reversed when depth is) into out, stores it as
    // SetProjectionMatrix does and returns out.
    qzmatrix4d& SetOrthographicProjection(qzmatrix4d& out, qzrenderer_state* ctx, double left, double right,
                                          double bottom, double top, double nearDistance, double farDistance) const;
    // The first eight of count cascades (none for a negative count) with their depth offsets, which change sign
    // unless depth runs reversed; size is the shadow map's edge in texels.
    void SetShadowMaps(qzrenderer_state* ctx, const qzmatrix4d* cascades, int32_t count, double maxDistance,
                       double fadeDistance, double fadeScale, const double* offsets, int32_t size) const;

    // Base part: limits, texts and flags, filled by the back end's initialisation.
    kind GetKind() const { return m_Kind; }

    int32_t GetMaxTextureSize() const { return m_MaxTextureSize; }

    void SetMaxTextureSize(int32_t size) { m_MaxTextureSize = size; }

    int32_t GetTextureSizeCap() const { return m_TextureSizeCap; }

    void SetTextureSizeCap(int32_t size) { m_TextureSizeCap = size; }

    float GetMaxAnisotropy() const { return m_MaxAnisotropy; }

    void SetMaxAnisotropy(float degree) { m_MaxAnisotropy = degree; }

    double GetMaxViewportWidth() const { return m_MaxViewportWidth; }

    double GetMaxViewportHeight() const { return m_MaxViewportHeight; }

    void SetMaxViewportSize(double width, double height);

    int32_t GetMipLevelDrop() const { return m_MipLevelDrop; }

    void SetMipLevelDrop(int32_t levels) { m_MipLevelDrop = levels; }

    uint32_t GetVideoMemoryMiB() const { return m_VideoMemoryMiB; }

    void SetVideoMemoryMiB(uint32_t mebibytes) { m_VideoMemoryMiB = mebibytes; }

    bool IsDepthReversed() const { return m_DepthReversed; }

    void SetDepthReversed(bool reversed) { m_DepthReversed = reversed; }

    int32_t GetFrameIndexValue() const { return m_FrameIndex; }

    int32_t GetFrameCount() const { return m_FrameCount; }

    void SetFrameCount(int32_t count); // restarts the frame index
    void AdvanceFrameIndex();          // 0 .. frame count − 1, round

    const qzlist<int32_t>& GetUnusableTextureIndices() const { return m_UnusableTextureIndices; }

    void AddUnusableTextureIndex(int32_t index); // once each
    bool IsTextureIndexUnusable(int32_t index) const;

    int32_t GetApiVersion() const { return m_ApiVersion; } // major × 10 + minor; 0 unknown

    void SetApiVersion(int32_t version) { m_ApiVersion = version; }

    const qzstring_u8& GetVendorText() const { return m_VendorText; }

    const qzstring_u8& GetRendererText() const { return m_RendererText; }

    const qzstring_u8& GetVersionText() const { return m_VersionText; }

    void SetDriverTexts(const qzstring_u8& vendor, const qzstring_u8& renderer, const qzstring_u8& version);

    // Not owned; when set, the back ends bind its current entries to storage bindings 0 and 1.
    qzrenderer_storagebufferset* GetStorageBufferSet() const { return m_StorageBufferSet; }

    void SetStorageBufferSet(qzrenderer_storagebufferset* set) { m_StorageBufferSet = set; }

private:
    int32_t m_MaxTextureSize = 4096;          // texels, largest edge the back end accepts
    int32_t m_TextureSizeCap = 4096;          // texels; the OpenGL back end lowers its maximum to it
    float m_MaxAnisotropy = 0.0f;             // 0: no anisotropic filtering
    double m_MaxViewportWidth = 0.0;          // pixels
    double m_MaxViewportHeight = 0.0;         // pixels
    int32_t m_MipLevelDrop = 0;               // top levels compressed uploads leave out unless the texture says
    uint32_t m_VideoMemoryMiB = 0;            // 0: unknown
    bool m_DepthReversed = false;             // clip depth 1 at the near plane, 0 at the far one
    int32_t m_FrameIndex = 0;                 // 0 .. frame count − 1
    int32_t m_FrameCount = 0;                 // frames in flight; OpenGL uses 3
    qzlist<int32_t> m_UnusableTextureIndices; // texture units the back end cannot provide
    int32_t m_ApiVersion = 0;
    qzstring_u8 m_VendorText;
    qzstring_u8 m_RendererText;
    qzstring_u8 m_VersionText;
    kind m_Kind = kind::opengl;
    qzrenderer_storagebufferset* m_StorageBufferSet = nullptr;
};
