/*
 * Checks how the Vulkan renderer turns a shader name into a program. GLSL sources are compiled by
 * glslangValidator into a temporary folder that serves as the renderer's shader folder;
 * gl_ProgramCreate then looks for files named after the shader, and the resulting reference leads
 * through its record to the backend program. The tests cover the choice of stages, sharing by
 * name, refusal of bad files, preloading, and a record that outlives its renderer. Apart from the
 * check of the SPIR-V bytes, they need lavapipe and are skipped without it.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_program.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_vulkan.h"
#include "xgl/shaders/gui/qzxglshader_font.h"
#include "xgl/shaders/gui/qzxglshader_paint.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The least that gl_ProgramCreate can be given as a shader: one name passed for both arguments of
// the base class, and no interface of its own.
class programtestshader : public qzxglshader
{
public:
    explicit programtestshader(const char* name)
        : qzxglshader(qzstring_u8::ConstructFromCString(name), qzstring_u8::ConstructFromCString(name))
    {
    }

    // Hands the description back untouched, so nothing is declared beyond what the caller put in.
    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override { return description; }
};

// None of the three sources takes a vertex input or a uniform, so they compile and load with no
// further set-up.
const char* const kProgramTestVertex = "#version 450\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
const char* const kProgramTestFragment =
    "#version 450\nlayout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";
const char* const kProgramTestCompute = "#version 450\nlayout(local_size_x = 1) in;\n"
                                        "layout(std430, set = 0, binding = 1) buffer Out { uint values[]; };\n"
                                        "void main() { values[gl_GlobalInvocationID.x] = 7u; }\n";

// Compiles GLSL to a SPIR-V file with glslangValidator; false when the tool is missing or fails.
bool ProgramTestCompile(const qztest_tempfolder& folder, const char* source, const std::string& stage,
                        const std::string& output)
{
    // The source file is named after its stage alone, so the next compile for the same stage in
    // this folder overwrites it. The outputs have names of their own and stay.
    const std::string input = folder.File("source." + stage);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler opens it.
    std::ofstream(input) << source;
    // -V asks for SPIR-V under Vulkan rules and -S names the stage outright. The quotes keep a
    // path with spaces in one piece.
    const std::string command = "glslangValidator -V -S " + stage + " -o '" + output + "' '" + input + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

void ProgramTestWrite(const std::string& path, const std::vector<uint8_t>& bytes)
{
    qztest_tempfolder::Write(path, bytes);
}

// A surfaceless lavapipe renderer whose shader folder is a temporary one.
struct programworld
{
    programworld()
        : folder("qzvk_programs")
    {
        // The state is set through a static call and not on a renderer, so what an earlier test
        // left there is cleared before Init.
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        const std::string shaders = folder.GetPath().string() + "/";
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // result is kept and each test asserts it before using the renderer.
        ok = renderer.Init(qzstring::ConstructFromChars(1024, shaders.c_str()), qzstring(), false, true);
    }

    // This body runs before the members are destroyed, so the state is already reset when the
    // renderer is torn down.
    ~programworld() { qzsyswin_handover::SetState(qzsyswin_handover::kNothing); }

    std::string Spv(const std::string& name, const char* suffix) const { return folder.File(name + suffix); }

    // Declared before the renderer on purpose: members are built in this order and destroyed in
    // reverse, so the folder exists before Init is given its path and is removed only after the
    // renderer has gone.
    qztest_tempfolder folder;
    qzrenderer_vulkan renderer;
    bool ok = false;
};

// Gives null for a reference without a record, for a record without a backend program and for a
// program of another type. The pointer is borrowed and is good only as long as the record keeps
// its program.
qzrenderer_vulkan_program* ProgramTestObject(const qzxglshader_programref& program)
{
    return program.GetRecord() != nullptr
               ? dynamic_cast<qzrenderer_vulkan_program*>(program.GetRecord()->backend_program.get())
               : nullptr;
}
} // namespace

TEST(qzrenderer_vulkan_program, SpirvNeedsWholeWordsAndTheMagicNumber)
{
    struct spirv_case
    {
        std::vector<uint8_t> bytes;
        bool valid;
    };

    // The magic number 0x07230203 stored low byte first reads 03 02 23 07. A lone magic word
    // passes, so the check does not ask for a complete header; five bytes fail because the size is
    // not a multiple of four.
    const spirv_case cases[] = {
        {{0x03, 0x02, 0x23, 0x07}, true},
        {{0x03, 0x02, 0x23, 0x07, 0, 0, 1, 0}, true},
        {{}, false},
        {{0x03, 0x02, 0x23, 0x07, 0}, false},
        {{0x07, 0x23, 0x02, 0x03}, false}, // the magic number of the other byte order
        {{0x03, 0x02, 0x23}, false},
    };
    for (const spirv_case& c : cases)
    {
        SCOPED_TRACE(c.bytes.size());
        qzlist<uint8_t> bytes;
        for (uint8_t b : c.bytes)
        {
            bytes.PushBack(b);
        }
        EXPECT_EQ(qzrenderer_vulkan_IsSpirv(bytes), c.valid);
    }
}

TEST(qzrenderer_vulkan_program, StagesFollowTheFilesBesideTheShaderName)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    programworld world;
    ASSERT_TRUE(world.ok);
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("pt_full", ".vert.spv")));
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestFragment, "frag", world.Spv("pt_full", ".frag.spv")));
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("pt_vertex", ".vert.spv")));
    // This shader gets a valid vertex file as well as a compute file, since only a name with both
    // can show which one is preferred.
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("pt_compute", ".vert.spv")));
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestCompute, "comp", world.Spv("pt_compute", ".comp.spv")));

    struct stage_case
    {
        const char* name;
        bool compute;
        bool fragment;
    };

    const stage_case cases[] = {
        {"pt_full", false, true},
        {"pt_vertex", false, false}, // no fragment file: a vertex stage only, and true
        {"pt_compute", true, false}, // the compute file wins over the vertex file
    };
    for (const stage_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        programtestshader shader(c.name);
        qzxglshader_programref program;
        ASSERT_TRUE(
            world.renderer.gl_ProgramCreate(qzstring_u8::ConstructFromCString(c.name), {}, program, shader, true));
        qzrenderer_vulkan_program* made = ProgramTestObject(program);
        ASSERT_NE(made, nullptr);
        // first_stage holds the vertex module or, for a compute program, the compute module, so it
        // is set in all three cases.
        EXPECT_NE(made->first_stage.module, nullptr);
        EXPECT_EQ(made->IsCompute(), c.compute);
        EXPECT_EQ(made->HasFragment(), c.fragment);
        EXPECT_STREQ(made->first_stage.pName, "main");
    }
}

TEST(qzrenderer_vulkan_program, ASecondRequestSharesTheFirstProgramWithoutReadingFiles)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    programworld world;
    ASSERT_TRUE(world.ok);
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("pt_shared", ".vert.spv")));
    programtestshader first("pt_shared");
    qzxglshader_programref firstProgram;
    ASSERT_TRUE(world.renderer.gl_ProgramCreate(qzstring_u8("pt_shared"), {}, firstProgram, first, true));
    // Without its file a new load would fail: the second request must not read it.
    std::filesystem::remove(world.Spv("pt_shared", ".vert.spv"));
    programtestshader second("pt_shared");
    qzxglshader_programref secondProgram;
    // The second request differs in its defines and still gets the same record: the name alone
    // decides the sharing here. A caller who needs another variant needs another name.
    qzlist<qzstring_u8> defines;
    defines.PushBack(qzstring_u8("OTHER 1"));
    ASSERT_TRUE(world.renderer.gl_ProgramCreate(qzstring_u8("pt_shared"), defines, secondProgram, second, true));
    EXPECT_EQ(secondProgram.GetRecord(), firstProgram.GetRecord());
    EXPECT_EQ(secondProgram.GetRecord()->id, firstProgram.GetRecord()->id);
}

TEST(qzrenderer_vulkan_program, EmptyCutOrForeignFilesFailTheLoadBeforeAnyModule)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    programworld world;
    ASSERT_TRUE(world.ok);
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("pt_good", ".vert.spv")));
    const std::vector<uint8_t> good = qztest_tempfolder::Read(world.Spv("pt_good", ".vert.spv"));
    // A valid file is a whole number of four-byte words, so dropping two bytes leaves a broken
    // last word while the magic number stays intact.
    std::vector<uint8_t> cut(good.begin(), good.end() - 2);
    std::vector<uint8_t> foreign = good;
    // Turns the first byte from 0x03 into 0xfc, so the size is still right and only the magic
    // number fails.
    foreign[0] ^= 0xff;

    struct bad_case
    {
        const char* name;
        const char* suffix;
        std::vector<uint8_t> bytes;
        bool logged; // "(invalid SPIR-V file '%s')"
    };

    // An empty file fails the load without the message, unlike the others. The last case also
    // separates a bad fragment file from an absent one: absent means a vertex-only program, bad
    // fails the whole load.
    const bad_case cases[] = {
        {"pt_empty", ".vert.spv", {}, false},
        {"pt_cut", ".vert.spv", cut, true},
        {"pt_foreign", ".vert.spv", foreign, true},
        {"pt_cutcompute", ".comp.spv", cut, true},
        {"pt_foreignfragment", ".frag.spv", foreign, true},
    };
    for (const bad_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // When the bad file is the compute or fragment one, a good vertex file is put beside it,
        // so the failure can only come from the file under test.
        if (std::string(c.suffix) != ".vert.spv")
        {
            ProgramTestWrite(world.Spv(c.name, ".vert.spv"), good);
        }
        const std::string path = world.Spv(c.name, c.suffix);
        ProgramTestWrite(path, c.bytes);
        qztest_logcapture log;
        programtestshader shader(c.name);
        qzxglshader_programref program;
        // Counted before the attempt so that the check below can show that a failed load leaves no
        // entry in the program list.
        const uint32_t listed = qzxglshader_GetProgramCount();
        EXPECT_FALSE(
            world.renderer.gl_ProgramCreate(qzstring_u8::ConstructFromCString(c.name), {}, program, shader, true));
        EXPECT_EQ(ProgramTestObject(program), nullptr);
        EXPECT_EQ(qzxglshader_GetProgramCount(), listed);
        EXPECT_EQ(log.Count("(invalid SPIR-V file '" + path + "')\n"), c.logged ? 1 : 0) << log.GetText();
    }
}

TEST(qzrenderer_vulkan_program, PreloadKeepsExactlyTheShadersWhoseVertexFileExists)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    programworld world;
    ASSERT_TRUE(world.ok);
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("font", ".vert.spv")));
    ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("paint", ".vert.spv")));
    qzrenderer* const previous = qzrenderer::GetCurrent();
    // The renderer under test is made current for the preloads and the earlier one is put back
    // before the world ends. The checks in between are EXPECTs, which do not return, so the
    // restoring step cannot be skipped.
    qzrenderer::SetCurrent(&world.renderer);
    EXPECT_TRUE(world.renderer.PreloadShader(std::make_unique<qzxglshader_font>()));
    // No vertex file was compiled for this shader, so the preload is refused and takes no slot:
    // paint, requested after it, ends up at index 1.
    EXPECT_FALSE(world.renderer.PreloadShader(std::make_unique<qzxglshader_simple_tex0>()));
    EXPECT_TRUE(world.renderer.PreloadShader(std::make_unique<qzxglshader_paint>()));
    qzrenderer::SetCurrent(previous);
    ASSERT_EQ(world.renderer.preloaded_shaders.GetCount(), 2u);
    EXPECT_EQ(world.renderer.preloaded_shaders[0]->GetName(), qzstring_u8("font"));
    EXPECT_EQ(world.renderer.preloaded_shaders[1]->GetName(), qzstring_u8("paint"));
    for (const auto& shader : world.renderer.preloaded_shaders)
    {
        EXPECT_NE(ProgramTestObject(shader->GetProgram()), nullptr);
    }
}

TEST(qzrenderer_vulkan_program, StartUpPreloadsOnlyTheNamedShadersWithAVertexFile)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    // Made outside the block so that the shader files outlast the renderer that loads them.
    qztest_tempfolder folder("qzvk_preload");
    ASSERT_TRUE(ProgramTestCompile(folder, kProgramTestVertex, "vert", folder.File("font.vert.spv")));
    ASSERT_TRUE(ProgramTestCompile(folder, kProgramTestVertex, "vert", folder.File("paint.vert.spv")));
    ASSERT_TRUE(ProgramTestCompile(folder, kProgramTestFragment, "frag", folder.File("paint.frag.spv")));
    qzrenderer* const previous = qzrenderer::GetCurrent();
    {
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        qzrenderer_vulkan renderer;
        renderer.SetSurfaceless(true);
        const std::string shaders = folder.GetPath().string() + "/";
        ASSERT_TRUE(renderer.Init(qzstring::ConstructFromChars(1024, shaders.c_str()), qzstring(), false, true));
        EXPECT_EQ(qzrenderer::GetCurrent(), previous); // the preload hands the current renderer back
        // Two entries, font before paint, because only these two have a vertex file in the folder;
        // other shaders that start-up tries are left out without failing Init.
        ASSERT_EQ(renderer.preloaded_shaders.GetCount(), 2u);
        EXPECT_EQ(renderer.preloaded_shaders[0]->GetName(), qzstring_u8("font"));
        EXPECT_EQ(renderer.preloaded_shaders[1]->GetName(), qzstring_u8("paint"));
        qzrenderer_vulkan_program* paint = ProgramTestObject(renderer.preloaded_shaders[1]->GetProgram());
        ASSERT_NE(paint, nullptr);
        // The fragment file beside paint is picked up by the preload at start-up just as by a
        // direct request.
        EXPECT_TRUE(paint->HasFragment());
    }
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}

TEST(qzrenderer_vulkan_program, ARecordHeldBeyondTheRendererLeavesItsModulesToTheTeardown)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    // Declared outside the block so that this reference keeps the record and its program alive
    // after the world is destroyed.
    qzxglshader_programref kept;
    {
        programworld world;
        ASSERT_TRUE(world.ok);
        ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestVertex, "vert", world.Spv("pt_kept", ".vert.spv")));
        ASSERT_TRUE(ProgramTestCompile(world.folder, kProgramTestFragment, "frag", world.Spv("pt_kept", ".frag.spv")));
        programtestshader shader("pt_kept");
        ASSERT_TRUE(world.renderer.gl_ProgramCreate(qzstring_u8("pt_kept"), {}, kept, shader, true));
        ASSERT_NE(ProgramTestObject(kept), nullptr);
        EXPECT_TRUE(ProgramTestObject(kept)->HasFragment());
    }
    // The renderer and its device are gone; the program it made gave its modules back before the device went.
    qzrenderer_vulkan_program* const left = ProgramTestObject(kept);
    // The program object itself must survive, since the reference still owns the record. Teardown
    // only detaches it: the link to the renderer and both modules are null, so no handle of the
    // destroyed device remains in it.
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->renderer, nullptr);
    EXPECT_EQ(left->first_stage.module, nullptr);
    EXPECT_EQ(left->second_stage.module, nullptr);
    kept.Release(); // ends the program without touching a device (the sanitizers and the layer would tell)
}
