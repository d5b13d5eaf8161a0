#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzvk_api.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class qzrenderer_vulkan_drawcontext;
class qzrenderer_vulkan_framecb;
struct VkBufferImageCopy;
class qzrenderer_vulkan_sbch;
class qzrenderer_vulkan_threadcontext;
struct qzrenderer_vulkan_texturerelease;
class qzrenderer_vulkan_occlusionquery;
class qzrenderer_vulkan_framebuffer;
class qzrenderer_vulkan_mesh;
class qzrenderer_vulkan_texture;

// A buffer whose owner let go of it while frames in flight may still read it; released once the frame counter
// has moved on by 5.
struct qzrenderer_vulkan_bufferrelease
{
    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_buffer buffer;
    uint64_t frame = 0;
};

// A freshly built framebuffer whose layers the next submission clears once.
struct qzrenderer_vulkan_attachmentclear
{
    qzrenderer_vulkan_framebuffer* framebuffer = nullptr;
    qzrenderer_vulkan_texture* texture = nullptr;
    int32_t layers = 0;
    bool mipmapped = false;
};

// An ended frame command buffer waiting for the frame's submission, with the order that sorts it.
struct qzrenderer_vulkan_pendingdraw
{
    qzrenderer_vulkan_framecb* entry = nullptr;
    int32_t order = 0;
    qzstring_u8 name;
    bool presenting = false;
};

// An ended staging command holder waiting for the next frame submission, with the stage its semaphore blocks.
struct qzrenderer_vulkan_stagingsubmit
{
    qzrenderer_vulkan_sbch* holder = nullptr;
    uint32_t wait_stage = 0;
};

// Device-memory figures of the allocator, read by the crash report and the statistics line.
struct qzrenderer_vulkan_memorystatistics
{
    uint32_t blocks = 0;
    uint32_t allocations = 0;
    uint64_t bytes = 0;
    uint64_t device_local_bytes = 0;
    uint64_t device_local_used_bytes = 0;
    uint32_t dedicated_allocations = 0;
    uint64_t dedicated_bytes = 0;
};

// The published memory figures: written by the allocator (and the direct paths) with atomic stores, read without
// a lock by the statistics record and the crash report.
struct qzrenderer_vulkan_memoryfigures
{
    std::atomic<uint32_t> blocks = 0;                  // memb
    std::atomic<uint32_t> allocations = 0;             // mema
    std::atomic<uint64_t> bytes = 0;                   // memt
    std::atomic<uint64_t> device_local_bytes = 0;      // memdl
    std::atomic<uint64_t> device_local_used_bytes = 0; // memdluse
    std::atomic<uint32_t> dedicated_allocations = 0;   // memdma
    std::atomic<uint64_t> dedicated_bytes = 0;         // memdmt
};

// A physical device while the choice runs; the chosen one is handed back to Init. Empty (null handle): none.
struct qzrenderer_vulkan_devicecandidate
{
    VkPhysicalDevice handle = nullptr;
    VkPhysicalDeviceProperties properties = {};
    VkPhysicalDeviceFeatures features = {};
    VkPhysicalDeviceMemoryProperties memory_properties = {};
    uint32_t memory_mb = 0;
    qzlist<qzstring_u8> offered_extensions;
    qzlist<qzstring_u8> enabled_extensions;
    uint64_t score = 0;
};

struct qzrenderer_vulkan_queuefamilies
{
    int32_t graphics = -1;
    int32_t present = -1;
    int32_t transfer = -1;
};

struct qzrenderer_vulkan_swapchainsupport
{
    VkSurfaceCapabilitiesKHR capabilities = {};
    qzlist<VkSurfaceFormatKHR> formats;
    qzlist<VkPresentModeKHR> present_modes;
};

