/*
 * Lets a test run drawing code and afterwards ask what it asked of the renderer. Overrides pass
 * their name through Record into one ordered call list, and those whose arguments matter then
 * append a second entry to a vector of their own kind. Draws meet in RecordDraw, which builds one
 * draw_record and offers it to the virtual CaptureShader before storing it. One mutex guards the
 * lists while they are written, but the public vectors are read without it. qztest_currentrenderer
 * installs such a renderer for the code that looks up the current one.
 */
#pragma once
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A renderer without a device for tests: every operation the back ends must provide records its name and does
// nothing (false, 0); the rest keep the base behaviour. Device texture creation records the texture, context
// and level reduction and runs an optional hook, so tests can act inside it. The drawing side records more:
// render and draw states, debug marker texts, mesh creations by name and each draw with its shader and the
// context's model-view at that moment; qztest_recordingrenderer adds the shader's name and uniform bytes (this
// header stays free of the shader library, which the renderer's own tests do not link). Calls may come from any
// thread.
class qztest_nullrenderer : public qzrenderer
{
public:
    explicit qztest_nullrenderer(kind rendererKind = kind::opengl)
        : qzrenderer(rendererKind)
    {
    }

    // Returns a copy, because a reference would let the test read the list after the lock is gone,
    // while another thread may still append.
    std::vector<std::string> GetCalls() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Calls;
    }

    int CountCalls(const std::string& name) const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        int count = 0;
        for (const std::string& call : m_Calls)
        {
            // The whole name has to match, not a prefix: with gl_DrawMesh, gl_DrawMeshIndexed and
            // gl_DrawMesh recorded, asking for gl_DrawMesh gives 2.
            count += call == name ? 1 : 0;
        }
        return count;
    }

    bool CreateDeviceTexture(void* handle, qzrenderer_state* ctx, qztexture& texture, int32_t levelReduction,
                             uint32_t sizeLimit) override
    {
        {
            // The name and the five vectors are filled under one lock, so index i means the same
            // creation in all five even when several threads create textures. The inner scope ends
            // the lock before the hook runs.
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Calls.push_back("CreateDeviceTexture");
            created.push_back(&texture);
            contexts.push_back(ctx);
            handles.push_back(handle);
            level_reductions.push_back(levelReduction);
            size_limits.push_back(sizeLimit);
        }
        // The mutex is not recursive, so a hook that calls GetCalls, CountCalls or another
        // recording method would deadlock if the lock were still held. When the hook runs, this
        // creation is already in the vectors.
        if (on_create)
        {
            on_create(texture);
        }
        // Reports success although the texture was not touched here, unless the hook did so; the
        // gl_ creation methods with a bool result report failure instead.
        return true;
    }

    void* GetSharedObject() override
    {
        Record("GetSharedObject");
        // A handle that is not null and stays the same for the life of this object. It points at a
        // plain int, so it may be compared or passed on but not used as a real context.
        return &m_Placeholder;
    }

    // The answer is whatever the test last put into can_create_here, false at first. This query
    // leaves no entry in the call list.
    bool CanCreateOnThisThread() const override { return can_create_here; }

    // The program reference and the shader stay as the caller passed them, which goes with the
    // false result.
    bool gl_ProgramCreate(const qzstring_u8&, const qzlist<qzstring_u8>&, qzxglshader_programref&, qzxglshader&,
                          bool) override
    {
        Record("gl_ProgramCreate");
        return false;
    }

    void gl_TextureGenerateMipmaps(qzrenderer_state*, qztexture&) override { Record("gl_TextureGenerateMipmaps"); }

    void gl_TextureUpdateRegion(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t, int32_t, int32_t) override
    {
        Record("gl_TextureUpdateRegion");
    }

    void gl_TextureUpdateRegion2(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t, int32_t,
                                 int32_t) override
    {
        Record("gl_TextureUpdateRegion2");
    }

    void gl_TextureUpdateRegionLayered(qzrenderer_state*, qztexture&, const void*, int32_t, int32_t, int32_t,
                                       int32_t) override
    {
        Record("gl_TextureUpdateRegionLayered");
    }

    void gl_TextureUpdateLayer(qzrenderer_state*, qztexture& texture, bool, const void*) override
    {
        Record("gl_TextureUpdateLayer");
        // Record has already taken and released the lock by itself. Taking the guard before
        // calling Record would lock the same mutex twice on one thread, so this order has to stay
        // in the methods that store more than their name.
        std::lock_guard<std::mutex> guard(m_Lock);
        layers_updated.push_back(&texture);
    }

    void gl_TextureUpdateWithMipmaps(qzrenderer_state*, qztexture&, const void*, int32_t) override
    {
        Record("gl_TextureUpdateWithMipmaps");
    }

    // The unique_ptr is left alone, so a caller that passed an empty one still holds an empty one
    // afterwards.
    bool gl_TextureBufferCreate(const qzstring_u8&, uint32_t, int32_t, std::unique_ptr<qzrenderer_texturebuffer>&,
                                bool) override
    {
        Record("gl_TextureBufferCreate");
        return false;
    }

    void gl_TextureBufferUpdate(qzrenderer_state*, qzrenderer_texturebuffer&, const float*, uint32_t, uint32_t) override
    {
        Record("gl_TextureBufferUpdate");
    }

    void gl_TextureBufferUpdate16(qzrenderer_state*, qzrenderer_texturebuffer&, const uint16_t*, uint32_t,
                                  uint32_t) override
    {
        Record("gl_TextureBufferUpdate16");
    }

    void gl_VertexBufferUpdate(qzrenderer_state*, qzrenderer_mesh&, uint32_t, const void*, uint32_t) override
    {
        Record("gl_VertexBufferUpdate");
    }

    void gl_VertexBufferUpdateRange(qzrenderer_state*, qzrenderer_mesh&, uint32_t, const void*, uint32_t, uint32_t,
                                    const qzlist<uint16_t>&) override
    {
        Record("gl_VertexBufferUpdateRange");
    }

    void gl_IndexBufferUpdate(qzrenderer_state*, qzrenderer_mesh&, uint32_t, const qzlist<uint16_t>&) override
    {
        Record("gl_IndexBufferUpdate");
    }

    // The mesh creations keep the call and the mesh name but drop the vertex data, format and
    // indices. The mesh objects are not filled, so a later draw with one of them is recorded
    // without any link to its name.
    void gl_MeshCreateFromPatch(void*, const qzstring_u8& meshName, qzxglmeshdata&, bool, bool, bool) override
    {
        RecordMesh("gl_MeshCreateFromPatch", meshName);
    }

    void gl_MeshCreate(void*, const qzstring_u8& meshName, qzrenderer_mesh&, const qzlist<uint8_t>&,
                       const qzxglvertexformat&, uint8_t, bool, bool, const qzlist<uint32_t>&, bool) override
    {
        RecordMesh("gl_MeshCreate", meshName);
    }

    void gl_MeshCreateIndexed(void*, const qzstring_u8& meshName, qzrenderer_mesh&, const qzlist<uint8_t>&,
                              const qzxglvertexformat&, uint8_t, const qzlist<uint32_t>&) override
    {
        RecordMesh("gl_MeshCreateIndexed", meshName);
    }

    void gl_MeshCreateNonIndexed(void*, const qzstring_u8& meshName, qzrenderer_mesh&, const qzlist<uint8_t>&,
                                 const qzxglvertexformat&, uint8_t) override
    {
        RecordMesh("gl_MeshCreateNonIndexed", meshName);
    }

    void gl_MeshCreateDynamic(void*, const qzstring_u8& meshName, qzrenderer_mesh&, const qzlist<uint8_t>&,
                              const qzxglvertexformat&, bool, bool) override
    {
        RecordMesh("gl_MeshCreateDynamic", meshName);
    }

    void gl_MeshCreateIndexOnly(void*, const qzstring_u8& meshName, qzrenderer_mesh&, const qzlist<uint32_t>&, bool,
                                bool) override
    {
        RecordMesh("gl_MeshCreateIndexOnly", meshName);
    }

    // Has no result to signal failure with: the pointer simply keeps what it held, so an empty one
    // stays empty.
    void gl_FramebufferCreateNonOwning(std::unique_ptr<qzrenderer_fbo>&, void*) override
    {
        Record("gl_FramebufferCreateNonOwning");
    }

    void gl_FramebufferCreateForSwapChain(std::unique_ptr<qzrenderer_fbo>&) override
    {
        Record("gl_FramebufferCreateForSwapChain");
    }

    bool gl_FramebufferCreate(void*, qzrenderer_framebuffer&, int32_t, bool, bool) override
    {
        Record("gl_FramebufferCreate");
        return false;
    }

    bool gl_FramebufferCreateCubemap(void*, qzrenderer_framebuffer&, int32_t, bool, bool) override
    {
        Record("gl_FramebufferCreateCubemap");
        return false;
    }

    // The two rectangle pointers are not read, so null is as good as a real rectangle here.
    void gl_FramebufferBlit(qzrenderer_framebuffer&, int32_t, qzrenderer_framebuffer&, int32_t, const int32_t*,
                            const int32_t*, bool) override
    {
        Record("gl_FramebufferBlit");
    }

    bool gl_QueryCreate(std::unique_ptr<qzrenderer_resource>&) override
    {
        Record("gl_QueryCreate");
        return false;
    }

    void gl_QueryBegin(qzrenderer_state*, qzrenderer_resource&) override { Record("gl_QueryBegin"); }

    void gl_QueryEnd(qzrenderer_state*, qzrenderer_resource&) override { Record("gl_QueryEnd"); }

    // Stores the pass and still returns false, so an entry in render_passes says that a pass was
    // asked for, not that it was reported as begun. The rectangle is not kept.
    bool gl_RenderPassBegin(qzrenderer_state*, qzrenderer_framebuffer* framebuffer, int32_t layer, bool clearColor,
                            bool clearDepth, bool clearStencil, const float* clearColour, const qzrenderer_rect&,
                            const char* passName) override
    {
        Record("gl_RenderPassBegin");
        render_pass_record pass;
        // Kept as an address to compare with; the record does not keep the framebuffer alive.
        pass.framebuffer = framebuffer;
        pass.layer = layer;
        pass.clears = {clearColor, clearDepth, clearStencil};
        // The four floats are copied, so the record stays right when the caller reuses its array.
        // Without a colour the record keeps its zeros, which look the same as a given colour of 0,
        // 0, 0, 0.
        if (clearColour != nullptr)
        {
            pass.clear_colour = {clearColour[0], clearColour[1], clearColour[2], clearColour[3]};
        }
        // Building a std::string from a null pointer is undefined, so a pass without a name is
        // stored with an empty one.
        pass.name = passName != nullptr ? passName : "";
        std::lock_guard<std::mutex> guard(m_Lock);
        render_passes.push_back(pass);
        return false;
    }

    void gl_RenderPassEnd(qzrenderer_state*) override { Record("gl_RenderPassEnd"); }

    void gl_PipelineStateSet(qzrenderer_state*, const qzrenderer_pipelinestate& state) override
    {
        Record("gl_PipelineStateSet");
        std::lock_guard<std::mutex> guard(m_Lock);
        draw_states.push_back(state);
    }

    // Packs the loose arguments into a state object so that a test can compare fields in the same
    // way as for gl_PipelineStateSet. Fields that have no argument here keep the defaults of
    // qzrenderer_pipelinestate. The result goes to render_states, apart from draw_states, so the
    // order between the two kinds shows only in the call list.
    void gl_PipelineStateSetParts(qzrenderer_state*, const qzrenderer_blendstate& blend, uint8_t cullMode,
                                  bool depthTestDisabled, bool depthWriteDisabled, uint8_t depthFunction) override
    {
        Record("gl_PipelineStateSetParts");
        qzrenderer_pipelinestate state;
        state.blend = blend;
        state.cull_mode = cullMode;
        state.depth_test_disabled = depthTestDisabled ? 1 : 0;
        state.depth_write_disabled = depthWriteDisabled ? 1 : 0;
        state.depth_function = depthFunction;
        std::lock_guard<std::mutex> guard(m_Lock);
        render_states.push_back(state);
    }

    void gl_ViewportSet(qzrenderer_state*, const qzrenderer_rect&) override { Record("gl_ViewportSet"); }

    void gl_ScissorEnable(qzrenderer_state*, const qzrenderer_rect& scissor) override
    {
        Record("gl_ScissorEnable");
        std::lock_guard<std::mutex> guard(m_Lock);
        scissors.push_back(scissor);
    }

    void gl_ScissorDisable(qzrenderer_state*) override { Record("gl_ScissorDisable"); }

    void gl_ColorMaskSet(qzrenderer_state*, bool red, bool green, bool blue, bool alpha) override
    {
        Record("gl_ColorMaskSet");
        std::lock_guard<std::mutex> guard(m_Lock);
        // Stored in the order red, green, blue, alpha: a mask that writes colour but not alpha is
        // true, true, true, false.
        color_masks.push_back({red, green, blue, alpha});
    }

    void gl_StencilEnable(qzrenderer_state*, bool) override { Record("gl_StencilEnable"); }

    void gl_StencilWrite(qzrenderer_state*, uint8_t) override { Record("gl_StencilWrite"); }

    void gl_StencilTest(qzrenderer_state*, uint8_t, bool) override { Record("gl_StencilTest"); }

    void gl_PolygonOffsetEnable(qzrenderer_state*, float factor, float units) override
    {
        Record("gl_PolygonOffsetEnable");
        std::lock_guard<std::mutex> guard(m_Lock);
        polygon_offsets.emplace_back(factor, units);
    }

    // Leaves polygon_offsets as it is, so the last pair there may no longer be in force; the call
    // list tells whether a disable followed.
    void gl_PolygonOffsetDisable(qzrenderer_state*) override { Record("gl_PolygonOffsetDisable"); }

    void gl_DrawMeshStreamedIndices(qzrenderer_state* ctx, qzxglshader& shader, uint8_t, qzrenderer_mesh&,
                                    const qzlist<uint16_t>&) override
    {
        RecordDraw("gl_DrawMeshStreamedIndices", ctx, shader);
    }

    void gl_DrawMeshIndexedBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, uint8_t, qzrenderer_mesh&,
                                      qzrenderer_mesh&, uint32_t, uint32_t, int32_t) override
    {
        RecordDraw("gl_DrawMeshIndexedBaseVertex", ctx, shader);
    }

    // The one draw that hands its range to RecordDraw. In the records of the other draws sub_mesh
    // keeps its default value.
    void gl_DrawSubMesh(qzrenderer_state* ctx, qzxglshader& shader, const qzrenderer_submesh& subMesh) override
    {
        RecordDraw("gl_DrawSubMesh", ctx, shader, &subMesh);
    }

    void gl_DrawMesh(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh&, uint32_t, uint32_t) override
    {
        RecordDraw("gl_DrawMesh", ctx, shader);
    }

    void gl_DrawMeshIndexed(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh&, qzrenderer_mesh&, uint32_t,
                            uint32_t) override
    {
        RecordDraw("gl_DrawMeshIndexed", ctx, shader);
    }

    void gl_DrawMeshBaseVertex(qzrenderer_state* ctx, qzxglshader& shader, qzrenderer_mesh&, uint32_t, uint32_t,
                               int32_t, uint8_t) override
    {
        RecordDraw("gl_DrawMeshBaseVertex", ctx, shader);
    }

    void gl_DrawStreamedLayout2(qzrenderer_state* ctx, qzxglshader& shader, uint8_t,
                                const qzlist<qzrenderer_vertex2>&) override
    {
        RecordDraw("gl_DrawStreamedLayout2", ctx, shader);
    }

    // Copies the vertices into the record, because the caller's list may be changed or gone by the
    // time the test reads it. Three vertices give one entry in draws with three points, not three
    // entries.
    void gl_DrawStreamedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                const qzlist<qzrenderer_vertex1>& vertices) override
    {
        draw_record draw;
        draw.primitive = primitive;
        draw.points.assign(vertices.begin(), vertices.end());
        // The five-argument form picks the RecordDraw overload that takes a prepared record;
        // moving it in avoids a second copy of the points.
        RecordDraw("gl_DrawStreamedLayout1", ctx, shader, nullptr, std::move(draw));
    }

    // The streamed data, the ranges and the primitive are not kept, so primitive is 0 and the
    // lists are empty in this record whatever was drawn. Copy them as the neighbouring methods do
    // if a test needs them.
    void gl_DrawStreamedIndexedRange(qzrenderer_state* ctx, qzxglshader& shader, uint8_t, uint32_t, uint32_t,
                                     const qzlist<uint16_t>&, uint32_t, uint32_t,
                                     const qzlist<qzrenderer_vertex5>&) override
    {
        RecordDraw("gl_DrawStreamedIndexedRange", ctx, shader);
    }

    void gl_DrawStreamedIndexedLayout5(qzrenderer_state* ctx, qzxglshader& shader, uint8_t, const qzlist<uint16_t>&,
                                       const qzlist<qzrenderer_vertex5>&) override
    {
        RecordDraw("gl_DrawStreamedIndexedLayout5", ctx, shader);
    }

    // Keeps indices and vertices apart as they came, without resolving one through the other: a
    // quad sent as 4 vertices and 6 indices gives glyphs of size 4 and indices of size 6.
    void gl_DrawStreamedIndexedLayout4(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                       const qzlist<uint16_t>& indices,
                                       const qzlist<qzrenderer_vertex4>& vertices) override
    {
        draw_record draw;
        draw.primitive = primitive;
        draw.indices.assign(indices.begin(), indices.end());
        draw.glyphs.assign(vertices.begin(), vertices.end());
        RecordDraw("gl_DrawStreamedIndexedLayout4", ctx, shader, nullptr, std::move(draw));
    }

    // Same path as the layout 4 draw, but the vertices land in the record's vertices list, since
    // each layout has its own element type.
    void gl_DrawStreamedIndexedLayout3(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                       const qzlist<uint16_t>& indices,
                                       const qzlist<qzrenderer_vertex3>& vertices) override
    {
        draw_record draw;
        draw.primitive = primitive;
        draw.indices.assign(indices.begin(), indices.end());
        draw.vertices.assign(vertices.begin(), vertices.end());
        RecordDraw("gl_DrawStreamedIndexedLayout3", ctx, shader, nullptr, std::move(draw));
    }

    void gl_DrawStreamedIndexedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t, const qzlist<uint16_t>&,
                                       const qzlist<qzrenderer_vertex1>&) override
    {
        RecordDraw("gl_DrawStreamedIndexedLayout1", ctx, shader);
    }

    void gl_IndirectBufferUpdate(qzrenderer_state*, qzrenderer_resource&,
                                 const qzlist<qzrenderer_indirectdraw>&) override
    {
        Record("gl_IndirectBufferUpdate");
    }

    void gl_DebugOutputEnable(bool on) override
    {
        Record("gl_DebugOutputEnable");
        debug_output = on;
    }

    // Const and yet recorded, which is why the mutex and the call list are mutable. Asking
    // therefore adds to the list, so a test that compares whole lists has to count the queries
    // too.
    bool gl_DebugOutputIsEnabled() const override
    {
        Record("gl_DebugOutputIsEnabled");
        return debug_output;
    }

    void gl_DebugMarkerBegin(const char* text) override
    {
        Record("gl_DebugMarkerBegin");
        std::lock_guard<std::mutex> guard(m_Lock);
        markers.push_back(text != nullptr ? text : "");
    }

    // Adds its text to the same vector as the begin call, so a properly nested pair A around B
    // reads A, B, B, A when both ends carry the text. A null text still takes a place, as an empty
    // string.
    void gl_DebugMarkerEnd(const char* text) override
    {
        Record("gl_DebugMarkerEnd");
        std::lock_guard<std::mutex> guard(m_Lock);
        markers.push_back(text != nullptr ? text : "");
    }

    void gl_Finish() override { Record("gl_Finish"); }

    void gl_FrameBegin() override { Record("gl_FrameBegin"); }

    void gl_FrameEnd() override { Record("gl_FrameEnd"); }

    void gl_Resize(bool, int32_t, int32_t) override { Record("gl_Resize"); }

    int32_t gl_GetFrameIndex() override
    {
        Record("gl_GetFrameIndex");
        return GetFrameIndexValue();
    }

    int32_t gl_SwapBuffer() override
    {
        Record("gl_SwapBuffer");
        // Goes beyond recording: the base's frame index moves on here, so code that reads
        // gl_GetFrameIndex between swaps is not stuck in one frame.
        AdvanceFrameIndex();
        return 0;
    }

    void gl_Reserved() override { Record("gl_Reserved"); }

    // Filled by CreateDeviceTexture, in call order.
    std::vector<qztexture*> created;
    std::vector<qzrenderer_state*> contexts;
    std::vector<void*> handles;
    std::vector<int32_t> level_reductions;
    std::vector<uint32_t> size_limits;
    std::function<void(qztexture&)> on_create; // runs inside CreateDeviceTexture, without the record lock
    bool debug_output = false;
    bool can_create_here = false;

    // One draw as the renderer saw it.
    struct draw_record
    {
        std::string call;
        // An address for comparison; following it later needs the shader to be still alive, so
        // what must outlast it is copied by CaptureShader.
        const qzxglshader* shader = nullptr;
        std::string shader_name;       // filled by qztest_recordingrenderer
        std::vector<uint8_t> uniforms; // the shader's custom uniform bytes at the draw, likewise
        qzmatrix4d modelview;          // the context's, identity without a context
        qzrenderer_submesh sub_mesh;   // gl_DrawSubMesh's range
        std::vector<std::pair<uint32_t, const void*>> textures; // the shader's set, by qztest_recordingrenderer
        uint8_t primitive = 0;                                  // draw mode of the streamed draws below
        std::vector<uint16_t> indices;                          // gl_DrawStreamedIndexedLayout3's
        std::vector<qzrenderer_vertex3> vertices;               // gl_DrawStreamedIndexedLayout3's
        std::vector<qzrenderer_vertex1> points;                 // gl_DrawStreamedLayout1's
        std::vector<qzrenderer_vertex4> glyphs;                 // gl_DrawStreamedIndexedLayout4's
    };

    // Filled by the drawing side, in call order; read them after the calls (or under no concurrent calls).
    std::vector<qzrenderer_pipelinestate> draw_states;    // gl_PipelineStateSet
    std::vector<qzrenderer_pipelinestate> render_states;  // gl_PipelineStateSetParts
    std::vector<std::string> markers;                     // begin and end texts alike
    std::vector<std::string> meshes_created;              // names given to the mesh creations
    std::vector<std::pair<float, float>> polygon_offsets; // gl_PolygonOffsetEnable's factor and units
    std::vector<std::array<bool, 4>> color_masks;         // gl_ColorMaskSet
    std::vector<draw_record> draws;
    std::vector<qzrenderer_rect> scissors; // gl_ScissorEnable

    // One gl_RenderPassBegin as the renderer saw it.
    struct render_pass_record
    {
        const qzrenderer_framebuffer* framebuffer = nullptr;
        int32_t layer = 0;
        std::array<bool, 3> clears = {};        // colour, depth, stencil
        std::array<float, 4> clear_colour = {}; // zero when none was given
        std::string name;
    };

    std::vector<render_pass_record> render_passes;
    std::vector<const qztexture*> layers_updated; // gl_TextureUpdateLayer's textures

    // Forgets the calls and the draw-side records, so a test reads only what follows.
    void ClearCalls()
    {
        // One lock covers all the clearing, so a single append from another thread falls wholly
        // before or after it. The texture creation vectors and meshes_created are kept, and
        // indexes into them go on counting from the start.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Calls.clear();
        draw_states.clear();
        render_states.clear();
        markers.clear();
        polygon_offsets.clear();
        color_masks.clear();
        draws.clear();
        scissors.clear();
        render_passes.clear();
        layers_updated.clear();
    }

