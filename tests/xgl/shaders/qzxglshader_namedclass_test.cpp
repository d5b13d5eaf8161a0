/*
 * Checks what concrete shader classes report about themselves and how they take textures. A table
 * drives the first test: each row builds one shader, has it describe its interface into a
 * description that already holds other data, and compares uniforms, vertex inputs and samplers.
 * The remaining tests hand texture sets to ApplyTextures and look at the set the shader keeps, at
 * whether its callback ran, and at the lifetime of the callback it stores.
 */
#include "xgl/qzxglshader_testing.h"
#include "xgl/shaders/gui/qzxglshader_font.h"
#include "xgl/shaders/gui/qzxglshader_paint.h"
#include "xgl/shaders/gui/qzxglshader_paint_blit.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0_bb.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor_tex0.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/shaders/qzxglshader_withcallback.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_atc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using qzxglshader_testing::D;
using qzxglshader_testing::Text;

struct expecteduniform
{
    std::string name;
    int32_t type;
    uint32_t count;
    int32_t stage;
};

// A class's row: shader name, uniforms, inputs as location:components, samplers with their stages.
struct classrow
{
    std::function<std::unique_ptr<qzxglshader>()> make;
    std::string name;
    std::vector<expecteduniform> uniforms;
    std::vector<std::pair<int, int>> inputs;
    std::vector<std::pair<uint32_t, int32_t>> samplers;
    bool depth_only = false;
};

// The lambda makes a unique_ptr<T> and std::function converts it to the base pointer, which lets
// shaders of different classes sit in one table.
template <typename T> std::function<std::unique_ptr<qzxglshader>()> Maker()
{
    return [] { return std::make_unique<T>(); };
}

// A callback class of the pattern, in both of its forms.
class callbackshader : public qzxglshader_withcallback
{
public:
    callbackshader(drawcallback callback, applykind kind)
        : qzxglshader_withcallback("lads_callback", "lads_callback_file", std::move(callback), kind, "QZ_A")
    {
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override
    {
        description.Reset();
        return description;
    }
};

// The pointers are made-up addresses, fit for copying and comparing but not for dereferencing.
// Indices go in as 3, then 1, so neither binding is at index 0, which the SetTexture test relies
// on.
qzxgltexture_set TwoTexturesOutOfOrder()
{
    qzxgltexture_set set;
    set.Add(3, reinterpret_cast<qztexture*>(0x30));
    set.Add(1, reinterpret_cast<qztexture*>(0x10));
    return set;
}
} // namespace

