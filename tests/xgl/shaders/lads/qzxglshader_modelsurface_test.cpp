/*
 * Pins the interface that the shader classes declare: uniforms, vertex inputs, samplers, source
 * file name and defines. Classes built from a draw callback sit in three tables, and tests loop
 * over a table or pick a class by name through Find. A typical test makes a fresh shader with a
 * null callback, runs Describe on it and compares the flattened rows with literals, so reordering
 * a declaration fails as surely as removing one. Texture binding is checked with made-up pointers.
 * The GUI test is the one that touches process-wide state, and it has to leave that state empty
 * again.
 */
#include "xgl/qzxglshader_testing.h"
#include "xgl/shaders/gui/qzxglshader_gui.h"
#include "xgl/shaders/gui/qzxglshader_gui_blend.h"
#include "xgl/shaders/helpers/qzxglshader_guideline.h"
#include "xgl/shaders/helpers/qzxglshader_guideline_font.h"
#include "xgl/shaders/helpers/qzxglshader_wind_arrow.h"
#include "xgl/shaders/helpers/qzxglshader_wind_thermal.h"
#include "xgl/shaders/lads/qzxglshader_lads_billboard.h"
#include "xgl/shaders/lads/qzxglshader_lads_darken.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_instrument.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bezier.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bezier_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_lip.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_lip_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_ring.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_ring_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_rope.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_rope_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_yawstring.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_yawstring_depth.h"
#include "xgl/shaders/object/qzxglshader_avatar.h"
#include "xgl/shaders/object/qzxglshader_billboard.h"
#include "xgl/shaders/object/qzxglshader_blade.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/shaders/object/qzxglshader_pilot.h"
#include "xgl/shaders/object/qzxglshader_pilot_depth.h"
#include "xgl/shaders/object/qzxglshader_propeller.h"
#include "xgl/shaders/object/qzxglshader_rotor.h"
#include "xgl/shaders/screen/qzxglshader_hud_display.h"
#include "xgl/shaders/screen/qzxglshader_mirror.h"
#include "xgl/shaders/screen/qzxglshader_post_aa.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_am.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_rgb.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_vsm.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using surfacedrawcallback = qzxglshader_withcallback::drawcallback;
using namespace qzxglshader_testing;

// One table entry. The name serves as lookup key and failure label, and also as the expected value
// of GetName or, for the depth classes, of GetFileName, so it must match the shader's own spelling
// exactly.
struct callbackclass
{
    const char* name;
    // A plain function pointer is enough because MakeWithCallback captures nothing; each entry is
    // one instantiation of that template.
    std::unique_ptr<qzxglshader_withcallback> (*make)(surfacedrawcallback callback);
};

// Gives constructors of different classes one common signature. T must derive from
// qzxglshader_withcallback and be constructible from the callback, otherwise the table entry
// doesn't compile.
template <typename T> std::unique_ptr<qzxglshader_withcallback> MakeWithCallback(surfacedrawcallback callback)
{
    return std::make_unique<T>(std::move(callback));
}

// clang-format off
const callbackclass kColourClasses[] = {
    {"lads_standard", MakeWithCallback<qzxglshader_lads_standard>},
    {"lads_standard_bending", MakeWithCallback<qzxglshader_lads_standard_bending>},
    {"lads_standard_wheel", MakeWithCallback<qzxglshader_lads_standard_wheel>},
    {"lads_standard_skin", MakeWithCallback<qzxglshader_lads_standard_skin>},
    {"lads_standard_yawstring", MakeWithCallback<qzxglshader_lads_standard_yawstring>},
    {"lads_standard_rope", MakeWithCallback<qzxglshader_lads_standard_rope>},
    {"lads_standard_ring", MakeWithCallback<qzxglshader_lads_standard_ring>},
    {"lads_standard_bezier", MakeWithCallback<qzxglshader_lads_standard_bezier>},
    {"lads_standard_lip", MakeWithCallback<qzxglshader_lads_standard_lip>},
};

