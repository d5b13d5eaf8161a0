#include "file/qzfile.h"

#include "core/qzsha1.h"
#include "core/qzstring.h"
#include "core/qzstringhash.h"
#include "file/qzfile_chunk.h"
#include "file/qzfile_chunktype.h"
#include "file/qzfile_chunktypes.h"

#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace
{
struct qzfile_typeentry
{
    uint64_t id = 0;
    const qzfile_chunktype* factory = nullptr; // null: chunks of this type are generic
};

// The registry by name, the first entry of each id (for CreateChunk), and the name-id cache, under one
// non-recursive mutex. Built on first use so that static initialisers of other files may already ask.
struct qzfile_registry
{
    std::mutex mutex;
    std::unordered_map<std::u16string, qzfile_typeentry> types;
    std::unordered_map<uint64_t, const qzfile_chunktype*> factoryById;
    std::unordered_map<std::u16string, uint64_t> nameIds;

    // Caller holds the mutex. An existing entry of the same name is kept.
    uint64_t Insert(std::u16string name, uint64_t id, const qzfile_chunktype* factory)
    {
        const auto [it, inserted] = types.try_emplace(std::move(name), qzfile_typeentry{id, factory});
        if (inserted)
        {
            factoryById.try_emplace(id, factory);
        }
        return it->second.id;
    }
};

qzfile_registry& Registry()
{
    static qzfile_registry registry;
    return registry;
}

std::u16string ToKey(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}
} // namespace

int32_t qzfile::RegisterTypes()
{
    uint64_t count = 0;
    const qzfile_chunktype_entry* table = qzfile_GetChunkTypeTable(count);
    qzfile_registry& registry = Registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    for (uint64_t i = 0; i < count; ++i)
    {
        std::u16string name;
        for (const char* c = table[i].name; *c != 0; ++c)
        {
            name += char16_t(*c);
        }
        registry.Insert(std::move(name), table[i].id, table[i].factory);
    }
    return 1;
}

uint64_t qzfile::GetTypeId(const qzstring& typeName)
{
    qzfile_registry& registry = Registry();
    std::u16string key = ToKey(typeName);
    {
        const std::lock_guard<std::mutex> lock(registry.mutex);
        const auto it = registry.types.find(key);
        if (it != registry.types.end())
        {
            return it->second.id;
        }
    }
    // Hashed outside the lock; a thread that folded the same name first wins, with the same id.
    const uint64_t fold = FoldTypeName(typeName.GetData(), typeName.GetLength());
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.Insert(std::move(key), fold, nullptr);
}

qzfile_chunk* qzfile::CreateChunk(uint64_t typeId)
{
    const qzfile_chunktype* factory = nullptr;
    {
        qzfile_registry& registry = Registry();
        const std::lock_guard<std::mutex> lock(registry.mutex);
        const auto it = registry.factoryById.find(typeId);
        if (it != registry.factoryById.end())
        {
            factory = it->second;
        }
    }
    if (factory != nullptr)
    {
        return factory->Create();
    }
    qzfile_chunk* chunk = new (std::nothrow) qzfile_chunk();
    if (chunk != nullptr)
    {
        chunk->m_TypeId = typeId;
    }
    return chunk;
}

uint64_t qzfile::GetNameId(const qzstring& name)
{
    qzfile_registry& registry = Registry();
    std::u16string key = ToKey(name);
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const auto it = registry.nameIds.find(key);
    if (it != registry.nameIds.end())
    {
        return it->second;
    }
    const uint64_t id = qzstringhash::FromUtf16(name.GetData(), name.GetLength()).GetValue();
    registry.nameIds.emplace(std::move(key), id);
    return id;
}

uint64_t qzfile::GetTypeCount()
{
    qzfile_registry& registry = Registry();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.types.size();
}

uint64_t qzfile::FoldTypeName(const char16_t* units, uint64_t length)
{
    // The name as UTF-16LE, units above 255 as "?", at most 511 units and zero-padded to twice the length,
    // at most 1024 bytes: the exact bytes the stored ids were derived from.
    uint8_t bytes[1024] = {};
    const uint64_t copied = length < 511 ? length : 511;
    for (uint64_t i = 0; i < copied; ++i)
    {
        const char16_t unit = units[i] >= 256 ? u'?' : units[i];
        bytes[2 * i] = uint8_t(unit);
        bytes[2 * i + 1] = uint8_t(unit >> 8);
    }
    const uint64_t hashedUnits = 2 * length < 512 ? 2 * length : 512;
    uint8_t digest[21];
    qzsha1_Digest(digest, reinterpret_cast<const char*>(bytes), 2 * hashedUnits);
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
    {
        const uint8_t folded =
            i < 4 ? uint8_t(digest[i] ^ digest[i + 8] ^ digest[i + 16]) : uint8_t(digest[i] ^ digest[i + 8]);
        id = (id << 8) | folded;
    }
    return id;
}
