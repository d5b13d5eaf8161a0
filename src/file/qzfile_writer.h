#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <string_view>

class qzstring;

// Builds a binary chunk file of one level: a root "file" chunk whose children are named values and counted
// arrays, laid out as qzfile::Load reads them (32-byte headers, payloads padded to 8 bytes, little-endian host).
// Names are ASCII and hashed as the readers hash them. Used for files the program keeps for itself; one thread.
class qzfile_writer
{
public:
    void AddInt32(std::string_view name, int32_t value);
    void AddInt64(std::string_view name, int64_t value);
    void AddFloat32(std::string_view name, float value);
    void AddString8(std::string_view name, const qzstring& text); // units above 0xFF are written as "?"
    void AddInt32Array(std::string_view name, const int32_t* values, uint32_t count);
    void AddFloat32Array(std::string_view name, const float* values, uint32_t count);
    void AddUInt8Array(std::string_view name, const uint8_t* values, uint32_t count);

    // The whole file: the root header followed by the children added so far.
    qzlist<uint8_t> GetBytes() const;
    // Writes the file through a temporary beside it, so a reader never sees half a file. False on any failure.
    bool Save(const qzstring& path) const;

private:
    void AddChunk(const char* typeName, std::string_view name, const void* payload, uint64_t size);
    void AddArray(const char* typeName, std::string_view name, const void* values, uint32_t count,
                  uint64_t elementSize);

    qzlist<uint8_t> m_Children; // the root's child records, back to back
};