// Where the instance and device extensions a VR runtime needs come from (the VR back end, above this library);
// without a source both lists are empty.
struct qzrenderer_vulkan_vrextensions
{
    void (*instance_extensions)(qzlist<qzstring_u8>& names) = nullptr;
    void (*device_extensions)(VkPhysicalDevice device, qzlist<qzstring_u8>& names) = nullptr;
};

// The header that opens every pipeline cache's data: length, version, vendor, device, cache UUID.
constexpr uint64_t kPipelineCacheHeaderSize = 32;

// True when the bytes begin with a cache header of version one naming this device's vendor, device and cache UUID.
bool qzrenderer_vulkan_PipelineCacheFits(const qzlist<uint8_t>& bytes, const VkPhysicalDeviceProperties& properties);

// The degree of anisotropic filtering the device's samplers get: its limit, or 0 (off) on a processor device, whose
// software rasteriser spends seconds, at times minutes, on one grazing view of a large ground texture with it.
float qzrenderer_vulkan_AnisotropyFor(const VkPhysicalDeviceProperties& properties);

// The Vulkan implementation of the renderer interface. Made, started (Init), used and deleted on the render thread;
// the VR back ends read instance, physical_device, device, graphics_queue and graphics_family. A failed start
// leaves what it made for the destructor, which takes down any partly started object.
class qzrenderer_vulkan : public qzrenderer
{
public:
    qzrenderer_vulkan();
    ~qzrenderer_vulkan() override;

    // The start-up in its fixed order. False after ReportInitFailure; true with the hand-over state 3. stop ends the
    // wait for the Vulkan window.
    bool Init(const qzstring& shaderFolder, const qzstring& pipelineCachePath, bool vr, bool vsync,
              const std::atomic<bool>* stop = nullptr);

    // The failure message of the last Init ("" after success).
    const qzstring& GetInitFailure() const { return m_InitFailure; }

    // Tests: no window, surface or swap chain; the graphics family presents. Before Init.
    void SetSurfaceless(bool surfaceless) { m_Surfaceless = surfaceless; }

    // The window's size in pixels, which the swap chain asks for.
    void SetWindowSize(int32_t width, int32_t height);

    static void SetVrExtensionSource(const qzrenderer_vulkan_vrextensions& source);

    // The start-up steps, public for the tests that run them on fake function tables.
    bool CreateInstance(bool vr, uint32_t& apiVersion);
    qzrenderer_vulkan_devicecandidate PickPhysicalDevice(uint32_t apiVersion);
    bool IsDeviceSuitable(qzrenderer_vulkan_devicecandidate& candidate, const qzlist<qzstring_u8>& required);
    qzrenderer_vulkan_queuefamilies FindQueueFamilies(VkPhysicalDevice physicalDevice);
    bool CreateLogicalDevice(const qzlist<qzstring_u8>& enabledExtensions);
    void GetQueues();
    bool CreateWindowSurface();
    qzrenderer_vulkan_swapchainsupport QuerySwapChainSupport(VkPhysicalDevice physicalDevice);
    bool CreateSwapChain(bool vsync);
    bool CreateSemaphores();
    void ReportInitFailure(const char* message);
    bool CreateDescriptorPool();
    bool CreateQueryPool();
    // The memory types and heaps of the chosen device, to the log.
    void LogMemoryTypes();
    // The allocator and the "main" context with its streamed and uniform sizes.
    void CreateMainContext();
    // Four "cb_attach_clear" command buffers of the main context.
    void CreateAttachClearBuffers();
    // The fixed staging buffers of the main context, by the device type; logs them.
    void PreallocateMainStaging();
    // Takes over a named shader: loads it (through the current renderer) and keeps it until teardown when its
    // ".vert.spv" file exists with data, else deletes it. True when kept.
    bool PreloadShader(std::unique_ptr<qzxglshader> shader);
    // The 84 named shaders (their variants included) handed to PreloadShader in their fixed order.
    void PreloadNamedShaders();

