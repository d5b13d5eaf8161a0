#pragma once
#include <cstdint>

class qzfile_chunktype;

// One registered chunk type: its name, the fixed id the file format gives it, and its factory (null for
// "compress", "dictionary" and "generic", whose chunks are generic).
struct qzfile_chunktype_entry
{
    const char* name;
    uint64_t id;
    const qzfile_chunktype* factory;
};

// The thirty chunk types of the file format in registration order, with their value chunks: fixed-size
// values inline (float32 denormals read from binary become +0), "string8" text, "qzstringhash" name ids
// and the eight array types. Static data; any thread.
const qzfile_chunktype_entry* qzfile_GetChunkTypeTable(uint64_t& count);