// Companions of the colour classes, named with "_depth" appended. The plain lads_standard has no
// entry here, so this table is one shorter than the colour table.
const callbackclass kDepthClasses[] = {
    {"lads_standard_bending_depth", MakeWithCallback<qzxglshader_lads_standard_bending_depth>},
    {"lads_standard_wheel_depth", MakeWithCallback<qzxglshader_lads_standard_wheel_depth>},
    {"lads_standard_skin_depth", MakeWithCallback<qzxglshader_lads_standard_skin_depth>},
    {"lads_standard_yawstring_depth", MakeWithCallback<qzxglshader_lads_standard_yawstring_depth>},
    {"lads_standard_rope_depth", MakeWithCallback<qzxglshader_lads_standard_rope_depth>},
    {"lads_standard_ring_depth", MakeWithCallback<qzxglshader_lads_standard_ring_depth>},
    {"lads_standard_bezier_depth", MakeWithCallback<qzxglshader_lads_standard_bezier_depth>},
    {"lads_standard_lip_depth", MakeWithCallback<qzxglshader_lads_standard_lip_depth>},
};

// These take a callback too, but share no common frame of uniforms and samplers, so their expected
// rows are written out class by class further down.
const callbackclass kSpecialClasses[] = {
    {"lads_glass", MakeWithCallback<qzxglshader_lads_glass>},
    {"lads_glass_instrument", MakeWithCallback<qzxglshader_lads_glass_instrument>},
    {"lads_glass_exterior", MakeWithCallback<qzxglshader_lads_glass_exterior>},
    {"lads_glass_exterior_bending", MakeWithCallback<qzxglshader_lads_glass_exterior_bending>},
    {"lads_darken", MakeWithCallback<qzxglshader_lads_darken>},
    {"blade", MakeWithCallback<qzxglshader_blade>},
    {"propeller", MakeWithCallback<qzxglshader_propeller>},
    {"rotor", MakeWithCallback<qzxglshader_rotor>},
    {"hud_display", MakeWithCallback<qzxglshader_hud_display>},
    {"mirror", MakeWithCallback<qzxglshader_mirror>},
};

// clang-format on

// The class of that shader name in any of the three tables.
const callbackclass* Find(const std::string& name)
{
    // Spans let arrays of different lengths go through one loop. The result points into a static
    // table, so it stays valid for the whole run.
    for (const std::span<const callbackclass> table :
         {std::span<const callbackclass>(kColourClasses), std::span<const callbackclass>(kDepthClasses),
          std::span<const callbackclass>(kSpecialClasses)})
    {
        for (const callbackclass& c : table)
        {
            // The left side is a std::string, so this compares characters and not pointer values.
            if (name == c.name)
            {
                return &c;
            }
        }
    }
    // An unknown name gives null. Callers either assert on the result or, like the special lambda
    // below, must pass a name that is in a table.
    return nullptr;
}

// Fills slots 12 and 13 with invented addresses. They can be stored, counted and compared, but
// must never be dereferenced.
qzxgltexture_set TwoTextures()
{
    qzxgltexture_set set;
    set.Add(12, reinterpret_cast<qztexture*>(0x10));
    set.Add(13, reinterpret_cast<qztexture*>(0x20));
    return set;
}
} // namespace

// The common frame is two vertex uniforms at the front and three fragment uniforms at the back;
// what a class adds of its own goes between them.
TEST(qzxglshader_lads_standard, ColourClassesShareTenSamplersAndTheirLayoutFrame)
{
    const std::vector<uint32_t> ten = {12, 13, 14, 15, 16, 17, 19, 20, 43, 44};
    for (const callbackclass& c : kColourClasses)
    {
        SCOPED_TRACE(c.name);
        // A null callback will do, since nothing is drawn and only the declared interface is read.
        const auto shader = c.make(nullptr);
        D description;
        Describe(*shader, description);
        EXPECT_EQ(Samplers(description), ten);
        EXPECT_FALSE(shader->IsDepthOnly());
        const std::vector<std::string> names = Uniforms(description);
        // Five is the two leading plus the three trailing rows. With fewer, the indexing and the
        // end() - 3 below would overlap or leave the vector, hence an assertion that stops the
        // test.
        ASSERT_GE(names.size(), 5u);
        const bool wheel = std::string(c.name) == "lads_standard_wheel";
        // The wheel class declares the two leading uniforms in the opposite order, and the order
        // is part of what is checked.
        EXPECT_EQ(names[0], wheel ? "center_and_scaling:5[1]1" : "texcoord_scaling:5[1]1");
        EXPECT_EQ(names[1], wheel ? "texcoord_scaling:5[1]1" : "center_and_scaling:5[1]1");
        EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
                  (std::vector<std::string>{"uni_light_illumination:6[1]2", "uni_light_luminance:5[1]2",
                                            "uni_interior_brighten:2[1]2"}));
        // Visits just the rows between the frame's two ends: with six uniforms that is index 2
        // alone, with five none. Writing i + 3 < size avoids subtracting from an unsigned size.
        for (size_t i = 2; i + 3 < names.size(); ++i)
        {
            EXPECT_EQ(description.uniforms[i].stage, D::kStageVertex) << names[i];
        }
        // Skin and ring take an additional four-component input at location 3, which has to stand
        // between locations 1 and 4.
        const bool weights = std::string(c.name) == "lads_standard_skin" || std::string(c.name) == "lads_standard_ring";
        EXPECT_EQ(Inputs(description), weights ? (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {3, 4}, {4, 2}})
                                               : (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {4, 2}}));
    }
}

