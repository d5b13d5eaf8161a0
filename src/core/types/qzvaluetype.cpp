#include "core/types/qzvaluetype.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzmatrix4f.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector2f.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzmemberbase.h"

#include <mutex>

namespace
{
struct RegistryState
{
    std::mutex mutex;
    qzvaluetype::Registry entries;
};

// Built inside the first entry's constructor, so it outlives every entry at exit.
RegistryState& GetRegistryState()
{
    static RegistryState state;
    return state;
}

// Defaults come from each type's own initialisers: zeros, the identity for matrices, and an empty
// string that counts itself as live.
template <typename T> class qzvaluetype_of final : public qzvaluetype
{
public:
    using qzvaluetype::qzvaluetype;

    void* CreateValue() const override { return qzmemory_Create<T>(); }
};

// Each type has one entry, a function-local static destroyed at exit.
template <typename T> const qzvaluetype& Entry(uint64_t typeId, const char* name)
{
    static const qzvaluetype_of<T> entry(typeId, name);
    return entry;
}

// Ids equal the qztype descriptor ids of the same name, or the chunk-type ids where the value is one.
// clang-format off
[[maybe_unused]] const bool g_Registered = [] {
    Entry<bool>(0xc101010101010101, "bool");
    Entry<int8_t>(0xc324212624272126, "int8");
    Entry<int16_t>(0xc34164716ed123a2, "int16");
    Entry<int32_t>(0xc34634723ed123a2, "int32");
    Entry<int64_t>(0x9fde9219ac209add, "int64");
    Entry<uint8_t>(0x020202020256769e, "uint8");
    Entry<uint16_t>(0xc231609164af169e, "uint16");
    Entry<uint32_t>(0xc23e709884af8c9e, "uint32");
    Entry<uint64_t>(0xf382702ad28e62bc, "uint64");
    Entry<float>(0xb8eaac75a0647f08, "float32");
    Entry<double>(0xb82349a9e5cba34f, "float64");
    Entry<qzvector2f>(0x8a8e9f739a901835, "vector2_float32");
    Entry<qzvector3f>(0xa343cd24ade23425, "vector3_float32");
    Entry<qzvector4f>(0x64457f37658e3789, "vector4_float32");
    Entry<qzmatrix3f>(0xa318431234564758, "matrix3_float32");
    Entry<qzmatrix4f>(0xa428431234564758, "matrix4_float32");
    Entry<qzvector2d>(0xba736781080a9c0f, "vector2_float64");
    Entry<qzvector3d>(0xa343a2d3a4c23425, "vector3_float64");
    Entry<qzvector4d>(0x6445a21d8de3a4c9, "vector4_float64");
    Entry<qzmatrix3d>(0xa318435745784758, "matrix3_float64");
    Entry<qzmatrix4d>(0x39890127a0ef821a, "matrix4_float64");
    Entry<qzstring>(0xa428768cbd736e62, "string8");
    Entry<qzstringhash>(0xa19fe82145ac8924, "qzstringhash");
    return true;
}();
// clang-format on
} // namespace

qzvaluetype::qzvaluetype(uint64_t typeId, const char* name)
    : m_TypeId(typeId)
    , m_Name(qzstring::ConstructFromChars(UINT64_MAX, name))
{
    RegistryState& registry = GetRegistryState();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    registry.entries.PushBack(this);
}

qzvaluetype::~qzvaluetype()
{
    for (qzmemberbase* member : m_Members)
    {
        delete member;
    }
    {
        RegistryState& registry = GetRegistryState();
        const std::lock_guard<std::mutex> lock(registry.mutex);
        for (uint64_t i = 0; i < registry.entries.GetCount(); ++i)
        {
            if (registry.entries[i] == this)
            {
                registry.entries.RemoveAt(i);
                break;
            }
        }
    }
    m_Members.FreeAll();
    m_Derived.FreeAll();
    m_Bases.FreeAll();
}

qzvaluetype::Registry qzvaluetype::GetRegistered()
{
    RegistryState& registry = GetRegistryState();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.entries;
}
