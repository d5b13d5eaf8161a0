#pragma once
#include <cstdint>

class qzfile_chunk;
class qzstring;

// The chunk-file layer. For now its process-wide part: the registry of chunk types (type name to id and
// factory) and the cache of chunk name ids, both under one mutex, filled at start-up by the module "qzfile".
// Every static operation may run on any thread.
class qzfile
{
public:
    // Registers the thirty types of the file format, keeping any entry of the same name. Returns 1.
    static int32_t RegisterTypes();

    // The registered id of a type name (units compared exactly); an unknown name gets its SHA-1 fold, which is
    // then remembered under that name without a factory.
    static uint64_t GetTypeId(const qzstring& typeName);

    // A new chunk of the type: from the factory of the first entry with that id, else a generic chunk carrying
    // the id. The caller owns it (delete). Null only when memory ran out.
    static qzfile_chunk* CreateChunk(uint64_t typeId);

    // The name id of a chunk name: FNV-1a over the low byte of each unit, sign-extended, and a closing zero,
    // the qzstringhash of an ASCII name. Cached per name text.
    static uint64_t GetNameId(const qzstring& name);

    // Entries of the registry: registered types and remembered folds.
    static uint64_t GetTypeCount();

    // The SHA-1 fold that gives unregistered type names their id (exposed for the tests and tools).
    static uint64_t FoldTypeName(const char16_t* units, uint64_t length);
};