// Depth companions drop the samplers and the inputs at locations 1 and 4, and keep their uniforms
// in the vertex stage.
TEST(qzxglshader_lads_standard, DepthCompanionsDeclareNoSamplers)
{
    for (const callbackclass& c : kDepthClasses)
    {
        SCOPED_TRACE(c.name);
        const auto shader = c.make(nullptr);
        D description;
        Describe(*shader, description);
        EXPECT_TRUE(shader->IsDepthOnly());
        EXPECT_TRUE(Samplers(description).empty());
        const std::string name = c.name;
        // The input at location 3 stays for skin and ring, as it does in their colour classes.
        const bool weights = name == "lads_standard_skin_depth" || name == "lads_standard_ring_depth";
        EXPECT_EQ(Inputs(description), weights ? (std::vector<std::pair<int, int>>{{0, 3}, {3, 4}})
                                               : (std::vector<std::pair<int, int>>{{0, 3}}));
        const std::vector<std::string> names = Uniforms(description);
        ASSERT_FALSE(names.empty());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The short prefix would also catch a renamed variant of the uniform.
        const bool hasScaling =
            std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("center_and", 0) == 0; });
        // The wheel companion is the exception: it has no such uniform at all and exactly three
        // others. The remaining companions must declare it first.
        if (name == "lads_standard_wheel_depth")
        {
            EXPECT_FALSE(hasScaling);
            EXPECT_EQ(names.size(), 3u);
        }
        else
        {
            EXPECT_EQ(names[0], "center_and_scaling:5[1]1");
        }
        for (const qzxglshader_uniform& uniform : description.uniforms)
        {
            EXPECT_EQ(uniform.stage, D::kStageVertex) << Name(uniform);
        }
        // Unlike many colour variants, a depth class doesn't borrow another class's source, so its
        // file name equals its own name and no define is needed to select a variant.
        EXPECT_EQ(Text(shader->GetFileName()), name) << "a source of its own";
        EXPECT_EQ(shader->GetDefines().count, 0u);
    }
}

// Rewrites the array size in the yaw string's uniform list and then expects the rope's list, for
// the colour pair and for the depth pair.
TEST(qzxglshader_lads_standard, YawStringAndRopeDifferOnlyInTransformCount)
{
    const std::pair<const char*, const char*> pairs[] = {{"lads_standard_yawstring", "lads_standard_rope"},
                                                         {"lads_standard_yawstring_depth", "lads_standard_rope_depth"}};
    for (const auto& [yaw, rope] : pairs)
    {
        SCOPED_TRACE(yaw);
        std::vector<std::string> described[2];
        std::vector<std::pair<int, int>> inputs[2];
        std::vector<uint32_t> samplers[2];
        const char* names[2] = {yaw, rope};
        for (int side = 0; side < 2; ++side)
        {
            const callbackclass* c = Find(names[side]);
            // Guards the dereference below, should a name be missing from the tables.
            ASSERT_NE(c, nullptr);
            D description;
            // The temporary shader lives until the end of this statement, while the description
            // belongs to the loop body and is read afterwards.
            Describe(*c->make(nullptr), description);
            described[side] = Uniforms(description);
            inputs[side] = Inputs(description);
            samplers[side] = Samplers(description);
        }
        ASSERT_FALSE(described[0].empty());
        std::vector<std::string> adjusted = described[0];
        for (std::string& entry : adjusted)
        {
            if (entry.rfind("uni_transforms:7[10]", 0) == 0)
            {
                // The prefix is 20 characters long and ends at the closing bracket, so the stage
                // digit behind it is kept: "uni_transforms:7[10]1" would become
                // "uni_transforms:7[22]1".
                entry.replace(0, 20, "uni_transforms:7[22]");
            }
        }
        // The raw lists must differ, or the comparison of the adjusted list would also pass with
        // no rewrite having happened. Together the two expectations show that the count is the
        // sole difference.
        EXPECT_NE(described[0], described[1]);
        EXPECT_EQ(adjusted, described[1]);
        EXPECT_EQ(inputs[0], inputs[1]);
        EXPECT_EQ(samplers[0], samplers[1]);
    }
}