TEST(qzxglshader_interface, NamedClassesDescribeTheirRows)
{
    constexpr int32_t F = D::kStageFragment;
    // clang-format off
    const classrow rows[] = {
        {Maker<qzxglshader_screen_texture>(), "screen_texture", {}, {{0, 2}, {4, 2}}, {{0, F}}},
        {Maker<qzxglshader_simple_tex0>(), "simple_tex0", {}, {{0, 3}, {4, 2}}, {{0, F}}},
        {Maker<qzxglshader_simple_vcolor>(), "simple_vcolor", {}, {{0, 3}, {2, 4}}, {}},
        {Maker<qzxglshader_simple_vcolor_tex0>(), "simple_vcolor_tex0", {}, {{0, 3}, {4, 2}, {2, 4}}, {{0, F}}},
        {Maker<qzxglshader_simple_tex0_bb>(), "simple_tex0_bb", {{"size_and_fade", D::kTypeVec2, 1, D::kStageBoth}},
         {{0, 2}, {4, 2}}, {{0, F}}},
        {Maker<qzxglshader_font>(), "font", {}, {{0, 3}, {2, 4}, {4, 2}}, {{0, F}}},
        {Maker<qzxglshader_paint>(), "paint", {}, {{0, 3}, {2, 4}, {4, 4}, {5, 2}}, {{0, F}, {1, F}, {2, F}}},
        {Maker<qzxglshader_paint_blit>(), "paint_blit", {}, {{0, 3}, {2, 4}, {4, 4}, {5, 2}}, {{0, F}, {2, F}}},
        {Maker<qzxglshader_terrain_atc>(), "terrain_atc", {}, {{0, 3}, {1, 3}, {4, 2}}, {{12, F}}},
        {Maker<qzxglshader_depth_onlytex>(), "depth_onlytex", {}, {{0, 3}, {4, 2}}, {{12, F}}, true},
        {Maker<qzxglshader_depth_onlynotex>(), "depth_onlynotex", {}, {{0, 3}}, {}, true},
    };
    // clang-format on
    for (const classrow& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<qzxglshader> shader = row.make();
        EXPECT_EQ(Text(shader->GetName()), row.name);
        EXPECT_EQ(Text(shader->GetFileName()), row.name) << "no file name of its own";
        EXPECT_EQ(shader->GetDefines().count, 0u);
        EXPECT_EQ(shader->IsDepthOnly(), row.depth_only);
        qzxglshader_description description;
        // Leaves data in the description on purpose: unless DescribeInterface clears it first, the
        // uniform and input counts below come out one too high and total_size stays 99.
        description.AddUniform("stale", D::kTypeFloat, 1);
        description.AddVertexInput(9, 1, 2);
        description.total_size = 99;
        EXPECT_EQ(&shader->DescribeInterface(description), &description);
        ASSERT_EQ(description.uniforms.count, row.uniforms.size()) << "the description starts empty";
        for (size_t i = 0; i < row.uniforms.size(); ++i)
        {
            const qzxglshader_uniform& uniform = description.uniforms[i];
            EXPECT_EQ(std::string(uniform.name.GetText(), uniform.name.GetLength()), row.uniforms[i].name);
            EXPECT_EQ(uniform.type, row.uniforms[i].type);
            EXPECT_EQ(uniform.count, row.uniforms[i].count);
            EXPECT_EQ(uniform.stage, row.uniforms[i].stage);
        }
        ASSERT_EQ(description.vertex_inputs.count, row.inputs.size());
        // Inputs are compared in the order the description holds them, which is not by location:
        // simple_vcolor_tex0 has 0, 4, 2. Samplers differ, because AddTexture sorts them, so a row
        // must list those by ascending index.
        for (size_t i = 0; i < row.inputs.size(); ++i)
        {
            EXPECT_EQ(description.vertex_inputs[i].location, row.inputs[i].first) << "input " << i;
            EXPECT_EQ(description.vertex_inputs[i].components, row.inputs[i].second) << "input " << i;
            EXPECT_EQ(description.vertex_inputs[i].component_type, 2) << "input " << i;
        }
        ASSERT_EQ(description.samplers.count, row.samplers.size());
        for (size_t i = 0; i < row.samplers.size(); ++i)
        {
            EXPECT_EQ(description.samplers[i].index, row.samplers[i].first);
            EXPECT_EQ(description.samplers[i].stages, row.samplers[i].second);
        }
        EXPECT_EQ(description.total_size, 0u) << "laid out later, by the back end";
        // The set has two bindings whatever samplers the class declares; depth_onlynotex declares
        // none and still keeps both.
        qzxgltexture_set set = TwoTexturesOutOfOrder();
        EXPECT_TRUE(shader->ApplyTextures(nullptr, set)) << "slot 4 copies the set";
        EXPECT_EQ(shader->GetTextureSet().GetCount(), 2u);
    }
}

TEST(qzxglshader_screen_texture, SetTextureLeavesOneBindingAtIndexZero)
{
    qzxglshader_screen_texture shader;
    qzxgltexture_set set = TwoTexturesOutOfOrder();
    // Asks for the key before the set is handed over, so that one may already be cached. Once
    // SetTexture has changed the bindings, the shader's set must report no computed key, or a key
    // made for the old textures could be used for the new one.
    set.GetKey();
    shader.ApplyTextures(nullptr, set);
    qztexture* const texture = reinterpret_cast<qztexture*>(0x40);
    shader.SetTexture(texture);
    // The new texture replaces the whole set: the bindings at 1 and 3 are gone and one at 0
    // remains.
    ASSERT_EQ(shader.GetTextureSet().GetCount(), 1u);
    EXPECT_EQ(shader.GetTextureSet().GetBinding(0).index, 0u);
    EXPECT_EQ(shader.GetTextureSet().GetBinding(0).texture, texture);
    EXPECT_EQ(shader.GetTextureSet().GetCachedKey(), qzxgltexture_set::kKeyNotComputed);
}

