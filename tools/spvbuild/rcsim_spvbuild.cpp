// Builds the Vulkan back end's SPIR-V modules: every catalogued shader class's source, completed for Vulkan, and
// any extra source named on the command line, compiled with glslangValidator into NAME.vert.spv, NAME.frag.spv or
// NAME.comp.spv of the output folder. The completed GLSL stays beside them in "glsl/" for reading.
//
//   rcsim_spvbuild --source DIR --out DIR [--glslang PROGRAM] [--extra FILE NAME]...
//
// Exits with 1 when any listed source fails to complete or compile; the modules already written stay.
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_shadersource.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_catalogue.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_folder.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The source and output folders have no default and must be given. The compiler's default is a
// bare program name, which the shell looks up on its search path.
struct spvbuildoptions
{
    std::string source;
    std::string out;
    std::string glslang = "glslangValidator";
    std::vector<std::pair<std::string, std::string>> extras; // file, module name
};

// The result serves both as the file suffix and as the compiler's -S argument, so it must stay a
// stage name that glslangValidator knows. A stage that is neither vertex nor pixel counts as
// compute.
std::string SpvStageName(int32_t stage)
{
    return stage == qzxglshader_sourcesection::kStageVertex
               ? "vert"
               : (stage == qzxglshader_sourcesection::kStagePixel ? "frag" : "comp");
}

// Makes one shell word of the text. Nothing is special inside single quotes except the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string SpvQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
    {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the command and returns its exit status, its output (both streams) in log.
int SpvRun(const std::string& command, std::string& log)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
    {
        log = "cannot run " + command;
        return -1;
    }
    char buffer[4096];
    size_t got = 0;
    // The output is read to its end before pclose waits for the command; a command with much to
    // say would otherwise block on a full pipe. The text is appended, so the caller passes an
    // empty log.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        log.append(buffer, got);
    }
    // This is the wait status, in which an exit code of 1 is commonly seen as 256, so callers
    // should only compare it with 0.
    return pclose(pipe);
}

// Writes every completed section and compiles it; the module is written under a temporary name and renamed, so
// an interrupted build leaves no cut module behind.
bool SpvCompileSections(const spvbuildoptions& options, const std::string& name,
                        const qzlist<qzrenderer_vulkan_shadersource::section>& sections)
{
    // A failed section is remembered and the loop goes on, so one run reports each stage that does
    // not compile. An empty list counts as success.
    bool ok = true;
    for (const qzrenderer_vulkan_shadersource::section& section : sections)
    {
        const std::string stage = SpvStageName(section.stage);
        // The name has no .glsl ending, as in glsl/NAME.vert, and the stage is also passed to the
        // compiler explicitly. The stream's block closes the file before the compiler reads it.
        const std::string glsl = options.out + "/glsl/" + name + "." + stage;
        {
            std::ofstream file(glsl, std::ios::binary | std::ios::trunc);
            file.write(section.text.GetData(), std::streamsize(section.text.GetLength()));
            if (!file)
            {
                std::fprintf(stderr, "rcsim_spvbuild: cannot write %s\n", glsl.c_str());
                ok = false;
                continue;
            }
        }
        const std::string module = options.out + "/" + name + "." + stage + ".spv";
        const std::string temporary = module + ".tmp";
        std::string log;
        const int status = SpvRun(SpvQuoted(options.glslang) + " -V --target-env vulkan1.0 -S " + stage + " -o " +
                                      SpvQuoted(temporary) + " " + SpvQuoted(glsl),
                                  log);
        std::error_code error;
        if (status != 0)
        {
            std::fprintf(stderr, "rcsim_spvbuild: %s (%s) does not compile:\n%s\n", name.c_str(), stage.c_str(),
                         log.c_str());
            // The compiler may have left no file at all, so the outcome of the removal is ignored.
            // A module from an earlier run stays in place.
            std::filesystem::remove(temporary, error);
            ok = false;
            continue;
        }
        std::filesystem::rename(temporary, module, error);
        if (error)
        {
            std::fprintf(stderr, "rcsim_spvbuild: cannot write %s: %s\n", module.c_str(), error.message().c_str());
            ok = false;
        }
    }
    return ok;
}