    // The pipeline-cache file's bytes; empty when the file is missing, empty or unreadable.
    static qzlist<uint8_t> LoadPipelineCacheFile(const qzstring& path);
    // The cache from pipeline_cache_path's file when that path is set; data that do not fit the device are left
    // out. A failed creation leaves pipeline_cache null.
    void CreatePipelineCache();
    // Writes the driver's cache data to the path (an empty path writes nothing). False without a cache or when
    // the data or the file cannot be had; the previous file then stays.
    bool SavePipelineCache(const qzstring& path);

    // One descriptor set of the layout from the pool, under the descriptor mutex; the live-set count rises on
    // success. Any thread.
    VkResult AllocateDescriptorSet(VkDescriptorSet& set, VkDescriptorSetLayout setLayout);
    // Gives a set back (nothing for a null one) and nulls the handle; the live-set count falls.
    void FreeDescriptorSet(VkDescriptorSet& set);
    // Destroys, in every thread context, the pipelines made for the render pass (its framebuffer is going).
    void PurgePipelinesForRenderPass(VkRenderPass renderPass);
    // Drops, in every thread context, the texture-list sets that hold the resource (a texture's image or buffer
    // being destroyed).
    void EvictTextureResource(uint64_t handle);

    // Log functions of the back end: module "qzrenderer_vulkan", the error flag and the typed arguments differ.
    static void Log(const char* format);
    static void LogText(const char* format, const qzstring_u8& text);
    static void LogWideText(const char* format, const qzstring& text);
    static void LogTwoCounts(const char* format, uint32_t first, uint32_t second);
    static void LogFlag(const char* format, bool flag);
    static void Error(const char* format);
    static void ErrorText(const char* format, const qzstring_u8& text);
    static void ErrorWideText(const char* format, const qzstring& text);
    static void ErrorCount(const char* format, int32_t count);

    qzrenderer_vulkan_memorystatistics GetMemoryStatistics() const;

    // A buffer with bound memory: from the allocator when there is one, else memory of its own. False (logged)
    // for size 0 before any Vulkan call, and on every failure, the record then empty.
    bool CreateBuffer(qzrenderer_vulkan_buffer& record, uint32_t size, VkFlags usage, uint32_t propertyFlags,
                      const qzstring_u8& name);
    // The one draw recorder: gathers the shader's sets, finds the pipeline and records only the binds that differ
    // from the draw context's last ones, then the draw (indirect when indirectBuffer is given, indexed when
    // indexCount is not 0). A draw without a pipeline records nothing.
    void RecordDraw(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader, uint8_t primitive, uint8_t restart,
                    const qzxglvertexformat& format, VkBuffer vertexBuffer, uint32_t vertexCount,
                    uint32_t vertexByteOffset, VkBuffer indexBuffer, uint32_t indexCount, uint32_t firstIndex,
                    uint32_t indexType, VkBuffer indirectBuffer, uint32_t firstIndirect, uint32_t indirectCount);
    // A streamed draw: the vertices (format: a streamed format number) and, when given, indexCount 16-bit indices
    // from firstIndex on are copied into the draw context's thread-context rings and drawn from there. Dropped with
    // a log line when the frame's budget is passed, refused before any copy when a ring could never hold it.
    void DrawStreamed(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader, uint8_t primitive, uint32_t format,
                      uint32_t vertexCount, const void* vertices, uint32_t indexCount, uint32_t firstIndex,
                      const uint16_t* indices);
    // Streamed 16-bit indices over a mesh's vertices.
    void DrawStreamedIndices(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader, uint8_t primitive,
                             qzrenderer_mesh& mesh, const uint16_t* indices, uint32_t indexCount);
    // One draw in the counters: an indexed one adds its indices to elements and primitives, another its vertices
    // and a third of them.
    void CountDraw(uint32_t indexCount, uint32_t vertexCount);
    // 16-bit indices into a mesh's index buffer from firstIndex on, widened when the buffer holds 32-bit ones.
    void UploadMeshIndices(qzrenderer_vulkan_threadcontext* threadContext, qzrenderer_vulkan_drawcontext* draw,
                           qzrenderer_vulkan_mesh& object, uint32_t firstIndex, const qzlist<uint16_t>& indices);
    bool CreateImage(qzrenderer_vulkan_image& record, const VkImageCreateInfo& info, uint32_t propertyFlags,
                     const qzstring_u8& name);
    // The first depth format of the candidates the device can attach; false (out unchanged) when none.
    static bool ChooseDepthFormat(VkPhysicalDevice physicalDevice, VkFormat& out, bool withStencil);
    // The memory type of an image: lazily allocated when asked and offered, else device-local; the flags as asked.
    // None allowed: found false and the error line.
    uint32_t FindImageMemoryType(uint32_t typeBits, uint32_t propertyFlags, bool& found) const;

