/*
 * Records a shader's uniforms, texture samplers and vertex inputs, and turns the uniform list into
 * byte offsets and a byte range per stage. Uniforms are first appended without an offset;
 * ComputeLayout then places them in the order they were added, and can run again with another
 * layout because it starts from zero each time. Samplers are copied from the texture index table
 * and sorted by index. The process-wide layout mode is only stored and returned here; changing it
 * does not alter offsets already computed.
 */
#include "xgl/shaders/qzxglshader_description.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace
{
std::atomic<int32_t> g_Layout{0};

struct size_alignment
{
    uint32_t size;
    uint32_t alignment;
};

// Bytes and alignment of one entry. Arrays always start 16-aligned; std140 strides their scalars and
// two-component vectors by 16 bytes, the packed layout by their own size. A mat3 takes a mat4's 64 bytes.
size_alignment SizeAndAlignment(int32_t type, uint32_t count, bool packed)
{
    // A count of 0 is placed like a single value, not as an empty array.
    const uint32_t n = std::max(count, 1u);
    switch (type)
    {
    case qzxglshader_description::kTypeInt:
    case qzxglshader_description::kTypeUint:
    case qzxglshader_description::kTypeFloat:
        // Three floats take 48 bytes in std140 and 12 when packed; a lone float takes 4 in both.
        return n > 1 ? size_alignment{(packed ? 4u : 16u) * n, 16} : size_alignment{4, 4};
    case qzxglshader_description::kTypeVec2:
    case qzxglshader_description::kTypeIvec2:
    case qzxglshader_description::kTypeUvec2:
        return n > 1 ? size_alignment{(packed ? 8u : 16u) * n, 16} : size_alignment{8, 8};
    case qzxglshader_description::kTypeVec3:
        // A lone vec3 starts on a 16-byte boundary but takes only 12 bytes, so a float can follow
        // directly at byte 12 of the slot.
        return n > 1 ? size_alignment{16 * n, 16} : size_alignment{12, 16};
    case qzxglshader_description::kTypeVec4:
        return {16 * n, 16};
    default:
        return {64 * n, 16};
    }
}

// Appends without clearing, so the target has to be empty: the copy constructor fills new lists,
// and MoveFrom sets the counts to 0 first.
template <typename T, std::uint64_t N> void CopyEntries(const qzinlinelist<T, N>& from, qzinlinelist<T, N>& to)
{
    for (const T& entry : from)
    {
        to.PushBack(entry);
    }
}
} // namespace

qzxglshader_description::qzxglshader_description(const qzxglshader_description& other)
    : samplers(other.samplers)
    , vertex_range_size(other.vertex_range_size)
    , fragment_range_size(other.fragment_range_size)
    , vertex_range_start(other.vertex_range_start)
    , fragment_range_start(other.fragment_range_start)
    , total_size(other.total_size)
{
    CopyEntries(other.uniforms, uniforms);
    CopyEntries(other.vertex_inputs, vertex_inputs);
}

void qzxglshader_description::MoveFrom(qzxglshader_description& source)
{
    // The inline lists copy their entries; both hold plain values, so this is what moving them comes to.
    uniforms.count = 0;
    vertex_inputs.count = 0;
    CopyEntries(source.uniforms, uniforms);
    CopyEntries(source.vertex_inputs, vertex_inputs);
    source.uniforms.count = 0;
    source.vertex_inputs.count = 0;
    samplers.Swap(source.samplers);
    // After the swap the source holds this object's former samplers, which are dropped here. The
    // source's range and total sizes stay as they were.
    source.samplers.FreeAll();
    vertex_range_size = source.vertex_range_size;
    fragment_range_size = source.fragment_range_size;
    vertex_range_start = source.vertex_range_start;
    fragment_range_start = source.fragment_range_start;
    total_size = source.total_size;
}

qzxglshader_uniform* qzxglshader_description::AddUniform(qzxglshader_literal name, int32_t type, int32_t stage)
{
    return AddUniform(name, type, 1, stage);
}

