#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "file/qzfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One chunk to write: type and name ids, payload (padded to 8 on writing) and children.
struct qztest_chunk
{
    uint64_t type = 0;
    uint64_t name = 0;
    std::vector<uint8_t> payload;
    std::vector<qztest_chunk> children;
};

// Writes binary chunk files for the tests, any shape and damage included; the program writes its own well-formed
// ones with qzfile_writer.
class qztest_chunkwriter
{
public:
    static uint64_t Type(const char* name) { return qzfile::GetTypeId(qzstring::ConstructFromChars(~0ull, name)); }

    static uint64_t Name(const std::string& name) { return qzstringhash::FromBytes(name.data(), name.size()).value; }

    static qztest_chunk Chunk(const char* type, const std::string& name, std::vector<uint8_t> payload = {},
                              std::vector<qztest_chunk> children = {})
    {
        return {Type(type), Name(name), std::move(payload), std::move(children)};
    }

    static qztest_chunk ChunkId(const char* type, uint64_t name, std::vector<uint8_t> payload = {},
                                std::vector<qztest_chunk> children = {})
    {
        return {Type(type), name, std::move(payload), std::move(children)};
    }

    template <typename T> static std::vector<uint8_t> Value(const T& value)
    {
        std::vector<uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T)); // little-endian host
        return bytes;
    }

    // "string8": length, 4 unread bytes, the characters.
    static std::vector<uint8_t> Text(const std::string& text)
    {
        // Sized once and copied into, rather than grown by insert: g++ 12 at -O2 takes the insert's copy of the
        // length for an out-of-bounds memcpy (-Warray-bounds) in a file compiled on its own.
        const uint64_t length = text.size();
        std::vector<uint8_t> bytes(sizeof(length) + text.size());
        std::memcpy(bytes.data(), &length, sizeof(length)); // little-endian host
        std::copy(text.begin(), text.end(), bytes.begin() + sizeof(length));
        return bytes;
    }

    // "vecnuint8" and the other arrays: count, 4 unread bytes, the elements.
    template <typename T> static std::vector<uint8_t> Array(const std::vector<T>& elements)
    {
        std::vector<uint8_t> bytes = Value(uint64_t(elements.size()));
        for (const T& element : elements)
        {
            const std::vector<uint8_t> one = Value(element);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        return bytes;
    }

    static std::vector<uint8_t> Write(const qztest_chunk& chunk)
    {
        std::vector<uint8_t> payload = chunk.payload;
        payload.resize((payload.size() + 7) / 8 * 8, 0);
        std::vector<uint8_t> body;
        for (const qztest_chunk& child : chunk.children)
        {
            const std::vector<uint8_t> bytes = Write(child);
            body.insert(body.end(), bytes.begin(), bytes.end());
        }
        const uint64_t first = 32 + payload.size();
        std::vector<uint8_t> out = Header(chunk.type, chunk.name, first + body.size(), first);
        out.insert(out.end(), payload.begin(), payload.end());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    static std::vector<uint8_t> Header(uint64_t type, uint64_t name, uint64_t total, uint64_t first)
    {
        std::vector<uint8_t> out;
        for (const uint64_t word : {type, name, total, first})
        {
            const std::vector<uint8_t> bytes = Value(word);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    }

    // Overwrites one header word (0 type, 1 name, 2 total size, 3 first-child offset) of the record at offset.
    static void Patch(std::vector<uint8_t>& file, uint64_t offset, int word, uint64_t value)
    {
        std::memcpy(file.data() + offset + 8 * word, &value, 8);
    }
};
