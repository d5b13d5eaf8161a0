#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "file/qzfile_chunk.h"
#include "file/qztree.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>

class qzfile;

// What the loaders return and the readers pass around: a node of a file's chunk tree (null: no tree).
struct qzfile_chunkref
{
    qztree_node* node = nullptr;
    qzfile* file = nullptr;
};

// A name the file's dictionary maps: the id as stored in the file and the id of its text.
struct qzfile_remap
{
    qzstring text;
    uint64_t stored_id = 0;
    uint64_t new_id = 0;
};

// Bytes [start, start + size) of the file on disk, zero past its end.
struct qzfile_window
{
    qzlist<uint8_t> bytes;
    uint64_t start = 0; // offset in the file
    uint64_t size = 0;  // bytes
};

// One chunk file in memory: the file image, the chunk tree read from it, and the readers' navigation. Every
// header is checked against its parent and the image, so a damaged file fails its load instead of being read
// outside the image. One thread at a time per object.
//
// The process-wide part: the registry of chunk types (type name to id and factory) and the cache of chunk
// name ids, both under one mutex, filled at start-up by the module "qzfile". Every static operation may run
// on any thread.
class qzfile
{
public:
    static constexpr uint64_t kMaxDepth = 256; // levels of nesting; the parser recurses

    qzfile(); // an empty tree: one root chunk of type "file" without children
    qzfile(const qzfile&) = delete;
    qzfile& operator=(const qzfile&) = delete;
    ~qzfile();

    // Reads a binary chunk file: {root, this}, or {null, this} with the error count raised when the file is
    // missing, empty or damaged. A root child named "compressed_file" is unpacked and its content read instead.
    qzfile_chunkref Load(const qzstring& path);

    // Reads a chunk file in the text form: {root, this}, or {null, null} when the file cannot be read, holds
    // no block or nests deeper than kMaxDepth (logged). The path is not stored.
    qzfile_chunkref LoadText(const qzstring& path);

    // Parses the block whose "<" is at or after start in the text being loaded, with its child blocks, under
    // parent (null node: the root). The units the block occupies, or 0 when there is no block, the nesting
    // is too deep or memory ran out.
    uint64_t ParseTextBlock(uint64_t start, const qzfile_chunkref& parent);

    // Unpacks the "compressed_file" chunk of a loaded file and reads its content as the file's tree:
    // {root, file}, or {null, null} with the compressed tree kept.
    static qzfile_chunkref LoadCompressed(qzfile& file, const qzfile_chunkref& compressed, const qzstring& path);

    // Destroys the tree (depth first), the remaps and the windows; the error count becomes 0. Image and path
    // are kept.
    void Clear();

    // One record of the image at offset and its subtree, under parent (null: the root). The record's total
    // size, or 0 when the record or one below it is damaged (logged).
    uint64_t ParseChunk(uint64_t offset, qztree_node* parent);

    // Remaps names by the root's last "dictionary" child: {dictionary or null, this}.
    qzfile_chunkref ApplyDictionary();
    void RemapNames(qztree_node* node);

    // One level of children of a chunk whose children are not in the tree, read from the file on disk.
    // False (logged, flag set so it is not retried) when a record is damaged.
    bool ReadChildren(qztree_node* node);

    // Bytes [offset, offset + n) of the file on disk through the window cache; zero past the file's end.
    // Null only when memory ran out.
    const uint8_t* ReadWindow(uint64_t offset, uint64_t n);

    // Navigation. Each step first reads the node's children when they are not in the tree.
    void EnsureChildren(qztree_node* node);
    qztree_node* FindChild(qztree_node* node, uint64_t nameId);
    qztree_node* FindChild(qztree_node* node, uint64_t nameId, uint64_t typeId);
    qztree_node* FindNextSibling(qztree_node* node); // the next sibling with the same name id

    // Copies the value of node's child with that name and type into value (a qzstring for "string8", else
    // the fixed-size value in place). Without such a child the caller's value stays and the error count grows.
    template <typename T> bool GetValue(qztree_node* node, uint64_t nameId, uint64_t typeId, T& value);

    qztree_node* GetRoot() const { return m_Tree.root; }

    qztree& GetTree() { return m_Tree; } // chunks appended here must come from CreateChunk; Clear deletes them

    const qzlist<uint8_t>& GetImage() const { return m_Image; }

    const qzstring& GetPath() const { return m_Path; }

    int32_t GetErrorCount() const { return m_ErrorCount; }

    void AddError() { ++m_ErrorCount; }

    uint64_t GetRemapCount() const { return m_Remaps.GetCount(); }

    uint64_t GetWindowCount() const { return m_Windows.GetCount(); }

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

private:
    uint64_t ParseRecord(uint64_t offset, uint64_t limit, qztree_node* parent, uint64_t depth);
    uint64_t ParseTextBlockAt(uint64_t start, qztree_node* parent, uint64_t depth);
    void ReportDamage(uint64_t offset);
    uint64_t Remap(uint64_t nameId) const; // the first remap of a stored id, or the id itself
    void DestroyChunks(qztree_node* node);

    qzlist<uint8_t> m_Image; // the file, or the unpacked content of a compressed one; array values point here
    qztree m_Tree;
    int32_t m_ErrorCount = 0; // failed lookups and loads since the last clear
    qzlist<qzfile_remap*> m_Remaps;
    std::unordered_map<uint64_t, uint64_t> m_RemapIndex; // stored id to new id, first remap of each id
    qzlist<qzfile_window*> m_Windows;                    // newest first
    uint64_t m_DiskSize = 0;                             // of the file at m_Path when windows were first read
    qzstring m_Path;                                     // empty after a compressed load
    qzstring m_Text;                                     // the text LoadText parses; empty outside it
    bool m_TextTooDeep = false;                          // the text parse met a block nested too deeply
};

template <typename T> bool qzfile::GetValue(qztree_node* node, uint64_t nameId, uint64_t typeId, T& value)
{
    qztree_node* child = node != nullptr ? FindChild(node, nameId, typeId) : nullptr;
    const qzfile_chunk* chunk = child != nullptr ? child->data : nullptr;
    if (chunk == nullptr || chunk->m_Value == nullptr)
    {
        ++m_ErrorCount;
        return false;
    }
    if constexpr (std::is_same_v<T, qzstring>)
    {
        value = *static_cast<const qzstring*>(chunk->m_Value);
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<T>, "fixed-size chunk values are copied in place");
        std::memcpy(&value, chunk->m_Value, sizeof(T));
    }
    return true;
}