qzxglshader_uniform* qzxglshader_description::AddUniform(qzxglshader_literal name, int32_t type, uint32_t count,
                                                         int32_t stage)
{
    if (type < 0 || type >= kTypeCount)
    {
        // Where assert is compiled out, the bad type is logged and nothing is added, so a caller
        // that uses the result must check for null.
        assert(!"uniform type code outside 0 to 9");
        qzsysdebug::Debug(true, "qzxglshader", "(invalid uniform type %d for '%s')\n", type, name.view);
        return nullptr;
    }
    uniforms.PushBack({type, count, stage, name.view, -1});
    return &uniforms[uniforms.count - 1];
}

bool qzxglshader_description::IsTextureIndexUsable(uint32_t index)
{
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    // The current renderer can rule an index out; without a renderer the table alone decides.
    if (renderer != nullptr && renderer->IsTextureIndexUnusable(int32_t(index)))
    {
        return false;
    }
    return qztexture_index_table::FindByIndex(index) != nullptr;
}

void qzxglshader_description::AddTexture(uint32_t index, int32_t stage)
{
    // An unusable index is skipped silently. The check also covers the table lookup, so the row
    // below can be dereferenced.
    if (!IsTextureIndexUsable(index))
    {
        return;
    }
    const qztexture_index_row* row = qztexture_index_table::FindByIndex(index);
    qztexture_index_row* added = samplers.PushBack(*row);
    // Set on the list's own copy and before the sort, since sorting may move the row away from
    // this address.
    added->stages = stage;
    samplers.Sort([](const qztexture_index_row& a, const qztexture_index_row& b)
                  { return a.index < b.index ? -1 : (a.index > b.index ? 1 : 0); });
}

void qzxglshader_description::ClearSamplers()
{
    samplers.FreeAll();
}

void qzxglshader_description::Reset()
{
    uniforms.count = 0;
    vertex_inputs.count = 0;
    ClearSamplers();
    vertex_range_size = 0;
    fragment_range_size = 0;
    vertex_range_start = 0;
    fragment_range_start = 0;
    total_size = 0;
}

void qzxglshader_description::AddVertexInput(uint8_t location, uint8_t components, uint8_t componentType)
{
    vertex_inputs.PushBack({location, components, componentType});
}

void qzxglshader_description::ComputeLayout(Layout layout)
{
    const bool packed = layout == Layout::Packed;
    vertex_range_size = 0;
    fragment_range_size = 0;
    vertex_range_start = 0;
    fragment_range_start = 0;
    uint32_t offset = 0;
    for (qzxglshader_uniform& uniform : uniforms)
    {
        const size_alignment placement = SizeAndAlignment(uniform.type, uniform.count, packed);
        // Rounds up to the alignment: from 12, a vec3 moves to 16 while a float stays at 12.
        offset = (offset + placement.alignment - 1) / placement.alignment * placement.alignment;
        // A size of 0 means no fragment uniform has been placed yet, as each placement takes at
        // least 4 bytes. Later ones therefore leave the start alone.
        if ((uniform.stage == kStageFragment || uniform.stage == kStageBoth) && fragment_range_size == 0)
        {
            fragment_range_start = offset;
        }
        const uint32_t end = offset + placement.size;
        if (uniform.stage == kStageVertex)
        {
            // The vertex range starts at 0, so its size is the end of the last vertex uniform,
            // fragment uniforms in between included. A vertex mat4 followed by a fragment vec4
            // gives a vertex size of 64, a fragment start of 64 with size 16, and a total of 80.
            vertex_range_size = end;
        }
        else if (uniform.stage == kStageFragment)
        {
            fragment_range_size = end - fragment_range_start;
        }
        else
        {
            vertex_range_size = end;
            fragment_range_size = end - fragment_range_start;
        }
        uniform.offset = int32_t(offset);
        offset = end;
    }
    // Ends with the last uniform, without trailing padding: a lone vec3 gives 12.
    total_size = offset;
}

void qzxglshader_description::SetLayout(Layout layout)
{
    g_Layout.store(int32_t(layout));
}

qzxglshader_description::Layout qzxglshader_description::GetLayout()
{
    return Layout(g_Layout.load());
}

qzstring_view qzxglshader_GetUniformTypeName(int32_t type)
{
    static constexpr qzstring_view kNames[] = {"int",  "uint", "float", "vec2",  "vec3",
                                               "vec4", "mat3", "mat4",  "ivec2", "uvec2"};
    // The type code is the index, so the order of the names must follow the codes.
    return type >= 0 && type < qzxglshader_description::kTypeCount ? kNames[type] : qzstring_view();
}
