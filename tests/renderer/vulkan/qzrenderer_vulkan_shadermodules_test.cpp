/*
 * Disassembles the built SPIR-V modules and compares their resources with what the shader classes
 * describe, then starts a renderer on lavapipe to make the preloaded programs from the same
 * folder. BuiltClasses turns the shader catalogue into a list of unique names, and each name leads
 * to a .vert.spv and a .frag.spv file. Reflect parses the text of spirv-dis into moduleresource
 * records, which the tests sort by storage class and check for set, binding, location and member
 * offsets. The common blocks are process-wide state, so vulkanblocks must be alive before their
 * layouts are read. Tests skip when the external tools or lavapipe are absent.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_bindings.h"
#include "renderer/vulkan/qzrenderer_vulkan_program.h"
#include "support/qztest_vulkan.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_catalogue.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The modules the build made (tools/spvbuild) against the classes' descriptions, the binding scheme and the common
// blocks, read back from the SPIR-V itself through spirv-dis; and every preloaded program made on lavapipe.
namespace
{
const std::string kModuleFolder = QZ_SHADER_VULKAN_DIR;

struct moduleresource
{
    std::string storage; // Uniform, UniformConstant, PushConstant, Input, Output, StorageBuffer
    std::string name;    // the variable's, or its block's when the variable has none
    // For set, binding and location, -1 means the module carries no such decoration. Built-ins
    // such as gl_Position have no location, and the tests pass over them by asking for a location
    // of at least 0.
    int set = -1;
    int binding = -1;
    int location = -1;
    bool interface = false; // listed by the entry point: the stage reads or writes it
    std::map<std::string, int> member_offsets;
};

// Runs a shell command and returns its output with the error stream merged in, so a tool's
// complaint can be shown in a failed expectation. The status is the raw value from pclose, which
// is 0 when the command exited with 0, or -1 when no pipe could be opened.
std::string ModuleRun(const std::string& command, int& status)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    if (pipe == nullptr)
    {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        out.append(buffer, got);
    }
    status = pclose(pipe);
    return out;
}

// A shell that can't find the command exits with a nonzero status, so an absent tool gives false
// here.
bool HasSpirvTools()
{
    int status = 0;
    ModuleRun("spirv-dis --version", status);
    return status == 0;
}

// Strips the quotes the disassembler puts around names: "cu" in quotes becomes cu, and a bare pair
// of quotes becomes an empty string, which Reflect treats as no name. A word without a leading
// quote is returned as it is.
std::string Unquoted(const std::string& word)
{
    return word.size() >= 2 && word.front() == '"' ? word.substr(1, word.size() - 2) : word;
}

// The module's variables with their names, sets, bindings, locations and block member offsets.
std::vector<moduleresource> Reflect(const std::string& path)
{
    int status = 0;
    // Raw ids keep the numeric ids of the module as the map keys, instead of friendly names made
    // from OpName.
    const std::string text = ModuleRun("spirv-dis --raw-id '" + path + "'", status);
    std::map<std::string, std::string> names;
    std::map<std::pair<std::string, int>, std::string> memberNames;
    std::map<std::string, std::map<std::string, int>> decorations;
    std::map<std::pair<std::string, int>, int> offsets;
    std::map<std::string, std::string> pointee;
    std::vector<std::pair<std::string, std::string>> variables; // id, storage class
    std::set<std::string> interface;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // Splitting on white space puts the opcode first for instructions without a result, and
        // third, after the id and the equals sign, for those with one. The branches below index
        // the words accordingly.
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;)
        {
            w.push_back(word);
        }
        if (w.size() >= 4 && w[0] == "OpEntryPoint")
        {
            // The words before these are the opcode, the execution model, the function id and the
            // entry name; what remains are the ids of the interface variables.
            interface.insert(w.begin() + 4, w.end());
        }
        else if (w.size() >= 3 && w[0] == "OpName")
        {
            names[w[1]] = Unquoted(w[2]);
        }
        else if (w.size() >= 4 && w[0] == "OpMemberName")
        {
            memberNames[{w[1], std::atoi(w[2].c_str())}] = Unquoted(w[3]);
        }
        else if (w.size() >= 4 && w[0] == "OpDecorate")
        {
            // Decorations without an operand have three words and don't get here. Operands that
            // aren't numbers, such as a built-in's name, are stored as 0 under their own key,
            // which is not looked up later.
            decorations[w[1]][w[2]] = std::atoi(w[3].c_str());
        }
        else if (w.size() >= 5 && w[0] == "OpMemberDecorate" && w[3] == "Offset")
        {
            offsets[{w[1], std::atoi(w[2].c_str())}] = std::atoi(w[4].c_str());
        }
        else if (w.size() >= 5 && w[1] == "=" && w[2] == "OpTypePointer")
        {
            // For "%7 = OpTypePointer Output %6" this stores %6 under %7.
            pointee[w[0]] = w[4];
        }
        else if (w.size() >= 5 && w[1] == "=" && w[2] == "OpVariable")
        {
            variables.emplace_back(w[0], w[4]);
            // Resolves the variable straight to the type behind its pointer. This works in one
            // pass because SPIR-V requires a type to be declared before its use. Variables inside
            // functions are collected too, with a storage class the tests don't look for.
            pointee[w[0]] = pointee[w[3]];
        }
    }
    std::vector<moduleresource> resources;
    for (const auto& [id, storage] : variables)
    {
        moduleresource resource;
        resource.storage = storage;
        resource.interface = interface.count(id) != 0;
        const std::string type = pointee[id];
        // A block declared without an instance name leaves its variable unnamed, so the name of
        // the block type is used instead.
        resource.name = names[id].empty() ? names[type] : names[id];
        const auto found = decorations.find(id);
        if (found != decorations.end())
        {
            const auto value = [&](const char* key)
            { return found->second.count(key) != 0 ? found->second.at(key) : -1; };
            resource.set = value("DescriptorSet");
            resource.binding = value("Binding");
            resource.location = value("Location");
        }
        // Offsets belong to the type, not to the variable, so the members are picked by the type's
        // id. For a variable that isn't a block the map stays empty.
        for (const auto& [member, offset] : offsets)
        {
            if (member.first == type)
            {
                resource.member_offsets[memberNames[member]] = offset;
            }
        }
        resources.push_back(resource);
    }
    return resources;
}

std::string Text(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

std::string Text(const qzstring_view& text)
{
    return std::string(text.GetText(), text.GetLength());
}

// The member offsets a block was laid out with.
std::map<std::string, int> Offsets(const qzxglshader_description& layout)
{
    std::map<std::string, int> offsets;
    for (const qzxglshader_uniform& uniform : layout.uniforms)
    {
        offsets[Text(uniform.name)] = uniform.offset;
    }
    return offsets;
}

// Searches the common table by name and returns null when nothing matches. The tests dereference
// the result at once, so the table has to be set up first and hold the name asked for.
const qzxglshader_commonblock* CommonBlock(const char* name)
{
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        if (Text(qzxglshader_GetCommonBlock(b)->name) == name)
        {
            return qzxglshader_GetCommonBlock(b);
        }
    }
    return nullptr;
}

// The classes with a source and a module, once per shader name.
struct builtclass
{
    const qzxglshader_catalogue::entry* row;
    std::string name;
};

// Keeps the first row for each shader name, in catalogue order, and leaves out rows without a
// source file. The order matters to the preload test, which compares lists element by element. The
// stored row pointers point into the catalogue's own entries.
std::vector<builtclass> BuiltClasses()
{
    std::vector<builtclass> built;
    std::set<std::string> seen;
    for (const qzxglshader_catalogue::entry& row : qzxglshader_catalogue::GetEntries())
    {
        if (row.file == nullptr)
        {
            continue;
        }
        // The name is copied into a string, so it doesn't depend on the shader made just to ask
        // for it.
        const std::string name = Text(row.make()->GetName());
        if (seen.insert(name).second)
        {
            built.push_back({&row, name});
        }
    }
    return built;
}

// The common blocks as the Vulkan start lays them out, for the length of a test.
class vulkanblocks
{
public:
    vulkanblocks()
    {
        // Releasing comes first so that blocks laid out by an earlier user of the table can't stay
        // in place with other offsets than std140 gives.
        qzxglshader_ReleaseCommonUniformTable();
        qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    }

    ~vulkanblocks() { qzxglshader_ReleaseCommonUniformTable(); }

    vulkanblocks(const vulkanblocks&) = delete;
    vulkanblocks& operator=(const vulkanblocks&) = delete;
};
} // namespace

TEST(qzrenderer_vulkan_shadermodules, EveryModulePassesTheValidator)
{
    if (!HasSpirvTools())
    {
        GTEST_SKIP() << "no spirv-tools";
    }
    // The compute module has no vertex and fragment pair and is not taken from the catalogue, so
    // it is listed by hand.
    std::vector<std::string> modules = {"test_compute_fill.comp.spv"};
    for (const builtclass& built : BuiltClasses())
    {
        modules.push_back(built.name + ".vert.spv");
        modules.push_back(built.name + ".frag.spv");
    }
    for (const std::string& module : modules)
    {
        SCOPED_TRACE(module);
        // Checked before the validator runs, so that a module that was not built is reported as
        // such and not as invalid code.
        ASSERT_TRUE(std::filesystem::is_regular_file(kModuleFolder + "/" + module));
        int status = 0;
        // The target environment makes the validator apply the rules of Vulkan 1.0 on top of those
        // of SPIR-V itself.
        const std::string log =
            ModuleRun("spirv-val --target-env vulkan1.0 '" + kModuleFolder + "/" + module + "'", status);
        EXPECT_EQ(status, 0) << log;
    }
}

TEST(qzrenderer_vulkan_shadermodules, ModulesHoldTheDescribedOffsetsSetsAndBindings)
{
    if (!HasSpirvTools())
    {
        GTEST_SKIP() << "no spirv-tools";
    }
    // Has to stand before the two CommonBlock lookups, which read the std140 layouts it sets up.
    const vulkanblocks blocks;
    const std::map<std::string, int> commonOffsets = Offsets(CommonBlock("cu")->layout);
    const std::map<std::string, int> pushOffsets = Offsets(CommonBlock("qz")->layout);
    using B = qzrenderer_vulkan_bindings;
    for (const builtclass& built : BuiltClasses())
    {
        SCOPED_TRACE(built.name);
        const std::unique_ptr<qzxglshader> shader = built.row->make();
        qzxglshader_description description;
        shader->DescribeInterface(description);
        // The uniform offsets read further down through Offsets come from this step, so it must
        // follow DescribeInterface.
        description.ComputeLayout();
        std::map<std::string, int> outputs;
        // The vertex stage goes first because it fills outputs, which the fragment stage is then
        // checked against.
        for (const char* stage : {"vert", "frag"})
        {
            SCOPED_TRACE(stage);
            const bool vertex = std::string(stage) == "vert";
            for (const moduleresource& resource : Reflect(kModuleFolder + "/" + built.name + "." + stage + ".spv"))
            {
                SCOPED_TRACE(resource.name);
                if (resource.storage == "PushConstant")
                {
                    EXPECT_TRUE(vertex) << "push constants reach the vertex and compute stages only";
                    EXPECT_EQ(resource.name, "qz");
                    // Whole maps are compared, so a member that is present on one side alone fails
                    // as well as a differing offset.
                    EXPECT_EQ(resource.member_offsets, pushOffsets);
                }
                else if (resource.storage == "Uniform" && resource.name == "cu")
                {
                    EXPECT_EQ(resource.set, int(B::kCommonSet));
                    EXPECT_EQ(resource.binding, int(B::kCommonBlockBinding));
                    EXPECT_EQ(resource.member_offsets, commonOffsets);
                }
                else if (resource.storage == "Uniform")
                {
                    EXPECT_EQ(resource.name, "qz_custom");
                    // The set number depends on the shader: it moves with whether the description
                    // also has samplers.
                    EXPECT_EQ(resource.set, B::CustomSet(description));
                    EXPECT_EQ(resource.binding, int(B::kCustomBlockBinding));
                    const std::map<std::string, int> described = Offsets(description);
                    // Runs over the module's members only: each must be described at the same
                    // offset, while a described uniform that the module's block doesn't list is
                    // not reported.
                    for (const auto& [member, offset] : resource.member_offsets)
                    {
                        ASSERT_EQ(described.count(member), 1u) << member << " is not described";
                        EXPECT_EQ(offset, described.at(member)) << member;
                    }
                }
                else if (resource.storage == "UniformConstant")
                {
                    // A sampler's binding is its index in the description's list, so the third
                    // sampler has to be at binding 2. The value stays -1 if no name matches.
                    int place = -1;
                    for (uint64_t i = 0; i < description.samplers.GetCount(); ++i)
                    {
                        place = Text(description.samplers[i].sampler_name) == resource.name ? int(i) : place;
                    }
                    ASSERT_GE(place, 0) << "not a described sampler";
                    EXPECT_EQ(resource.set, B::TextureSet(description));
                    EXPECT_EQ(resource.binding, place);
                }
                else if (!resource.interface && (resource.storage == "Input" || resource.storage == "Output"))
                {
                    // This branch must precede the location checks below, because such a variable
                    // may have no counterpart in the description or in the other stage.
                    continue; // declared for a branch of the preprocessor that this shader leaves out
                }
                else if (resource.storage == "Input" && vertex && resource.location >= 0)
                {
                    // A read vertex input sits at its place in the description's list.
                    ASSERT_EQ(resource.name.rfind("qz_VertexAttrib_", 0), 0u);
                    // The prefix is 16 characters long, so qz_VertexAttrib_04 gives 4. If that
                    // input is at location 0, the description's first vertex input must be the one
                    // for attribute 4.
                    const int kind = std::atoi(resource.name.c_str() + 16);
                    // Stops the test before the index below could run past the end of the list.
                    ASSERT_LT(resource.location, int(description.vertex_inputs.GetCount())) << "not described";
                    EXPECT_EQ(description.vertex_inputs[uint64_t(resource.location)].location, kind);
                }
                else if (resource.storage == "Output" && vertex && resource.location >= 0)
                {
                    // Remembered for the fragment pass. An output that the fragment stage doesn't
                    // read is accepted.
                    outputs[resource.name] = resource.location;
                }
                else if (resource.storage == "Input" && !vertex && resource.location >= 0)
                {
                    // What the fragment stage reads, the vertex stage writes at the same location.
                    ASSERT_EQ(outputs.count(resource.name), 1u) << "not written by the vertex stage";
                    EXPECT_EQ(outputs.at(resource.name), resource.location);
                }
            }
        }
    }
}

TEST(qzrenderer_vulkan_shadermodules, TheComputeTestShaderWritesTheFirstStorageBinding)
{
    if (!HasSpirvTools())
    {
        GTEST_SKIP() << "no spirv-tools";
    }
    // Without this flag the test would pass with no comparison made if the block were absent or
    // had another name.
    bool found = false;
    for (const moduleresource& resource : Reflect(kModuleFolder + "/test_compute_fill.comp.spv"))
    {
        if (resource.name == "qz_fill")
        {
            found = true;
            EXPECT_EQ(resource.set, int(qzrenderer_vulkan_bindings::kCommonSet));
            EXPECT_EQ(resource.binding, int(qzrenderer_vulkan_bindings::kFirstStorageBinding));
        }
    }
    EXPECT_TRUE(found);
}

TEST(qzrenderer_vulkan_shadermodules, EveryPreloadedProgramIsMadeFromTheBuiltModules)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    std::vector<std::string> expected;
    for (const builtclass& built : BuiltClasses())
    {
        if (built.row->preloaded)
        {
            expected.push_back(built.name);
        }
    }
    // The handover state outlives a renderer, so it is set to the same value before the start and
    // again after the renderer in the inner block has been destroyed.
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    {
        qzrenderer_vulkan renderer;
        // Must be set before Init, as the test has no window to present to.
        renderer.SetSurfaceless(true);
        ASSERT_TRUE(
            renderer.Init(qzstring::ConstructFromChars(4096, (kModuleFolder + "/").c_str()), qzstring(), false, true));
        std::vector<std::string> preloaded;
        for (const auto& shader : renderer.preloaded_shaders)
        {
            preloaded.push_back(Text(shader->GetName()));
            const auto* record = shader->GetProgram().GetRecord();
            ASSERT_NE(record, nullptr);
            // The record holds the program through a base type. The cast gives null both for an
            // empty pointer and for a program of another kind, and either one fails the test.
            const auto* program = dynamic_cast<const qzrenderer_vulkan_program*>(record->backend_program.get());
            ASSERT_NE(program, nullptr) << preloaded.back();
            EXPECT_NE(program->first_stage.module, nullptr) << preloaded.back();
            EXPECT_TRUE(program->HasFragment()) << preloaded.back();
        }
        // Compares order as well as content: the renderer has to preload in the catalogue's order,
        // with no shader left out or made twice.
        EXPECT_EQ(preloaded, expected);
        // The validation layer's listener fails the test on any message about the modules.
    }
    qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
}
