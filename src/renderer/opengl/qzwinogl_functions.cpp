#include "renderer/opengl/qzwinogl_functions.h"

#include "platform/qzplatform_glcontext.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace
{
struct slot_name
{
    const char* name;
    size_t offset; // of the slot in qzwinogl_functions
    bool base;     // a function every context has
};

// Each name with the slot it fills; fallbacks name the slot of their core function.
// clang-format off
constexpr slot_name kNames[] = {
#define QZ_GL_BASE(type, name) {#name, offsetof(qzwinogl_functions, name), true},
#define QZ_GL_ENTRY(type, name) {#name, offsetof(qzwinogl_functions, name), false},
#define QZ_GL_FALLBACK(name, fallback) {#fallback, offsetof(qzwinogl_functions, name), false},
#include "renderer/opengl/qzwinogl_functionlist.h"
#undef QZ_GL_BASE
#undef QZ_GL_ENTRY
#undef QZ_GL_FALLBACK
};

// clang-format on

constexpr uint32_t CountBase()
{
    uint32_t count = 0;
    for (const slot_name& entry : kNames)
    {
        count += entry.base ? 1 : 0;
    }
    return count;
}

constexpr uint32_t kBaseCount = CountBase();

// Every slot is one plain function pointer, so the table is an array of them as far as size goes.
static_assert(sizeof(qzwinogl_functions) % sizeof(void (*)()) == 0);

const slot_name* Find(const char* name)
{
    for (const slot_name& entry : kNames)
    {
        if (std::strcmp(entry.name, name) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}
} // namespace

qzwinogl_functions& qzwinogl_functions::GetLoaded()
{
    static qzwinogl_functions loaded;
    return loaded;
}

void qzwinogl_functions::Install(qzwinogl_functions* table)
{
    s_Active = table;
}

bool qzwinogl_functions::Load(const char* name)
{
    const slot_name* entry = name != nullptr ? Find(name) : nullptr;
    if (entry == nullptr)
    {
        return false;
    }
    void* address = qzplatform_glcontext::GetProcAddress(name);
    // Function pointers and object pointers share one representation on every platform we build for.
    std::memcpy(reinterpret_cast<char*>(this) + entry->offset, &address, sizeof(address));
    return address != nullptr;
}

void* qzwinogl_functions::GetSlot(const char* name) const
{
    const slot_name* entry = name != nullptr ? Find(name) : nullptr;
    if (entry == nullptr)
    {
        return nullptr;
    }
    void* address = nullptr;
    std::memcpy(&address, reinterpret_cast<const char*>(this) + entry->offset, sizeof(address));
    return address;
}

uint32_t qzwinogl_functions::GetBaseNameCount()
{
    return kBaseCount;
}

uint32_t qzwinogl_functions::GetLookupNameCount()
{
    return uint32_t(std::size(kNames)) - kBaseCount;
}

uint32_t qzwinogl_functions::GetSlotCount()
{
    return uint32_t(sizeof(qzwinogl_functions) / sizeof(void (*)()));
}

const char* qzwinogl_functions::GetLookupName(uint32_t index)
{
    // The base functions lead the list.
    const uint64_t at = uint64_t(index) + kBaseCount;
    return at < std::size(kNames) ? kNames[at].name : nullptr;
}