// A class either has a source file of its own and no defines, or shares one of two base sources
// and picks its variant with exactly one define.
TEST(qzxglshader_lads_standard, VariantsShareOneOpenGlSourceWithOneDefine)
{
    std::vector<std::string> names;
    // The depth table is left out, because the depth test above already expects a separate source
    // for each of its classes.
    for (const std::span<const callbackclass> table :
         {std::span<const callbackclass>(kColourClasses), std::span<const callbackclass>(kSpecialClasses)})
    {
        for (const callbackclass& c : table)
        {
            const auto shader = c.make(nullptr);
            const std::string name = Text(shader->GetName());
            EXPECT_EQ(name, c.name);
            names.push_back(name);
            const std::string file = Text(shader->GetFileName());
            // A class whose file name equals its own name needs no define to tell it apart, and
            // neither does the base class lads_standard.
            if (name == "lads_standard" || file == name)
            {
                EXPECT_EQ(shader->GetDefines().count, 0u) << name;
                continue;
            }
            SCOPED_TRACE(name);
            EXPECT_TRUE(file == "lads_standard" || file == "lads_glass_exterior");
            // Must stop the test on failure, because element 0 is read next.
            ASSERT_EQ(shader->GetDefines().count, 1u);
            const std::string define(shader->GetDefines()[0].GetText(), shader->GetDefines()[0].GetLength());
            EXPECT_EQ(define.rfind("QZ_SHADERDEFINE_", 0), 0u);
        }
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // std::unique detects only neighbouring duplicates, so the names have to be sorted first. It
    // returns the end iterator exactly when nothing was removed.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "every Vulkan name is its own";
}

// Applying textures with an empty callback returns false, yet the set is still stored unless the
// class is of the callback-only kind.
TEST(qzxglshader_withcallback, EmptyCallbackCopiesAndAnswersFalse)
{
    for (const std::span<const callbackclass> table :
         {std::span<const callbackclass>(kColourClasses), std::span<const callbackclass>(kDepthClasses),
          std::span<const callbackclass>(kSpecialClasses)})
    {
        for (const callbackclass& c : table)
        {
            SCOPED_TRACE(c.name);
            const auto shader = c.make(nullptr);
            // Of all the classes in the three tables, this one alone reports CallbackOnly.
            const bool callbackOnly = std::string(c.name) == "lads_standard_bending_depth";
            EXPECT_EQ(shader->GetApplyKind(), callbackOnly ? qzxglshader_withcallback::applykind::CallbackOnly
                                                           : qzxglshader_withcallback::applykind::TexturesAndCallback);
            EXPECT_FALSE(shader->ApplyTextures(nullptr, TwoTextures()));
            // The shader is new in each turn, so a count of 2 can come only from the call above,
            // and 0 shows that the callback-only class ignored the set.
            EXPECT_EQ(shader->GetTextureSet().GetCount(), callbackOnly ? 0u : 2u);
        }
    }
}

// Checks the byte size of each stage's uniform range, which depends on the stage a row is declared
// for as well as on the std140 alignment.
TEST(qzxglshader_propeller, BladeUniformsSplitAcrossStagesUnlikeRotor)
{
    // Sizes end at the last member and aren't rounded up to 16. For the rotor, a 16-byte row is
    // followed by seven 12-byte rows, each starting on a multiple of 16; the last starts at 112
    // and ends at 124. The propeller packs floats into the gaps: 16 + 12 + 4 + 12 + 4 = 48.
    const struct
    {
        const char* name;
        uint32_t fragment_size;
        uint32_t vertex_size;
    } cases[] = {{"propeller", 4, 48}, {"rotor", 8, 124}, {"mirror", 80, 0}, {"hud_display", 12, 0}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        const callbackclass* c = Find(test.name);
        ASSERT_NE(c, nullptr);
        D description;
        Describe(*c->make(nullptr), description);
        EXPECT_EQ(description.fragment_range_size, test.fragment_size);
        EXPECT_EQ(description.vertex_range_size, test.vertex_size);
    }
    // The instrument glass has no row in the large interface table below, so its inputs and its
    // single sampler are checked here. It declares no input at location 4.
    qzxglshader_lads_glass_instrument instrument(nullptr);
    D description;
    Describe(instrument, description);
    EXPECT_EQ(Inputs(description), (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
    EXPECT_EQ(Samplers(description), std::vector<uint32_t>{17});
}

TEST(qzxglshader_wind_arrow, NoSamplerLeavesHasSamplersClear)
{
    qzxglshader_wind_arrow shader;
    D description;
    Describe(shader, description);
    // The description is handed to the shader before HasSamplers is asked, so the answer is given
    // with an empty sampler list in place.
    shader.SetDescription(description);
    EXPECT_TRUE(description.samplers.IsEmpty());
    EXPECT_FALSE(shader.HasSamplers());
    EXPECT_EQ(description.fragment_range_size, 16u);
}

// The avatar's locations run 0, 2, 1, 4, 3. Sorting them by location, in the class or in the
// helper, would break this expectation.
TEST(qzxglshader_avatar, InputsKeepTheirDeclaredOrder)
{
    qzxglshader_avatar shader;
    D description;
    Describe(shader, description);
    EXPECT_EQ(Inputs(description), (std::vector<std::pair<int, int>>{{0, 3}, {2, 4}, {1, 3}, {4, 2}, {3, 4}}));
    EXPECT_EQ(Samplers(description), std::vector<uint32_t>{27});
    // Sampler 27 is read in the vertex stage alone here, whereas the pilot below declares it for
    // both stages.
    EXPECT_EQ(description.samplers[0].stages, D::kStageVertex);
    qzxglshader_pilot pilot(nullptr);
    qzxglshader_pilot_depth pilotDepth(nullptr);
    D pilotDescription;
    Describe(pilot, pilotDescription);
    EXPECT_EQ(Samplers(pilotDescription), (std::vector<uint32_t>{12, 13, 27, 43, 44}));
    // Index 2 is a position in the list, where sampler 27 follows 12 and 13.
    EXPECT_EQ(pilotDescription.samplers[2].stages, D::kStageBoth);
    EXPECT_TRUE(pilotDepth.IsDepthOnly());
    EXPECT_FALSE(pilot.IsDepthOnly());
}

// Follows qzxgltexture_set_Single without a global GUI object and then with one. The order of the
// steps matters, because the object is shared by the whole process.
TEST(qzxglshader_gui, SingleBindsOneTextureToTheGlobalObject)
{
    qztexture* const first = reinterpret_cast<qztexture*>(0x100);
    qztexture* const second = reinterpret_cast<qztexture*>(0x200);
    // Holds only if nothing that ran earlier in this process left a global object behind.
    EXPECT_EQ(qzxglshader_gui::GetGlobal(), nullptr);
    EXPECT_EQ(qzxgltexture_set_Single(first).GetCount(), 1u) << "no global object: only the set";
    qzxglshader_gui::CreateGlobal();
    qzxglshader_gui* gui = qzxglshader_gui::GetGlobal();
    ASSERT_NE(gui, nullptr);
    // Puts two textures in first, so that the later count of 1 proves Single replaces the set and
    // doesn't add to it.
    gui->ApplyTextures(nullptr, TwoTextures());
    qzxgltexture_set_Single(first);
    // A second call in a row must overwrite the first one's texture at index 0, and the returned
    // set must carry the same pointer.
    const qzxgltexture_set returned = qzxgltexture_set_Single(second);
    ASSERT_EQ(gui->GetTextureSet().GetCount(), 1u);
    EXPECT_EQ(gui->GetTextureSet().GetBinding(0).index, 0u);
    EXPECT_EQ(gui->GetTextureSet().GetBinding(0).texture, second);
    // The key has to be unset after the change, so that no key computed for earlier contents is
    // taken for this one.
    EXPECT_EQ(gui->GetTextureSet().GetCachedKey(), qzxgltexture_set::kKeyNotComputed);
    EXPECT_EQ(returned.GetBinding(0).texture, second);
    // Clears the shared state again, which also lets the null check at the top hold when the tests
    // are repeated in one process.
    qzxglshader_gui::DestroyGlobal();
    EXPECT_EQ(qzxglshader_gui::GetGlobal(), nullptr);
}

// Each class's interface written out again from its table: uniforms as name:type[count]stage, inputs, samplers.
TEST(qzxglshader_interface, SpecialAndMarkerClassesDescribeTheirRows)
{
    struct row
    {
        // A factory and not a finished shader, so that each shader is made when its row is reached
        // and destroyed before the next. std::function hides that some classes take a callback and
        // others take nothing.
        std::function<std::unique_ptr<qzxglshader>()> make;
        std::vector<std::string> uniforms;
        std::vector<std::pair<int, int>> inputs;
        std::vector<uint32_t> samplers;
    };

    // The argument is a null pointer that only carries a type: T is deduced from it and the
    // pointer is never dereferenced.
    const auto plain = [](auto* tag)
    {
        using T = std::remove_pointer_t<decltype(tag)>;
        return std::function<std::unique_ptr<qzxglshader>()>([] { return std::make_unique<T>(); });
    };
    // Captures just the pointer, which is fine for string literals. The result of Find is used
    // unchecked, so the name must be in one of the tables.
    const auto special = [](const char* name)
    { return std::function<std::unique_ptr<qzxglshader>()>([name] { return Find(name)->make(nullptr); }); };
    // Shared by the rows whose inputs are locations 0, 1 and 4; classes with other inputs spell
    // theirs out.
    const std::vector<std::pair<int, int>> pnt = {{0, 3}, {1, 3}, {4, 2}};
    // clang-format off
    const std::pair<const char*, row> rows[] = {
        {"lads_glass", {special("lads_glass"), {"center_and_scaling:5[1]1"}, pnt, {12, 13, 16, 17, 43, 44}}},
        {"lads_glass_exterior", {special("lads_glass_exterior"), {"center_and_scaling:5[1]1"}, pnt, {12, 17}}},
        {"lads_glass_exterior_bending", {special("lads_glass_exterior_bending"), {"center_and_scaling:5[1]1",
            "uni_bending_rotation:7[1]1", "uni_bending:5[1]1", "uni_bending_normal:5[1]1",
            "uni_bending_direction:5[1]1"},
            pnt, {12, 17}}},
        {"lads_darken", {special("lads_darken"), {"center_and_scaling:5[1]1", "use_dimout:2[1]1"}, pnt, {12, 43, 44}}},
        {"blade", {special("blade"), {"center_and_scaling:5[1]1", "uni_blade_center:4[1]1", "uni_blade_radius:2[1]1",
            "uni_blade_fade:2[1]1"}, pnt, {12, 13, 16, 17, 43, 44}}},
        {"propeller", {special("propeller"), {"center_and_scaling:5[1]1", "uni_propeller_Center:4[1]1",
            "uni_propeller_Radius:2[1]1", "uni_propeller_Axis:4[1]1", "uni_propeller_BladePitch:2[1]1",
            "uni_propeller_BladeFade:2[1]2"}, pnt, {12}}},
        {"rotor", {special("rotor"), {"center_and_scaling:5[1]1", "uni_rotor_WorldCenter:4[1]1",
            "uni_rotor_Center:4[1]1",
            "uni_rotor_Axis:4[1]1", "uni_rotor_Axis2:4[1]1", "uni_rotor_X:4[1]1", "uni_rotor_Y:4[1]1",
            "uni_rotor_RotorFlapping:4[1]1", "uni_rotor_BladePitch:2[1]2", "uni_rotor_BladeFade:2[1]2"}, pnt, {12}}},
        {"hud_display", {special("hud_display"), {"uni_head_position:4[1]2"}, {{0, 3}}, {19}}},
        {"mirror", {special("mirror"), {"uni_head_position:4[1]2", "uni_view_x:4[1]2", "uni_view_y:4[1]2",
            "uni_view_z:4[1]2", "uni_uvd:5[1]2"}, {{0, 3}}, {19}}},
        {"post_aa", {plain((qzxglshader_post_aa*)nullptr), {"inv_tex_size:3[1]2"}, {{0, 2}, {4, 2}}, {0}}},
        {"photosphere_vsm", {plain((qzxglshader_photosphere_vsm*)nullptr), {"photosphere_virtualsm_shadow_color:5[1]2",
            "photosphere_virtualsm_alpha_min:2[1]2"}, {{0, 3}, {1, 3}}, {43, 44}}},
        {"photosphere_rgb", {plain((qzxglshader_photosphere_rgb*)nullptr), {}, {{0, 3}, {4, 2}}, {12}}},
        {"photosphere_am", {plain((qzxglshader_photosphere_am*)nullptr), {"photosphere_am_alpha_min:2[1]2"},
            {{0, 3}, {4, 2}}, {12}}},
        {"billboard", {plain((qzxglshader_billboard*)nullptr), {"billboard_position:4[1]1", "billboard_size:3[1]1",
            "billboard_color:5[1]2"}, {{0, 3}, {4, 2}}, {12}}},
        {"lads_billboard", {plain((qzxglshader_lads_billboard*)nullptr), {"billboard_position:4[1]1",
            "billboard_size_and_angle:4[1]1", "billboard_mix_color:5[1]2", "billboard_color:5[1]2"},
            {{0, 3}, {4, 2}}, {12}}},
        {"gui", {plain((qzxglshader_gui*)nullptr), {}, {{0, 3}, {2, 4}, {4, 3}}, {12}}},
        {"gui_blend", {plain((qzxglshader_gui_blend*)nullptr), {}, {{0, 2}, {4, 2}}, {12}}},
        {"wind_thermal", {plain((qzxglshader_wind_thermal*)nullptr), {"wind_thermal_color:5[1]2"}, pnt, {12}}},
        {"guideline", {[] { return std::make_unique<qzxglshader_guideline>(nullptr); }, {"guideline_color:5[1]2"},
            pnt, {12}}},
        {"guideline_font", {plain((qzxglshader_guideline_font*)nullptr), {"guideline_color:5[1]1",
            "guideline_distance:2[1]1", "guideline_size_factor:2[1]1", "guideline_shadow:2[1]1",
            "guideline_transform:6[1]1"}, {{0, 2}, {4, 2}}, {0}}},
    };
    // clang-format on
    for (const auto& [name, expected] : rows)
    {
        SCOPED_TRACE(name);
        const std::unique_ptr<qzxglshader> shader = expected.make();
        EXPECT_EQ(Text(shader->GetName()), name);
        EXPECT_FALSE(shader->IsDepthOnly());
        D description;
        Describe(*shader, description);
        // An empty expected list is a real check as well: gui, for example, must declare no
        // uniforms.
        EXPECT_EQ(Uniforms(description), expected.uniforms);
        EXPECT_EQ(Inputs(description), expected.inputs);
        EXPECT_EQ(Samplers(description), expected.samplers);
    }
}

// These two classes are built without a callback, so they aren't in the depth table above and get
// rows of their own.
TEST(qzxglshader_depth_onlynotex, DepthOnlyClassesDescribeTheirRows)
{
    struct row
    {
        // The unique_ptr makes a row movable but not copyable. A plain array can be initialised
        // from braces in place, where a std::vector initialised that way would have to copy.
        std::unique_ptr<qzxglshader> shader;
        std::vector<std::pair<int, int>> inputs;
        std::vector<uint32_t> samplers;
    };

    row rows[] = {
        {std::make_unique<qzxglshader_depth_onlynotex>(), {{0, 3}}, {}},
        {std::make_unique<qzxglshader_depth_onlytex>(), {{0, 3}, {4, 2}}, {12}},
    };
    for (const row& expected : rows)
    {
        const std::string name = Text(expected.shader->GetName());
        SCOPED_TRACE(name);
        EXPECT_TRUE(expected.shader->IsDepthOnly());
        EXPECT_EQ(Text(expected.shader->GetFileName()), name);
        EXPECT_EQ(expected.shader->GetDefines().GetCount(), 0u);
        D description;
        // Plants a leftover row before describing. The empty uniform list expected below then
        // shows that DescribeInterface discards old contents, so a description can be reused.
        description.AddUniform("stale", D::kTypeVec4, 1, D::kStageVertex);
        Describe(*expected.shader, description);
        EXPECT_TRUE(Uniforms(description).empty());
        EXPECT_EQ(Inputs(description), expected.inputs);
        EXPECT_EQ(Samplers(description), expected.samplers);
    }
}
