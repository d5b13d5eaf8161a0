/*
 * Stands in for a graphics device in the cumulus cloud tests. Creation calls hand out small
 * objects that remember their capacity; later uploads and indirect draws are compared with that
 * capacity, add to a shared overrun counter and leave a copy of their latest data for the test to
 * inspect. Public switches make chosen creations or render passes fail. A test builds the renderer
 * before running code that asks for the current one, and keeps it alive until that code is done.
 * The free functions at the end supply a matching camera, sprite folder and cloud layer.
 */
#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_resource.h"
#include "renderer/qzrenderer_texturebuffer.h"
#include "renderer/qzxglvertexformat.h"
#include "scene/qzscene_bounds.h"
#include "scene/sky/qzscene_cloudlayer.h"
#include "support/qztest_camera.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/textures/qztexture.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// The recording renderer for the cumulus field: programs build unless named failing, index-only meshes keep their
// index count and width, indirect and texture buffers exist with their capacities, and every upload is checked
// against the buffer it goes to (overruns counted, the data copied as far as the caller claims it reaches, so
// that AddressSanitizer sees a short list). Made current while it lives; one thread.
class qzscene_cumulusrenderer : public qztest_recordingrenderer
{
public:
    // A texture buffer of the given texel count, read through a texture of its own.
    class texturebuffer : public qzrenderer_texturebuffer
    {
    public:
        // The size is kept in texels, while uploads are counted in floats, four to a texel.
        explicit texturebuffer(uint32_t texelCount)
            : texels(texelCount)
        {
        }

        // The method is const but has to return a mutable pointer, hence the cast. The texture
        // belongs to this buffer, so the pointer is valid only as long as the buffer lives.
        qztexture* GetSamplerTexture() const override { return const_cast<qztexture*>(&texture); }

        uint32_t texels = 0;
        // Must stay declared before the texture: members are initialised in declaration order, and
        // the texture's constructor takes this list.
        qzlist<uint8_t> no_pixels;
        qztexture texture{26, 5, 1, 1, 1, 0, 0, 0, false, 1, 0.0f, "tb_test", no_pixels};
    };

    // An indirect buffer of the given command count.
    class commandbuffer : public qzrenderer_resource
    {
    public:
        explicit commandbuffer(uint32_t commandCount)
            : capacity(commandCount)
        {
        }

        uint32_t capacity = 0;
    };

    // One gl_DrawIndirect.
    struct indirect_draw
    {
        std::string shader_name;
        uint32_t draw_count = 0;
        // This pointer and the next serve to identify objects and own nothing. They dangle once
        // the mesh or buffer is destroyed.
        const qzrenderer_mesh* index_mesh = nullptr;
        const qzrenderer_resource* commands = nullptr;
    };

    qzscene_cumulusrenderer() { qzrenderer::SetCurrent(this); }

    // Leaves no renderer current instead of restoring an earlier one, so two of these should not
    // overlap in lifetime.
    ~qzscene_cumulusrenderer() override { qzrenderer::SetCurrent(nullptr); }

