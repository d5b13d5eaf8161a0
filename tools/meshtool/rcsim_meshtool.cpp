/*
 * Command line front end that makes a mesh file from a recipe or from a single OBJ file. main sets
 * up the log and the modules and picks the command; Run parses the options, prepares a recipe,
 * builds the scene and has it written. The exit status is 0 on success, 1 when Run fails and 2
 * when no known command is given.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "meshtool/qzmeshtool_recipe.h"
#include "meshtool/qzmeshtool_writescene.h"
#include "xgl/geometry/qzxglscene.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr const char* kUsage = "usage: rcsim_meshtool build [--binary] recipe.qzr output.qzb\n"
                               "       rcsim_meshtool obj [--binary] [--flat] input.obj output.qzb\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "rcsim_meshtool: %s\n", message.c_str());
    return 1;
}

int Run(const std::string& command, const std::vector<std::string>& arguments)
{
    bool binary = false;
    bool flat = false;
    std::vector<std::string> files;
    for (const std::string& argument : arguments)
    {
        if (argument == "--binary")
        {
            binary = true;
        }
        else if (argument == "--flat" && command == "obj")
        {
            flat = true;
        }
        else if (argument.starts_with("--"))
        {
            // With the build command --flat ends up here too, since there the normals field of
            // each primitive decides.
            return Fail("unknown option '" + argument + "'\n" + kUsage);
        }
        else
        {
            files.push_back(argument);
        }
    }
    if (files.size() != 2)
    {
        return Fail(command + " takes one input and one output\n" + kUsage);
    }
    qzmeshtool_recipe recipe;
    std::string error;
    if (command == "build")
    {
        if (!recipe.Load(files[0], error))
        {
            return Fail(error);
        }
    }
    else
    {
        // An OBJ file takes the same path as a recipe with one primitive, whose other fields keep
        // their defaults. The recipe's folder stays empty, so the input path is used as it was
        // given.
        qzmeshtool_primitive& primitive = *recipe.geometries.EmplaceBack();
        primitive.kind = "obj";
        primitive.name = "default";
        primitive.file.AssignChars(files[0].size(), files[0].c_str());
        if (flat)
        {
            primitive.normals = "flat";
        }
    }
    // Everything is built before anything is written: a failure leaves no file behind.
    qzxglscene scene;
    if (!recipe.Build(scene, error) || !qzmeshtool_WriteScene(scene, files[1], binary, error))
    {
        return Fail(error);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The program log goes nowhere: the tool reports its own errors, naming the file, on standard error.
    qzsysdebug_SetLogFileName(qzstring::ConstructFromChars(9, "/dev/null"));
    qzsyslog_Init(false, false);
    qzmodule::InitAll();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int status = 2;
    if (!arguments.empty() && (arguments[0] == "build" || arguments[0] == "obj"))
    {
        // The recipe and the scene are locals of Run, so they are destroyed before ShutdownAll is
        // called.
        status = Run(arguments[0], {arguments.begin() + 1, arguments.end()});
    }
    else
    {
        std::fputs(kUsage, stderr);
    }
    qzmodule::ShutdownAll();
    return status;
}
