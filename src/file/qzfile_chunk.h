#pragma once
#include <cstdint>

class qzstring;

// One chunk of a chunk file: its ids and sizes in the file and a pointer to its value. This base class is
// also the generic chunk of types without a value (unknown types, "file", "dictionary"): it ignores its
// payload and keeps its children. Owned by the tree of a chunk file; one thread at a time.
class qzfile_chunk
{
public:
    static constexpr uint64_t kDefaultNameId = 0xb25bcfdc731b1198ull; // a chunk created without a name

    qzfile_chunk() = default;
    qzfile_chunk(const qzfile_chunk&) = delete; // the value may point into the chunk itself
    qzfile_chunk& operator=(const qzfile_chunk&) = delete;
    virtual ~qzfile_chunk(); // frees the value block when the chunk owns it

    // Value from the text form of the file.
    virtual void ReadText(const qzstring& text);
    // Value from a binary payload of length bytes. Counts and lengths stored in it are clamped to what the
    // payload holds; false when it is too short for the type (the value then stays as far as it was set).
    virtual bool ReadBinary(const uint8_t* payload, uint64_t length);

    virtual uint32_t GetCount() const { return 1; } // elements of an array type

    virtual const void* GetData() const { return nullptr; } // first element of an array type

    uint64_t m_NameId = kDefaultNameId;
    uint64_t m_TypeId = 0;
    uint64_t m_TotalSize = 32;        // bytes: header, payload and all children
    uint64_t m_FirstChildOffset = 32; // bytes from the start of the record
    uint64_t m_FileOffset = 0;        // of the record in the file on disk; 0 unless read lazily
    // The chunk's own inline value, an owned block (arrays read from text), or the payload inside the file
    // image for arrays read from a binary file; null for generic chunks.
    void* m_Value = nullptr;
    uint8_t m_OwnsValue = 0;    // m_Value is a counted block freed with the chunk
    uint8_t m_ChildrenRead = 0; // the children are in the tree

protected:
    void ReleaseValue(); // frees an owned value block and clears the pointer
};