    // The first type allowed by typeBits whose flags hold propertyFlags. None: found set to 0 (silent), or without
    // found the error line; index 0 either way.
    uint32_t FindMemoryType(const char* name, uint32_t typeBits, uint32_t propertyFlags, int32_t* found) const;

    // The interface.
    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool cache) override;
    bool CreateDeviceTexture(void* handle, qzrenderer_state* ctx, qztexture& texture, int32_t levelReduction,
                             uint32_t sizeLimit) override;

    bool gl_HasThreadedCommandBuffers() const override { return true; }

    bool gl_HasPrimitiveRestart() const override { return true; }

    bool gl_HasBaseVertexDraws() const override { return true; }

    bool gl_HasDebugOutput() const override { return true; }

    bool gl_HasLayeredRendering() const override { return true; }

    bool gl_HasTextureArrays() const override { return true; }

    bool gl_HasTextureBuffers() const override { return true; }

    bool gl_HasViewportIndexed() const override { return true; }

    bool gl_HasPackedVertexFormat() const override { return packed_normal_support != 0; }

    bool gl_HasTopLeftOrigin() const override { return true; }

    bool gl_HasCompute() const override { return true; }

    // The memory figures; the pipeline, descriptor and per-frame counts come with the frame's recording.
    qzrenderer_statistics& gl_GetStatistics(qzrenderer_statistics& statistics) override;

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
    // Over a VR runtime's swap-chain image (texture is its VkImage), viewed as R8G8B8A8_UNORM; the pass leaves
    // the image as a colour attachment, the layout the runtime reads it in.
    bool gl_FramebufferCreateForOutsideTexture(qzrenderer_framebuffer& framebuffer, uint64_t texture, int32_t width,
                                               int32_t height) override;
    bool GetVulkanBinding(qzrenderer_vulkanbinding& binding) override;
    void gl_FramebufferBlit(qzrenderer_framebuffer& source, int32_t sourceLayer, qzrenderer_framebuffer& target,
                            int32_t targetLayer, const int32_t sourceCorners[4], const int32_t targetCorners[4],
                            bool linear) override;
    bool gl_QueryCreate(std::unique_ptr<qzrenderer_resource>& query) override;
    void gl_QueryBegin(qzrenderer_state* ctx, qzrenderer_resource& query) override;
    void gl_QueryEnd(qzrenderer_state* ctx, qzrenderer_resource& query) override;
    // Records the queued query resets into the command buffer (outside a render pass) and empties the queue.
    void RecordQueryResets(VkCommandBuffer commands);
    // Queues a freshly built framebuffer for its first clear at the next submission.
    void QueueAttachmentClear(const qzrenderer_vulkan_attachmentclear& record);
    void* GetSharedObject() override;
    // A thread context for a worker thread (the caller owns it); with preallocate and a discrete device, its
    // fixed staging buffers. The ignored value is the OpenGL back end's.
    void* gl_CommandBufferCreate(const qzstring_u8& name, uint32_t vertexBytes, uint32_t indexBytes, uint32_t ignored,
                                 bool preallocate, uint32_t customUniformBytes, uint32_t commonUniformBytes) override;
    void gl_StagingBuffersBegin(void* handle) override;
    void gl_StagingBuffersEnd(void* handle) override;
    // Ends and queues the context's staging holder without touching the bracket count.
    void gl_CommandBufferEndRecording(void* handle) override;
    // Pixels into an image through a staging buffer, between the two layout transitions; see the .cpp.
    void UploadImage(qzrenderer_vulkan_drawcontext* drawContext, qzrenderer_vulkan_threadcontext* threadContext,
                     qzrenderer_vulkan_image& record, const void* source, uint32_t byteCount, uint32_t sourceOffset,
                     uint32_t layerCount, uint32_t levelCount, VkImage image, const VkBufferImageCopy* regions,
                     uint32_t regionCount, VkFlags finalStages, const qzstring_u8& objectName,
                     const qzstring_u8& stagingName);
    // The record's draw context, begun on the next ring entry; with present, on the entry of the frame's acquired
    // swap-chain image (acquired by the first presenting begin of the frame).
    qzrenderer_state* gl_CommandBufferBegin(void* handle, qzrenderer_commandbuffer* record, bool present) override;
    // Ends the frame command buffer and queues it for the swap; the presenting context's goes last.
    void gl_CommandBufferEnd(qzrenderer_state* ctx, uint32_t order) override;
    // handle: the thread context whose pool makes the record's ring.
    void gl_CommandBufferCreateDeferred(void* handle, const qzstring_u8& name,
                                        qzrenderer_commandbuffer& record) override;
    qzrenderer_resource* gl_CommandListCreate(std::unique_ptr<qzrenderer_resource>& list,
                                              const qzstring_u8& name) override;
    void gl_CommandListExecute(qzrenderer_state* ctx, qzrenderer_resource* list) override;
    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                            bool clearColorFlag, bool clearDepth, bool clearStencil, const float clearColor[4],
                            const qzrenderer_rect& viewport, const char* passName) override;
    void gl_RenderPassEnd(qzrenderer_state* ctx) override;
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
    void gl_VertexInputBarrier(qzrenderer_state* ctx) override;
    void gl_DrawIndirect(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive, qzrenderer_mesh& mesh,
                         qzrenderer_mesh& indexMesh, qzrenderer_resource& buffer, uint32_t drawCount) override;
    void gl_Dispatch(qzrenderer_state* ctx, qzxglshader& shader, uint32_t groupsX, uint32_t groupsY) override;
    void gl_StorageBufferBarrier(qzrenderer_state* ctx, int32_t producingStage, int32_t consumingStage,
                                 qzrenderer_resource& buffer) override;
    bool gl_StorageBufferCreate(std::unique_ptr<qzrenderer_resource>& buffer, uint64_t size, bool dynamicData,
                                const qzstring_u8& name) override;
    void gl_StorageBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer, const void* data,
                                uint64_t size) override;

    void gl_DebugOutputEnable(bool on) override { debug_output = on ? 1 : 0; }

    bool gl_DebugOutputIsEnabled() const override { return debug_output != 0; }

    // Submits everything pending without presenting.
    void gl_CommandBuffersSubmit() override;
    // The allocator's block report, under its mutex.
    void gl_MemoryStatisticsLog() override;
    // With debug output on, the text to the log; no Vulkan marker is written.
    void gl_DebugMarkerBegin(const char* text) override;
    void gl_DebugMarkerEnd(const char* text) override;
    void gl_Finish() override;
    void gl_FrameBegin() override;
    void gl_FrameEnd() override;
    void gl_Resize(bool immediatePresent, int32_t width, int32_t height) override;

    int32_t gl_GetFrameIndex() override { return GetFrameIndexValue(); }

    // Submits the frame (first clears, the pending command buffers largest order first, the staging holders with
    // their semaphores), presents the acquired image, then runs the frame's checks and releases what was let go of
    // 5 frames ago. 1 when the window needs a new swap chain (out of date, suboptimal or another size): the caller
    // resizes. Without an acquired image (surfaceless, failed acquisition) the work is submitted without a present.
    int32_t gl_SwapBuffer() override;

    // The frame's submission: false after a failed vkQueueSubmit (crash report written). present: the batch waits
    // for the acquired image and signals the present's semaphore, and ends with fallback (the clear of an acquired
    // image no pass drew into) when one is given.
    bool Submit(bool present, VkCommandBuffer fallback = nullptr);
    // Per thread context: poll, the streamed and uniform rings' frame checks, the pipeline-layout total.
    void EndFrameChecks();
    // Destroys released textures and buffers whose stamp is 5 or more frames from the frame counter.
    void ReleaseDueObjects();

    // The command buffers of the last submission's batch, in submission order (tests).
    const qzlist<VkCommandBuffer>& GetLastSubmitBatch() const { return m_SubmitBuffers; }

    void gl_Reserved() override {}

    // Handles and facts of the started renderer (null or -1 while not made).
    // clang-format off
    VkInstance instance = nullptr;
    VkSurfaceKHR surface = nullptr;
    VkPhysicalDevice physical_device = nullptr;
    VkPhysicalDeviceProperties device_properties = {};
    VkPhysicalDeviceFeatures device_features = {};
    VkPhysicalDeviceMemoryProperties memory_properties = {};
    VkDevice device = nullptr;
    VkQueue graphics_queue = nullptr;
    VkQueue present_queue = nullptr;
    VkSwapchainKHR swapchain = nullptr;
    VkFormat swapchain_format = VK_FORMAT_UNDEFINED;
    VkExtent2D swapchain_extent = {0, 0};
    uint32_t swapchain_image_count = 0;
    VkPipelineCache pipeline_cache = nullptr;
    VkQueryPool occlusion_query_pool = nullptr;
    VkSemaphore image_available_semaphore = nullptr;
    VkSemaphore render_finished_semaphore = nullptr;
    VkDescriptorPool descriptor_pool = nullptr;
    uint32_t swapchain_image_index = 0;
    int32_t graphics_family = -1;
    int32_t present_family = -1;
    int32_t transfer_family = -1;
    qzstring pipeline_cache_path;
    qzlist<uint32_t> free_queries; // free indices of occlusion_query_pool, a stack; under query_mutex
    uint8_t vsync = 1;
    uint8_t packed_normal_support = 0;
    uint8_t buffer_requirements2 = 0;
    uint8_t image_requirements2 = 0;
    uint8_t frame_begun = 0;
    uint8_t debug_output = 0;
    uint64_t frame_counter = 0;
    uint64_t swapchain_generation = 0; // counts the swap chains made; swap-chain framebuffers follow it
    uint64_t pipeline_layout_total = 0; // of all thread contexts, summed at every present
    // clang-format on

    qzrenderer_vulkan_memoryfigures memory_figures;
    // The recording counters of the frame: added to by any recording thread, read and reset by gl_GetStatistics.
    std::atomic<uint32_t> stat_draw_calls{0};
    std::atomic<uint32_t> stat_descriptor_binds{0};
    std::atomic<uint32_t> stat_matrix_updates{0};
    std::atomic<uint32_t> stat_texture_updates{0};
    std::atomic<uint64_t> stat_elements{0};
    std::atomic<uint64_t> stat_primitives{0};
    std::unique_ptr<qzrenderer_vulkan_allocator> allocator; // made with the start-up resources
    std::mutex descriptor_pool_mutex;
    std::atomic<int32_t> live_descriptor_sets{0};
    std::atomic<int32_t> live_pipelines{0}; // shared by the threads' caches, so counted atomically
    std::mutex queue_mutex;

    // The renderer's own thread context, named "main"; staging buffers of every upload come from its pools. Made
    // with the start-up resources; null before.
    qzrenderer_vulkan_threadcontext* main_context = nullptr;
    std::unique_ptr<qzrenderer_vulkan_threadcontext> main_context_owner; // the one the start-up made
    uint64_t attach_clear_index = 0;
    qzlist<std::unique_ptr<qzrenderer_vulkan_framecb>> attach_clear_buffers;
    qzlist<std::unique_ptr<qzxglshader>> preloaded_shaders; // built before the first frame, kept until teardown
    std::mutex context_list_mutex;
    qzlist<qzrenderer_vulkan_threadcontext*> thread_contexts;
    std::mutex staging_submit_mutex;
    qzlist<qzrenderer_vulkan_stagingsubmit> staging_submits; // ended holders for the next submission
    std::mutex buffer_release_mutex;
    qzlist<qzrenderer_vulkan_bufferrelease> buffer_releases;
    std::mutex texture_release_mutex;
    std::mutex query_mutex;
    std::mutex attachment_clear_mutex;
    // Framebuffers built since the last submission, whose layers it clears once.
    qzlist<qzrenderer_vulkan_attachmentclear> attachment_clears;
    std::mutex pending_draw_mutex;
    qzlist<qzrenderer_vulkan_pendingdraw> pending_draws; // ended this frame, submitted by the swap
    qzrenderer_vulkan_drawcontext* presenting_context = nullptr;
    // The frame's swap-chain image: asked for, got (presentable) and drawn into by a pass.
    bool frame_image_acquired = false;
    bool frame_image_presentable = false;
    bool frame_image_rendered = false;
    VkResult frame_acquire_result = VK_SUCCESS;
    // Queries whose reset the presenting context's next command-buffer end records; under query_mutex.
    qzlist<qzrenderer_vulkan_occlusionquery*> query_resets;
    // Deleted textures' Vulkan objects, destroyed once no frame in flight can read them.
    qzlist<std::unique_ptr<qzrenderer_vulkan_texturerelease>> texture_releases;

