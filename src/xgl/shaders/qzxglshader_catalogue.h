#pragma once
#include <cstdint>
#include <memory>
#include <span>

class qzxglshader;

// Every named shader class and variant the program builds, with how to make one and the source it ships. The
// Vulkan start-up preloads the marked ones in this order, the module builder completes and compiles every listed
// source for Vulkan, and the conformance test checks every source against its class. Read-only; any thread.
class qzxglshader_catalogue
{
public:
    struct entry
    {
        const char* shader_class;
        std::unique_ptr<qzxglshader> (*make)(); // callback classes get an empty callback: the interface ignores it
        const char* file;                       // the source's name without ".tsh"; null for a class without one
        const char* defines[3];                 // the class's own, in order; null past the last
        bool draw_parameters;                   // needs the draw parameters (its caller falls back without them)
        bool preloaded;                         // built by the Vulkan start-up before the first frame
    };

    static std::span<const entry> GetEntries();

    static uint32_t CountDefines(const entry& row);
};
