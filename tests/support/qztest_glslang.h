#pragma once
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// glslangValidator (Debian glslang-tools) as an independent GLSL front end for tests: compiles one stage and
// returns its reflection, every block member included. Tests only.
class qztest_glslang
{
public:
    // One reflected line: "name: offset 0, type 8b5c, size 1, index 0, binding -1, stages 16, ...".
    struct entry
    {
        std::string name;
        std::map<std::string, std::string> fields; // "offset" -> "0", "type" -> "8b5c", ...

        int Int(const std::string& field) const
        {
            const auto found = fields.find(field);
            return found != fields.end() ? std::atoi(found->second.c_str()) : -1;
        }

        unsigned Type() const
        {
            const auto found = fields.find("type");
            return found != fields.end() ? unsigned(std::strtoul(found->second.c_str(), nullptr, 16)) : 0u;
        }
    };

    struct reflection
    {
        bool compiled = false;
        std::string log;                                    // the validator's whole output
        std::map<std::string, std::vector<entry>> sections; // "Uniform reflection", "Pipeline input reflection", ...

        const std::vector<entry>& Section(const std::string& name) const
        {
            static const std::vector<entry> kNone;
            const auto found = sections.find(name);
            return found != sections.end() ? found->second : kNone;
        }

        const entry* Find(const std::string& section, const std::string& name) const
        {
            for (const entry& e : Section(section))
            {
                if (e.name == name)
                {
                    return &e;
                }
            }
            return nullptr;
        }
    };

    static bool IsInstalled() { return std::system("glslangValidator --version > /dev/null 2>&1") == 0; }

    // The text with its backslash line continuations joined. glslangValidator takes them only from GLSL 4.20 on,
    // while Mesa's preprocessor (and the other desktop drivers') joins them at every version.
    static std::string JoinContinuations(std::string text)
    {
        for (size_t at = text.find("\\\n"); at != std::string::npos; at = text.find("\\\n", at))
        {
            text.erase(at, 2);
        }
        return text;
    }

    // Writes the source to folder/name.stage ("vert", "frag", "comp") and compiles it for OpenGL reflection.
    // Many shader variants come out as the same text; each text is compiled once a program run (a validator run
    // costs far more than the checks on its result).
    static reflection Compile(const std::string& folder, const std::string& name, const std::string& stage,
                              const std::string& source)
    {
        static std::mutex lock;
        static std::map<std::string, reflection> compiled;
        const std::string key = stage + '\n' + source;
        {
            const std::lock_guard<std::mutex> hold(lock);
            const auto found = compiled.find(key);
            if (found != compiled.end())
            {
                return found->second;
            }
        }
        reflection result = CompileOnce(folder, name, stage, source);
        const std::lock_guard<std::mutex> hold(lock);
        compiled.emplace(key, result);
        return result;
    }

private:
    static reflection CompileOnce(const std::string& folder, const std::string& name, const std::string& stage,
                                  const std::string& source)
    {
        const std::string path = folder + "/" + name + "." + stage;
        {
            std::ofstream out(path, std::ios::binary);
            out << source;
        }
        const std::string listing = path + ".txt";
        const std::string command =
            "glslangValidator -l -q --reflect-all-block-variables '" + path + "' > '" + listing + "' 2>&1";
        reflection result;
        result.compiled = std::system(command.c_str()) == 0;
        std::ifstream in(listing);
        std::stringstream whole;
        whole << in.rdbuf();
        result.log = whole.str();
        std::istringstream lines(result.log);
        std::string line;
        std::string section;
        while (std::getline(lines, line))
        {
            if (!line.empty() && line.back() == ':' && line.find(' ') != std::string::npos)
            {
                section = line.substr(0, line.size() - 1);
                continue;
            }
            const size_t colon = line.find(": ");
            if (section.empty() || colon == std::string::npos)
            {
                continue;
            }
            entry parsed;
            parsed.name = line.substr(0, colon);
            std::istringstream fields(line.substr(colon + 2));
            std::string field;
            while (std::getline(fields, field, ','))
            {
                const size_t start = field.find_first_not_of(' ');
                const size_t space = field.find(' ', start);
                if (start != std::string::npos && space != std::string::npos)
                {
                    parsed.fields[field.substr(start, space - start)] = field.substr(space + 1);
                }
            }
            result.sections[section].push_back(parsed);
        }
        return result;
    }
};