    // A copy would clear the current renderer when destroyed, while the original was still in use.
    qzscene_cumulusrenderer(const qzscene_cumulusrenderer&) = delete;
    qzscene_cumulusrenderer& operator=(const qzscene_cumulusrenderer&) = delete;

    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool cache) override
    {
        qztest_recordingrenderer::gl_ProgramCreate(name, defines, program, shader, cache);
        // The call has already reached the recording base class here, so a failing program is
        // still recorded. It returns before the program reference is assigned and uses up no
        // program number.
        if (std::find(failing_programs.begin(), failing_programs.end(),
                      std::string(name.GetData(), name.GetLength())) != failing_programs.end())
        {
            return false;
        }
        qzxglshader_description description;
        shader.DescribeInterface(description);
        // The layout is computed before the description goes to the shader and the program, so
        // both receive the finished version.
        description.ComputeLayout();
        shader.SetDescription(description);
        // The counter is raised first, so program numbers start at 1; OpenGL reserves 0 for no
        // program.
        program = qzxglshader_programref::MakeShared(++m_Programs, name, description, nullptr);
        return true;
    }

    void gl_MeshCreateNonIndexed(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                 const qzlist<uint8_t>& vertices, const qzxglvertexformat& format,
                                 uint8_t primitive) override
    {
        qztest_recordingrenderer::gl_MeshCreateNonIndexed(handle, name, mesh, vertices, format, primitive);
        vertex_bytes = vertices.count;
        vertex_stride = format.stride;
        mesh.vertex_format = format;
        // The list holds bytes, so 1200 bytes at a stride of 24 make 50 vertices. A stride of zero
        // gives no vertices instead of a division by zero.
        mesh.vertex_count = format.stride > 0 ? uint32_t(vertices.count / format.stride) : 0u;
        mesh.renderer_object = std::make_unique<qzrenderer_resource>();
    }

    // As the OpenGL back end: indices below 65,535 are stored as 16-bit values.
    void gl_MeshCreateIndexOnly(void* handle, const qzstring_u8& name, qzrenderer_mesh& mesh,
                                const qzlist<uint32_t>& indices, bool dynamicIndices, bool persistentMapping) override
    {
        qztest_recordingrenderer::gl_MeshCreateIndexOnly(handle, name, mesh, indices, dynamicIndices,
                                                         persistentMapping);
        // Stays 0 for an empty list, which then gets 2-byte indices.
        uint32_t largest = 0;
        for (uint32_t index : indices)
        {
            largest = std::max(largest, index);
        }
        mesh.index_count = uint32_t(indices.count);
        // A largest index of 65,534 gives 2 bytes. 65,535 already gives 4, although it would fit
        // in 16 bits.
        mesh.index_size = largest < 0xFFFFu ? 2u : 4u;
        mesh.renderer_object = std::make_unique<qzrenderer_resource>();
        // Keyed by the mesh's address, so building the same mesh again replaces its entry.
        index_largest[&mesh] = largest;
    }

    void gl_IndexBufferUpdate(qzrenderer_state* ctx, qzrenderer_mesh& mesh, uint32_t firstIndex,
                              const qzlist<uint16_t>& indices) override
    {
        qztest_recordingrenderer::gl_IndexBufferUpdate(ctx, mesh, firstIndex, indices);
        // The sum is made in 64 bits, so a large first index cannot wrap round and seem to fit.
        // With 100 indices, 10 written from 90 fit, while 10 from 91 count as one overrun.
        overruns += uint64_t(firstIndex) + indices.count > mesh.index_count ? 1 : 0;
        last_indices.assign(indices.begin(), indices.end());
        last_index_mesh = &mesh;
    }

    bool gl_IndirectBufferCreate(const qzstring_u8&, std::unique_ptr<qzrenderer_resource>& buffer, uint32_t capacity,
                                 bool) override
    {
        // Emptied first, so a refused creation leaves the caller with a null buffer and not an old
        // one. Only buffers that were really made have their capacity listed.
        buffer.reset();
        if (!indirect_buffers)
        {
            return false;
        }
        buffer = std::make_unique<commandbuffer>(capacity);
        indirect_capacities.push_back(capacity);
        return true;
    }

    void gl_IndirectBufferUpdate(qzrenderer_state* ctx, qzrenderer_resource& buffer,
                                 const qzlist<qzrenderer_indirectdraw>& records) override
    {
        qztest_recordingrenderer::gl_IndirectBufferUpdate(ctx, buffer, records);
        const auto* commands = dynamic_cast<const commandbuffer*>(&buffer);
        // A buffer of another type makes the cast null and counts as an overrun; testing that
        // first keeps the capacity from being read through a null pointer.
        overruns += commands == nullptr || records.count > commands->capacity ? 1 : 0;
        last_commands.assign(records.begin(), records.end());
    }

    bool gl_TextureBufferCreate(const qzstring_u8& name, uint32_t count, int32_t format,
                                std::unique_ptr<qzrenderer_texturebuffer>& buffer, bool dynamicData) override
    {
        qztest_recordingrenderer::gl_TextureBufferCreate(name, count, format, buffer, dynamicData);
        // Drops whatever the pointer holds after the base call, so a refusal below hands back
        // null.
        buffer.reset();
        if (!texture_buffers)
        {
            return false;
        }
        buffer = std::make_unique<texturebuffer>(count);
        texture_buffer_texels.push_back(count);
        texture_buffer_formats.push_back(format);
        return true;
    }

    void gl_TextureBufferUpdate(qzrenderer_state* ctx, qzrenderer_texturebuffer& buffer, const float* data,
                                uint32_t count, uint32_t offset) override
    {
        qztest_recordingrenderer::gl_TextureBufferUpdate(ctx, buffer, data, count, offset);
        const auto* texels = dynamic_cast<const texturebuffer*>(&buffer);
        // Offset and count are in floats. A buffer of 100 texels holds 400, so 4 floats at offset
        // 396 fit and 5 do not.
        overruns += texels == nullptr || uint64_t(offset) + count > uint64_t(texels->texels) * 4u ? 1 : 0;
        // Reads as many floats as the caller claims, even after an overrun was counted. The offset
        // is not kept, so a partial upload replaces the earlier copy instead of being merged into
        // it.
        last_infos.assign(data, data + count);
    }

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer, bool clearColor,
                            bool clearDepth, bool clearStencil, const float* clearColour,
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qztest_recordingrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColor, clearDepth, clearStencil,
                                                     clearColour, viewport, passName);
        // The pass is passed on to the recorder even when it is then refused.
        return passes_open;
    }

    // Goes to a list of its own, so CountDraws does not see these draws.
    void gl_DrawIndirect(qzrenderer_state*, qzxglshader& shader, uint8_t, qzrenderer_mesh&, qzrenderer_mesh& indexMesh,
                         qzrenderer_resource& buffer, uint32_t drawCount) override
    {
        indirect_draw draw;
        draw.shader_name.assign(shader.GetName().GetData(), shader.GetName().GetLength());
        draw.draw_count = drawCount;
        draw.index_mesh = &indexMesh;
        draw.commands = &buffer;
        const auto* commands = dynamic_cast<const commandbuffer*>(&buffer);
        // Compares with the capacity of the buffer, not with the number of commands last uploaded.
        overruns += commands == nullptr || drawCount > commands->capacity ? 1 : 0;
        indirect_draws.push_back(draw);
    }

    // The recorded draws through the named shader.
    int CountDraws(const std::string& shader) const
    {
        int count = 0;
        // Names must match exactly, and the list comes from the recording base class.
        for (const draw_record& draw : draws)
        {
            count += draw.shader_name == shader ? 1 : 0;
        }
        return count;
    }

    // Exact program names; fill this before the code under test builds its programs.
    std::vector<std::string> failing_programs;
    bool passes_open = false; // render passes into off-screen targets open
    bool indirect_buffers = true;
    bool texture_buffers = true;

    // Size and stride of the latest non-indexed mesh only; each creation overwrites them.
    uint64_t vertex_bytes = 0;
    uint32_t vertex_stride = 0;
    std::map<const qzrenderer_mesh*, uint32_t> index_largest;
    std::vector<uint32_t> indirect_capacities;
    std::vector<uint32_t> texture_buffer_texels;
    std::vector<int32_t> texture_buffer_formats;
    uint64_t overruns = 0; // uploads or draws past their buffer
    // This and the other last_ copies hold just the most recent upload of their kind.
    std::vector<uint16_t> last_indices;
    const qzrenderer_mesh* last_index_mesh = nullptr;
    std::vector<qzrenderer_indirectdraw> last_commands;
    std::vector<float> last_infos;
    std::vector<indirect_draw> indirect_draws;