protected:
    // Hook for a derived class to add shader details to a draw. It is called without the lock,
    // with the call name, shader, range and streamed data already set but the model-view still at
    // its default.
    virtual void CaptureShader(draw_record&, qzxglshader&) {}

private:
    void Record(const char* name) const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Calls.push_back(name);
    }

    // The name is built from pointer and length, so it does not depend on a terminating zero.
    void RecordMesh(const char* call, const qzstring_u8& meshName)
    {
        Record(call);
        std::lock_guard<std::mutex> guard(m_Lock);
        meshes_created.emplace_back(meshName.GetData(), meshName.GetLength());
    }

    // Short form for draws whose data is not kept: it passes an empty record on to the overload
    // below, which does the work.
    void RecordDraw(const char* call, qzrenderer_state* ctx, qzxglshader& shader,
                    const qzrenderer_submesh* subMesh = nullptr)
    {
        RecordDraw(call, ctx, shader, subMesh, draw_record());
    }

    // draw: what the caller recorded of the draw's data.
    void RecordDraw(const char* call, qzrenderer_state* ctx, qzxglshader& shader, const qzrenderer_submesh* subMesh,
                    draw_record draw)
    {
        // The name enters the call list first and the record enters draws later, under a second
        // lock. On one thread both follow the call order; with draws from several threads the two
        // lists may order them differently.
        Record(call);
        draw.call = call;
        draw.shader = &shader;
        if (subMesh != nullptr)
        {
            draw.sub_mesh = *subMesh;
        }
        CaptureShader(draw, shader);
        if (ctx != nullptr)
        {
            // Copied by value at this moment, because the context's matrix goes on changing: two
            // draws with a change between them keep two different matrices.
            draw.modelview = ctx->modelview;
        }
        // Locked only for the append, so that CaptureShader above may itself call methods that
        // take the lock.
        std::lock_guard<std::mutex> guard(m_Lock);
        draws.push_back(std::move(draw));
    }

    mutable std::mutex m_Lock;
    mutable std::vector<std::string> m_Calls;
    int m_Placeholder = 0; // the main handle's address
};

// Makes a renderer current for one test and removes it again.
class qztest_currentrenderer
{
public:
    // Does not own the renderer. Declare it after the renderer in a test, so that it is destroyed
    // first and no pointer to a dead renderer stays current.
    explicit qztest_currentrenderer(qzrenderer* renderer) { qzrenderer::SetCurrent(renderer); }

    // Sets null and does not bring back an earlier renderer, so objects of this class should not
    // be nested: after the inner one ends, the outer one's renderer is no longer current.
    ~qztest_currentrenderer() { qzrenderer::SetCurrent(nullptr); }

    qztest_currentrenderer(const qztest_currentrenderer&) = delete;
    qztest_currentrenderer& operator=(const qztest_currentrenderer&) = delete;
};