TEST(qzxglshader_withcallback, ApplyKindsCopyAndCall)
{
    using kind = qzxglshader_withcallback::applykind;

    const struct
    {
        const char* name;
        kind apply;
        bool withCallback;
        // With a callback the result is true here, as the callback returns; with an empty one it
        // is false, even when the textures were copied.
        bool answer;
        // Bindings in the shader's own set afterwards; CallbackOnly leaves the passed set
        // uncopied, hence 0.
        uint32_t copied;
        int calls;
    } cases[] = {
        {"textures and callback", kind::TexturesAndCallback, true, true, 2, 1},
        {"textures and no callback", kind::TexturesAndCallback, false, false, 2, 0},
        {"callback only", kind::CallbackOnly, true, true, 0, 1},
        {"callback only without one", kind::CallbackOnly, false, false, 0, 0},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        int calls = 0;
        // Records which shader the callback was given, to prove that it is the object itself and
        // not a copy. It stays null when no call is made.
        qzxglshader* seen = nullptr;
        qzxglshader_withcallback::drawcallback callback;
        if (test.withCallback)
        {
            callback = [&calls, &seen](qzxglshader& shader)
            {
                ++calls;
                seen = &shader;
                return true;
            };
        }
        callbackshader shader(callback, test.apply);
        EXPECT_EQ(Text(shader.GetFileName()), "lads_callback_file");
        ASSERT_EQ(shader.GetDefines().count, 1u);
        EXPECT_EQ(shader.GetApplyKind(), test.apply);
        EXPECT_EQ(shader.ApplyTextures(nullptr, TwoTexturesOutOfOrder()), test.answer);
        EXPECT_EQ(shader.GetTextureSet().GetCount(), test.copied);
        EXPECT_EQ(calls, test.calls);
        EXPECT_EQ(seen, test.calls > 0 ? &shader : nullptr);
    }
}

// The object keeps its own copy of the callable, inline or in a heap block, and destroys it exactly once.
TEST(qzxglshader_withcallback, OwnsAndDestroysItsCallbackCopy)
{
    struct counted
    {
        explicit counted(int* destroyed)
            : count(destroyed)
        {
        }

        // Leaves copy at its default of true, so a copy of the uncounted original does count.
        // Declaring this constructor also suppresses the implicit move, so moving a lambda that
        // holds this type copies it, and each temporary is counted when it dies.
        counted(const counted& other)
            : count(other.count)
        {
        }

        ~counted()
        {
            if (copy)
            {
                ++*count;
            }
        }

        int* count;
        bool copy = true;      // copies count their destruction; the original does not
        char padding[64] = {}; // too big for the inline buffer: the callable lives in a heap block
    };

    // Declared outside the block because destructors that run inside it write here.
    int destroyed = 0;
    {
        counted original(&destroyed);
        original.copy = false;
        auto shader = std::make_unique<callbackshader>([original](qzxglshader&) { return original.count != nullptr; },
                                                       qzxglshader_withcallback::applykind::CallbackOnly);
        // Handing the lambda over created temporaries that were counted as they died. They are
        // gone by the end of the statement above, so from zero on the count reflects the copy held
        // by the shader.
        destroyed = 0;
        EXPECT_TRUE(shader->ApplyTextures(nullptr, qzxgltexture_set()));
        EXPECT_FALSE(shader->GetCallback().IsEmpty());
        shader.reset();
        // 0 would mean that the callable was never destroyed, 2 that it was destroyed twice.
        EXPECT_EQ(destroyed, 1) << "the shader's copy dies with it";
    }
}