private:
    // For an acquired image that no pass drew into: per swap-chain image a view, framebuffer, command buffer and
    // fence, and one clear-only render pass.
    struct frame_image
    {
        VkImage image = nullptr;
        VkImageView view = nullptr;
        VkFramebuffer framebuffer = nullptr;
        VkCommandBuffer commands = nullptr;
        VkFence fence = nullptr;
    };

    bool CreateFrameResources();
    // Acquires the frame's image once; true when it can be drawn into and presented.
    bool AcquireFrameImage();
    // Render pass and one entry per image of the current swap chain; what the target had before goes.
    void BuildSwapChainTarget(qzrenderer_vulkan_framebuffer& target);
    // The clear pass recorded for an acquired image no pass drew into; null without frame resources.
    VkCommandBuffer RecordFallbackClear(uint32_t index);
    void DestroyFrameResources();
    void DestroySwapChain();
    void RecordClear(frame_image& frame);

    bool m_Surfaceless = false;
    int32_t m_WindowWidth = 0; // pixels the swap chain asks for
    int32_t m_WindowHeight = 0;
    qzstring m_InitFailure;
    float m_ClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // of the clear-only frames
    VkRenderPass m_ClearPass = nullptr;
    VkCommandPool m_FramePool = nullptr;
    qzlist<frame_image> m_Frames;
    VkFence m_LastFence = nullptr; // of the last submission; waited for before the next acquire
    // The submission's arrays, kept between frames so the steady state allocates nothing.
    qzlist<VkCommandBuffer> m_SubmitBuffers;
    qzlist<VkSemaphore> m_SubmitWaits;
    qzlist<VkFlags> m_SubmitStages;
    bool m_SwapChainStale = false; // reported out of date or suboptimal: the next resize makes it again
};
