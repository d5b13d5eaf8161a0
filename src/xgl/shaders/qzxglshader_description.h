#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_view.h"
#include "physics/model/qzinlinelist.h"
#include "renderer/qztexture_index_table.h"

#include <cstdint>

// A name or define that outlives every shader: only a literal (or another constant array) converts to it, so the
// description can keep its view without copying the text.
struct qzxglshader_literal
{
    template <std::size_t N>
    consteval qzxglshader_literal(const char (&literal)[N])
        : view(literal)
    {
    }

    qzstring_view view;
};

// One custom uniform of a shader, in declaration order.
struct qzxglshader_uniform
{
    int32_t type = 0;    // qzxglshader_description::kType*
    uint32_t count = 1;  // array elements; 1 for a plain uniform
    int32_t stage = 3;   // 1 vertex, 2 fragment, 3 both
    qzstring_view name;  // a literal, not copied
    int32_t offset = -1; // bytes into the block; -1 until laid out
};

// One vertex input of a shader program, matched by location against a mesh's vertex format.
struct qzxglshader_vertexinput
{
    uint8_t location = 0;
    uint8_t components = 0;
    uint8_t component_type = 0;
};

// What a shader program expects: its custom uniforms (laid out into one block with a vertex and a fragment range),
// vertex inputs and samplers sorted by texture index. Named shader classes fill it; the back ends lay it out and
// keep a copy with the compiled program. A value; the drawing thread.
class qzxglshader_description
{
public:
    // Uniform type codes, with their GLSL names in qzxglshader_GetUniformTypeName.
    static constexpr int32_t kTypeInt = 0;
    static constexpr int32_t kTypeUint = 1;
    static constexpr int32_t kTypeFloat = 2;
    static constexpr int32_t kTypeVec2 = 3;
    static constexpr int32_t kTypeVec3 = 4;
    static constexpr int32_t kTypeVec4 = 5;
    static constexpr int32_t kTypeMat3 = 6;
    static constexpr int32_t kTypeMat4 = 7;
    static constexpr int32_t kTypeIvec2 = 8;
    static constexpr int32_t kTypeUvec2 = 9;
    static constexpr int32_t kTypeCount = 10;
    // Stage codes.
    static constexpr int32_t kStageVertex = 1;
    static constexpr int32_t kStageFragment = 2;
    static constexpr int32_t kStageBoth = 3;

    // How arrays of scalars and two-component vectors are strided: std140 for OpenGL, packed on request of Vulkan.
    enum class Layout
    {
        Std140 = 0,
        Packed = 1,
    };

    qzxglshader_description() = default;
    qzxglshader_description(const qzxglshader_description& other);
    qzxglshader_description& operator=(const qzxglshader_description&) = delete;
    ~qzxglshader_description() = default;

    // Takes the source's lists over (heap storage as it is, inline entries copied) and copies the five words;
    // the source's lists are left empty.
    void MoveFrom(qzxglshader_description& source);

    // Appends a uniform; null for a type code outside 0 to 9 (an assertion in debug builds, a logged error
    // otherwise), so the layout never sees one.
    qzxglshader_uniform* AddUniform(qzxglshader_literal name, int32_t type, int32_t stage);
    qzxglshader_uniform* AddUniform(qzxglshader_literal name, int32_t type, uint32_t count, int32_t stage);
    void AddVertexInput(uint8_t location, uint8_t components, uint8_t componentType);
    // A copy of the index's table row with the given stages, kept sorted by index; an index the current renderer
    // excludes or the table lacks is left out silently.
    void AddTexture(uint32_t index, int32_t stage);
    // Whether a shader can sample the index: the current renderer does not exclude it and the table has it.
    static bool IsTextureIndexUsable(uint32_t index);
    void ClearSamplers();
    // No uniforms, inputs or samplers, and all five layout words 0.
    void Reset();

    // Offsets of the uniforms in declaration order, the block's total size and its two stage ranges.
    void ComputeLayout(Layout layout);

    void ComputeLayout() { ComputeLayout(GetLayout()); }

    // The process-wide layout of later ComputeLayout calls; the back end sets it when it starts.
    static void SetLayout(Layout layout);
    static Layout GetLayout();

    qzinlinelist<qzxglshader_uniform, 8> uniforms;
    qzinlinelist<qzxglshader_vertexinput, 6> vertex_inputs;
    qzlist<qztexture_index_row> samplers; // sorted by index; stages as given to AddTexture
    uint32_t vertex_range_size = 0;       // bytes: the vertex range is [0, this)
    uint32_t fragment_range_size = 0;     // bytes from fragment_range_start
    uint32_t vertex_range_start = 0;      // always 0
    uint32_t fragment_range_start = 0;
    uint32_t total_size = 0; // bytes of the whole block, not rounded up
};

// The GLSL name of a uniform type code; the empty text for any other code.
qzstring_view qzxglshader_GetUniformTypeName(int32_t type);