private:
    int32_t m_Programs = 0;
};

// A camera under the layer looking along +x and slightly up, its frustum current.
inline qzcamera CumulusTestCamera(const qzvector3d& position, const qzvector3d& direction = qzvector3d{1.0, 0.0, 0.15})
{
    // The default direction climbs 0.15 for each unit forward, about 8.5 degrees, and is not of
    // unit length.
    qzcamera camera =
        qztest_camera::Perspective(position, direction, qzvector3d{0.0, 0.0, 1.0}, 1.0, 0.75, 1.0, 100000.0);
    qzscene_bounds::RefreshFrustum(camera);
    return camera;
}

// The shipped cloud sprites, copied into the folder's "clouds", where a scene working there finds them.
inline void CopyShippedClouds(const std::filesystem::path& folder)
{
    // With an error code the copy reports trouble without throwing. The target's parent folder
    // must already exist, and sprites already present are not overwritten.
    std::error_code error;
    std::filesystem::copy(std::filesystem::path(QZ_SOURCE_DIR) / "data" / "clouds", folder / "clouds",
                          std::filesystem::copy_options::recursive, error);
}

// One cumulus layer of the density at the height (m) over a 60 km square.
inline qzlist<qzscene_cloudlayer> CumulusTestLayers(double density, double height)
{
    // Only the kind, density, height and size are set; the other fields keep the layer's defaults.
    qzscene_cloudlayer layer;
    layer.kind = qzscene_cloudlayer::kCumulus;
    layer.density = density;
    layer.height = height;
    layer.size_x = 60000.0;
    layer.size_y = 60000.0;
    qzlist<qzscene_cloudlayer> layers;
    layers.PushBack(layer);
    return layers;
}
