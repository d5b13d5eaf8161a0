#pragma once
#include "file/qzfile_chunk.h"

#include <cstdint>
#include <new>

// Factory of the chunks of one type. This base creates generic chunks of its type id; the value types
// derive qzfile_chunktype_of below. Factories are static objects; Create may run on any thread.
class qzfile_chunktype
{
public:
    static constexpr uint64_t kGenericTypeId = 0x8556c55368cf7e85ull; // "generic"

    constexpr explicit qzfile_chunktype(uint64_t typeId = kGenericTypeId)
        : m_TypeId(typeId)
    {
    }

    virtual ~qzfile_chunktype() = default;

    // A new chunk: default name id, this type's id, total size and first-child offset 32, file offset 0, the
    // value in its default state. Null only when memory ran out.
    virtual qzfile_chunk* Create() const;

    uint64_t GetTypeId() const { return m_TypeId; }

protected:
    qzfile_chunk* Prepare(qzfile_chunk* chunk) const; // sets the ids and sizes of a new chunk

private:
    uint64_t m_TypeId;
};

template <typename Chunk> class qzfile_chunktype_of : public qzfile_chunktype
{
public:
    using qzfile_chunktype::qzfile_chunktype;

    qzfile_chunk* Create() const override { return Prepare(new (std::nothrow) Chunk()); }
};
