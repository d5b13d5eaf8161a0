/*
 * Turns a command line into one texture conversion or one recipe run, and its outcome into an exit
 * status. The first argument picks the command and the rest go to that command's function, which
 * sorts them into options and file names before any file work starts. Failures come back as text
 * and leave through one function that prints them and yields 1. Status 0 means success, and 2
 * means that the command was absent or unknown. The modules are started before either command and
 * shut down after it, whatever its status.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzmodule.h"
#include "textool/qztextool_converter.h"
#include "textool/qztextool_recipe.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr const char* kUsage =
    "usage: rcsim_textool convert [--type rgba|dxt1|dxt1a|dxt5] [--fit principal_axis|bounding_box] [--no-mips]\n"
    "                             input.bmp output.ttx\n"
    "       rcsim_textool generate [--data folder] recipe folder\n"
    "--data names the folder that text shapes' fonts are found below (the project's data folder).\n";

// Returns 1 so that a caller can report and leave in one statement, the value becoming the exit
// status.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "rcsim_textool: %s\n", message.c_str());
    return 1;
}

int Convert(const std::vector<std::string>& arguments)
{
    qztextool_converter converter;
    std::vector<std::string> files;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--type" && hasValue)
        {
            // The increment consumes the value, so it isn't taken for a file: with "--type dxt5 a
            // b", i goes from 0 to 1 and the loop resumes at 2. The message below then reads the
            // same value without a further step.
            if (!converter.SetType(arguments[++i]))
            {
                return Fail("unknown type '" + arguments[i] + "'");
            }
        }
        else if (argument == "--fit" && hasValue)
        {
            if (!converter.SetFit(arguments[++i]))
            {
                return Fail("unknown fit '" + arguments[i] + "'");
            }
        }
        else if (argument == "--no-mips")
        {
            converter.SetMipmaps(false);
        }
        else if (argument.starts_with("--"))
        {
            // Also reached by "--type" or "--fit" as the last argument, since neither has a value
            // to take.
            return Fail("unknown option '" + argument + "'\n" + kUsage);
        }
        else
        {
            files.push_back(argument);
        }
    }
    if (files.size() != 2)
    {
        return Fail(std::string("convert takes one input and one output\n") + kUsage);
    }
    std::string error;
    return converter.Convert(files[0], files[1], error) ? 0 : Fail(error);
}

int Generate(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    std::string dataFolder;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--data" && i + 1 < arguments.size())
        {
            dataFolder = arguments[++i];
        }
        else if (arguments[i].starts_with("--"))
        {
            return Fail("unknown option '" + arguments[i] + "'\n" + kUsage);
        }
        else
        {
            files.push_back(arguments[i]);
        }
    }
    if (files.size() != 2)
    {
        return Fail(std::string("generate takes a recipe and a folder\n") + kUsage);
    }
    qztextool_recipe recipe;
    recipe.SetDataFolder(dataFolder);
    std::string error;
    // A failed load skips the generation, so error still holds the load's reason.
    if (!recipe.Load(files[0], error) || !recipe.Generate(files[1], error))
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
    // Drops the program's name, which leaves the command at index 0.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int status = 2;
    if (!arguments.empty() && arguments[0] == "convert")
    {
        status = Convert({arguments.begin() + 1, arguments.end()});
    }
    else if (!arguments.empty() && arguments[0] == "generate")
    {
        status = Generate({arguments.begin() + 1, arguments.end()});
    }
    else
    {
        std::fputs(kUsage, stderr);
    }
    // Both commands return here rather than exit, so this runs after failures too.
    qzmodule::ShutdownAll();
    return status;
}
