#pragma once
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// The Khronos reference GLSL front end (Debian glslang-dev, linked in) as an independent compiler for tests:
// compiles one stage, links it and returns its reflection, every block member included, as glslangValidator's
// "-l -q --reflect-all-block-variables" lists it. In the test program itself: a validator process a shader costs
// a fifth of a second of start-up, most of the shader suites' time. Tests only.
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
        std::string log;                                    // the compiler's and linker's messages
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

    // Whether this program was built with the compiler (its package was present at configuration).
    static bool IsInstalled();

    // The text with its backslash line continuations joined. glslang takes them only from GLSL 4.20 on, while
    // Mesa's preprocessor (and the other desktop drivers') joins them at every version.
    static std::string JoinContinuations(std::string text)
    {
        for (size_t at = text.find("\\\n"); at != std::string::npos; at = text.find("\\\n", at))
        {
            text.erase(at, 2);
        }
        return text;
    }

    // Compiles the source as one stage ("vert", "frag", "geom", "comp") for OpenGL and reflects it. Many shader
    // variants come out as the same text; each text is compiled once a program run. Safe from any thread.
    static reflection Compile(const std::string& stage, const std::string& source);
};