// Loads the source, completes it into one section per stage and compiles those. Each step that
// fails prints its own message, so the caller needs only the result.
bool SpvBuild(const spvbuildoptions& options, const std::string& name, const std::string& path,
              const qzxglshader_description& description, const qzlist<qzstring_u8>& defines, bool drawParameters)
{
    qzstring_u8 text;
    if (!qzxglshader_LoadSource(qzstring_u8::ConstructFromChars(path.size(), path.data()), false, text))
    {
        std::fprintf(stderr, "rcsim_spvbuild: %s: cannot read %s\n", name.c_str(), path.c_str());
        return false;
    }
    qzlist<qzrenderer_vulkan_shadersource::section> sections;
    qzstring_u8 failure;
    if (!qzrenderer_vulkan_shadersource::Complete(std::string_view(text.GetData(), text.GetLength()), description,
                                                  defines, drawParameters, sections, failure))
    {
        std::fprintf(stderr, "rcsim_spvbuild: %s (%s): %.*s\n", name.c_str(), path.c_str(), int(failure.GetLength()),
                     failure.GetData());
        return false;
    }
    return SpvCompileSections(options, name, sections);
}

// An option without enough values after it fails the bounds check and falls through to the last
// branch, so "--out" as the final argument is rejected like an unknown word. A repeated folder or
// compiler option overrides the earlier one, while --extra accumulates.
bool SpvParse(int argc, char** argv, spvbuildoptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--source" && i + 1 < argc)
        {
            options.source = argv[++i];
        }
        else if (arg == "--out" && i + 1 < argc)
        {
            options.out = argv[++i];
        }
        else if (arg == "--glslang" && i + 1 < argc)
        {
            options.glslang = argv[++i];
        }
        else if (arg == "--extra" && i + 2 < argc)
        {
            options.extras.emplace_back(argv[i + 1], argv[i + 2]);
            // Skips the file and the name; the loop's own increment then moves past them to the
            // next option.
            i += 2;
        }
        else
        {
            return false;
        }
    }
    return !options.source.empty() && !options.out.empty();
}
} // namespace

// Exits with 2 for a wrong command line, 1 when the folder cannot be made or a shader fails, and 0
// otherwise.
int main(int argc, char** argv)
{
    spvbuildoptions options;
    if (!SpvParse(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: rcsim_spvbuild --source DIR --out DIR [--glslang PROGRAM] [--extra FILE NAME]...\n");
        return 2;
    }
    std::error_code error;
    // Makes the output folder as well, as the parent of glsl; folders that already exist are no
    // error.
    std::filesystem::create_directories(options.out + "/glsl", error);
    if (error)
    {
        std::fprintf(stderr, "rcsim_spvbuild: cannot make %s: %s\n", options.out.c_str(), error.message().c_str());
        return 1;
    }
    // Includes are looked for in the shader folder; the blocks are laid out as the Vulkan start lays them out.
    qzxglshader_folder::Set(qzstring_u8::ConstructFromChars(options.source.size() + 1, (options.source + "/").c_str()));
    qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    bool ok = true;
    uint32_t built = 0;
    std::set<std::string> names;
    for (const qzxglshader_catalogue::entry& row : qzxglshader_catalogue::GetEntries())
    {
        if (row.file == nullptr)
        {
            continue;
        }
        const std::unique_ptr<qzxglshader> shader = row.make();
        const std::string name(shader->GetName().GetData(), shader->GetName().GetLength());
        // Output files are named after the shader, so a second row with the same name would
        // overwrite the first one's modules. The first row in the catalogue wins.
        if (!names.insert(name).second)
        {
            continue;
        }
        qzxglshader_description description;
        shader->DescribeInterface(description);
        qzlist<qzstring_u8> defines;
        for (const qzstring_view& define : shader->GetDefines())
        {
            defines.PushBack(qzstring_u8::ConstructFromChars(define.GetLength(), define.GetText()));
        }
        const bool one = SpvBuild(options, name, options.source + "/" + row.file + ".tsh", description, defines,
                                  row.draw_parameters);
        // The build runs before its result is combined, so an earlier failure does not keep later
        // shaders from being built.
        ok = ok && one;
        built += one ? 1 : 0;
    }
    for (const auto& [file, name] : options.extras)
    {
        // An extra has no shader class to describe it, so it gets an empty interface and no
        // defines. Its path is used as given, not looked up under the source folder, and its name
        // should differ from the catalogue's, since the modules share one folder.
        const qzxglshader_description description;
        const bool one = SpvBuild(options, name, file, description, qzlist<qzstring_u8>(), false);
        ok = ok && one;
        built += one ? 1 : 0;
    }
    qzxglshader_ReleaseCommonUniformTable();
    // Counts shaders, not modules: one with a vertex and a pixel stage adds 1 but writes two
    // files.
    std::printf("rcsim_spvbuild: %u shaders built into %s\n", built, options.out.c_str());
    return ok ? 0 : 1;
}
