/*
 * Turns binary chunk files into a tree of typed, named nodes. Load reads the whole file into
 * m_Image, ParseRecord builds the tree from it by recursion, and ApplyDictionary then exchanges
 * stored name ids for current ones; only after that is a child looked up by name, and if it marks
 * a compressed file, LoadCompressed unpacks it and replaces the tree. Nodes whose m_ChildrenRead
 * is 0 get their children later from disk, through EnsureChildren and cached windows. Type and
 * name ids come from one registry shared by all qzfile objects and guarded by a mutex.
 */
#include "file/qzfile.h"

#include "core/crypto/qzsha1.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/threads/qzmodule.h"
#include "file/qzcompress.h"
#include "file/qzfile_chunk.h"
#include "file/qzfile_chunktype.h"
#include "file/qzfile_chunktypes.h"

#include <algorithm>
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
        // An insert under a known name changes nothing and answers the older id. A name that
        // GetTypeId added first therefore keeps its null factory, so RegisterTypes has to run
        // before such names are asked for.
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

constexpr uint64_t kRecordHeaderSize = 32; // bytes of a record header: type id, name id, total size, first child
constexpr uint64_t kWindowSize = 4096;
constexpr uint64_t kFileTypeId = 0x553cf4296aab1edcull;
constexpr uint64_t kDictionaryTypeId = 0x64f3e3ea7ade1031ull;
constexpr uint64_t kString8TypeId = 0xa428768cbd736e62ull;
constexpr uint64_t kUInt32TypeId = 0xc23e709884af8c9eull;
constexpr uint64_t kUInt64TypeId = 0xf382702ad28e62bcull;
// Deflate's largest ratio: no stream of n bytes inflates to more than this, so claims above it are false.
constexpr uint64_t kMaxInflateRatio = 1032;

struct qzfile_header
{
    uint64_t type_id = 0;
    uint64_t name_id = 0;
    uint64_t total_size = 0;
    uint64_t first_child = 0;
};

// Reads the stored little-endian order whatever the host's own order or the pointer's alignment.
// The bytes 01 02 followed by six zeros give 0x0201, which is 513.
uint64_t LoadU64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | bytes[i];
    }
    return value;
}

qzfile_header ReadHeader(const uint8_t* bytes)
{
    return {LoadU64(bytes), LoadU64(bytes + 8), LoadU64(bytes + 16), LoadU64(bytes + 24)};
}

// A record fits its room (bytes from its start to its parent's end) and its children start inside it.
bool HeaderFits(const qzfile_header& header, uint64_t room)
{
    // With total_size 120 and first_child 40, a record has 8 payload bytes and 80 bytes of
    // children; equal values mean no children. The lower bounds keep the later subtraction of the
    // header size from wrapping and make each record advance the loops by at least 32 bytes.
    return header.total_size >= kRecordHeaderSize && header.total_size <= room &&
           header.first_child >= kRecordHeaderSize && header.first_child <= header.total_size;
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

// Asking for an unknown name registers it as a type without a factory, so a lookup can raise
// GetTypeCount.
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

// The caller owns the new chunk until it is handed to the tree, and has to expect null. An
// unregistered id is not an error: like a type without a factory it gives a generic chunk.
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
    // Create runs after the lock is released; the mutex is not recursive, so a chunk that asked
    // for an id while being made would otherwise block on it.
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

// Counts names, not ids, including those GetTypeId added.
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
    // Counted in units of two bytes: a name of 4 units hashes 8 units, or 16 bytes, of which the
    // last 8 are zero. From 256 units on, the full 1024 bytes are hashed.
    const uint64_t hashedUnits = 2 * length < 512 ? 2 * length : 512;
    uint8_t digest[21];
    qzsha1_Digest(digest, reinterpret_cast<const char*>(bytes), 2 * hashedUnits);
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
    {
        // The 20 digest bytes are folded into 8 by exclusive or. Byte 0 takes digest bytes 0, 8
        // and 16; byte 4 takes only 4 and 12, since the digest ends at byte 19. Going from 7 down
        // puts byte 0 lowest in the id. Any change here would break the match with stored ids.
        const uint8_t folded =
            i < 4 ? uint8_t(digest[i] ^ digest[i + 8] ^ digest[i + 16]) : uint8_t(digest[i] ^ digest[i + 8]);
        id = (id << 8) | folded;
    }
    return id;
}

qzfile::qzfile()
{
    qztree::AppendChild(m_Tree, nullptr, CreateChunk(kFileTypeId));
}

qzfile::~qzfile()
{
    Clear();
}

// Frees the chunks but not the nodes, children before their parent. The pointer is cleared so that
// no node holds a dangling chunk until RemoveNode takes the nodes away.
void qzfile::DestroyChunks(qztree_node* node)
{
    for (qztree_node* child = node->first_child; child != nullptr; child = child->next)
    {
        DestroyChunks(child);
    }
    delete node->data;
    node->data = nullptr;
}

// Leaves m_Image and m_Path as they are. DestroyChunks has to come before RemoveNode, as it walks
// the nodes. The error count is reset too, so the loaders call Clear first and count a failure
// afterwards.
void qzfile::Clear()
{
    if (m_Tree.root != nullptr)
    {
        DestroyChunks(m_Tree.root);
        qztree::RemoveNode(m_Tree, m_Tree.root);
    }
    for (qzfile_remap* remap : m_Remaps)
    {
        delete remap;
    }
    m_Remaps.FreeAll();
    m_RemapIndex.clear();
    for (qzfile_window* window : m_Windows)
    {
        delete window;
    }
    m_Windows.FreeAll();
    m_DiskSize = 0;
    m_ErrorCount = 0;
}

qzfile_chunkref qzfile::Load(const qzstring& path)
{
    Clear();
    // An empty file fails like an unreadable one, since a count of 0 is refused as well.
    if (qzsysfile_ReadFile(path, m_Image, 0, 0) <= 0)
    {
        ++m_ErrorCount;
        return {nullptr, this};
    }
    // Set before parsing because ReportDamage names the file by it.
    m_Path = path;
    if (ParseChunk(0, nullptr) == 0)
    {
        Clear();
        ++m_ErrorCount;
        return {nullptr, this};
    }
    // Has to come before the search below: until the ids are exchanged, a stored id may differ
    // from the hash of the same name.
    ApplyDictionary();
    qztree_node* root = m_Tree.root;
    EnsureChildren(root);
    constexpr uint64_t kCompressedName = qzstringhash::Compute("compressed_file").GetValue();
    for (qztree_node* child = root->first_child; child != nullptr; child = child->next)
    {
        if (child->data->m_NameId == kCompressedName)
        {
            // LoadCompressed destroys this tree once unpacking has succeeded, so neither root nor
            // child may be used afterwards.
            return LoadCompressed(*this, {child, this}, path);
        }
    }
    return {root, this};
}

void qzfile::ReportDamage(uint64_t offset)
{
    qzsysdebug::Debug(true, "qzfile", "(chunk file '%s' damaged at offset %u)\n", m_Path, offset);
}

// Answers the record's size, or 0 on failure. The ancestors are counted so that kMaxDepth is
// measured from the root even when parsing starts lower down.
uint64_t qzfile::ParseChunk(uint64_t offset, qztree_node* parent)
{
    uint64_t depth = 0;
    for (qztree_node* above = parent; above != nullptr; above = above->parent)
    {
        ++depth;
    }
    return ParseRecord(offset, m_Image.count, parent, depth);
}

// Both offset and limit are positions in m_Image, limit being the end of the parent. On 0, chunks
// already appended stay in the tree for Clear to free; only a chunk not yet appended is deleted
// here.
uint64_t qzfile::ParseRecord(uint64_t offset, uint64_t limit, qztree_node* parent, uint64_t depth)
{
    // Compared before subtracting, so hostile sizes cannot wrap around.
    if (depth >= kMaxDepth || offset > limit || limit - offset < kRecordHeaderSize)
    {
        ReportDamage(offset);
        return 0;
    }
    const qzfile_header header = ReadHeader(m_Image.data + offset);
    if (!HeaderFits(header, limit - offset))
    {
        ReportDamage(offset);
        return 0;
    }
    qzfile_chunk* chunk = CreateChunk(header.type_id);
    if (chunk == nullptr)
    {
        return 0;
    }
    chunk->m_NameId = header.name_id;
    chunk->m_TotalSize = header.total_size;
    chunk->m_FirstChildOffset = header.first_child;
    // A payload too short for its type is damage too: its value would be read from the next record.
    if (!chunk->ReadBinary(m_Image.data + offset + kRecordHeaderSize, header.first_child - kRecordHeaderSize))
    {
        delete chunk;
        ReportDamage(offset);
        return 0;
    }
    qztree_node* node = qztree::AppendChild(m_Tree, parent, chunk);
    if (node == nullptr)
    {
        delete chunk;
        return 0;
    }
    // p counts from the record's start. With first_child 40, total_size 120 and children of 48 and
    // 32 bytes it goes 40, 88, 120. A child cannot pass its parent's end, so p never overshoots; a
    // rest shorter than a header is reported as damage.
    for (uint64_t p = header.first_child; p < header.total_size;)
    {
        const uint64_t size = ParseRecord(offset + p, offset + header.total_size, node, depth + 1);
        if (size == 0)
        {
            return 0;
        }
        p += size;
    }
    // Keeps EnsureChildren from reading these children again from disk.
    chunk->m_ChildrenRead = 1;
    return header.total_size;
}

// One step only: with entries 5 to 7 and 7 to 9, the id 5 gives 7. A node must therefore be
// renamed just once. Ids without an entry stay as they are.
uint64_t qzfile::Remap(uint64_t nameId) const
{
    const auto it = m_RemapIndex.find(nameId);
    return it != m_RemapIndex.end() ? it->second : nameId;
}

qzfile_chunkref qzfile::ApplyDictionary()
{
    qztree_node* root = m_Tree.root;
    if (root == nullptr)
    {
        return {nullptr, this};
    }
    EnsureChildren(root);
    qztree_node* dictionary = nullptr;
    for (qztree_node* child = root->first_child; child != nullptr; child = child->next)
    {
        if (child->data->m_TypeId == kDictionaryTypeId)
        {
            // The loop does not stop here, so the last dictionary child is the one used.
            dictionary = child;
        }
    }
    if (dictionary == nullptr)
    {
        return {nullptr, this};
    }
    EnsureChildren(dictionary);
    // The text of an id is its first "string8" entry; indexed once so that large dictionaries stay linear.
    std::unordered_map<uint64_t, const qztree_node*> texts;
    for (const qztree_node* entry = dictionary->first_child; entry != nullptr; entry = entry->next)
    {
        if (entry->data->m_TypeId == kString8TypeId)
        {
            texts.try_emplace(entry->data->m_NameId, entry);
        }
    }
    for (qztree_node* entry = dictionary->first_child; entry != nullptr; entry = entry->next)
    {
        const uint64_t storedId = entry->data->m_NameId;
        qzstring text;
        const auto found = texts.find(storedId);
        const qztree_node* textNode = found != texts.end() ? found->second : nullptr;
        if (textNode != nullptr)
        {
            text = *static_cast<const qzstring*>(textNode->data->m_Value);
        }
        else
        {
            ++m_ErrorCount;
        }
        const uint64_t newId = GetNameId(text);
        if (newId != storedId)
        {
            qzfile_remap* remap = new (std::nothrow) qzfile_remap{text, storedId, newId};
            if (remap != nullptr)
            {
                m_Remaps.PushBack(remap);
                m_RemapIndex.try_emplace(storedId, newId); // the earlier entry wins
            }
        }
    }
    if (!m_Remaps.IsEmpty())
    {
        root->data->m_NameId = Remap(root->data->m_NameId);
        for (qztree_node* child = root->first_child; child != nullptr; child = child->next)
        {
            // Reaches the nodes present now; children read later are renamed by ReadChildren as
            // they are made.
            RemapNames(child);
        }
    }
    return {dictionary, this};
}

void qzfile::RemapNames(qztree_node* node)
{
    node->data->m_NameId = Remap(node->data->m_NameId);
    for (qztree_node* child = node->first_child; child != nullptr; child = child->next)
    {
        RemapNames(child);
    }
}

// Builds one level of children from the file on disk, while ParseRecord builds all levels from
// memory. On false, the children made before the failure stay in the tree.
bool qzfile::ReadChildren(qztree_node* node)
{
    qzfile_chunk* chunk = node->data;
    chunk->m_ChildrenRead = 1; // a damaged record is reported once, not at every visit
    const uint64_t base = chunk->m_FileOffset;
    if (chunk->m_FirstChildOffset >= chunk->m_TotalSize)
    {
        return true;
    }
    // Windows never reach past the file on disk: the record must lie inside it.
    if (m_DiskSize == 0)
    {
        const int64_t size = qzsysfile_GetFileSize(m_Path);
        m_DiskSize = size > 0 ? uint64_t(size) : 0;
    }
    if (base > m_DiskSize || chunk->m_TotalSize > m_DiskSize - base)
    {
        ReportDamage(base);
        return false;
    }
    for (uint64_t p = chunk->m_FirstChildOffset; p < chunk->m_TotalSize;)
    {
        const uint64_t room = chunk->m_TotalSize - p;
        const uint8_t* bytes = room >= kRecordHeaderSize ? ReadWindow(base + p, kRecordHeaderSize) : nullptr;
        const qzfile_header header = bytes != nullptr ? ReadHeader(bytes) : qzfile_header{};
        if (bytes == nullptr || !HeaderFits(header, room))
        {
            ReportDamage(base + p);
            return false;
        }
        // The window holds the payload and the child's own children, read when the child is visited.
        const uint8_t* payload = ReadWindow(base + p + kRecordHeaderSize, header.total_size - kRecordHeaderSize);
        qzfile_chunk* child = payload != nullptr ? CreateChunk(header.type_id) : nullptr;
        if (child == nullptr)
        {
            return false;
        }
        child->m_NameId = Remap(header.name_id);
        child->m_TotalSize = header.total_size;
        child->m_FirstChildOffset = header.first_child;
        child->m_FileOffset = base + p;
        // The append is tried only after a good payload; in both failures the chunk does not
        // belong to the tree yet and is deleted here.
        if (!child->ReadBinary(payload, header.first_child - kRecordHeaderSize) ||
            qztree::AppendChild(m_Tree, node, child) == nullptr)
        {
            delete child;
            ReportDamage(base + p);
            return false;
        }
        p += header.total_size;
    }
    return true;
}

// Answers n bytes of the file from offset on. The pointer belongs to the window and stays valid
// when further windows are added, as only pointers to windows are moved; Clear frees it. Null
// means that no window could be allocated.
const uint8_t* qzfile::ReadWindow(uint64_t offset, uint64_t n)
{
    for (qzfile_window* window : m_Windows)
    {
        // The whole range must lie in the window. With start 4096 and size 4096, offset 8000
        // leaves 192 bytes: 100 are served from index 3904, 200 need a new window. Testing start
        // against offset first keeps the difference from wrapping.
        if (window->start <= offset && offset - window->start <= window->size &&
            n <= window->size - (offset - window->start))
        {
            return window->bytes.data + (offset - window->start);
        }
    }
    qzfile_window* window = new (std::nothrow) qzfile_window();
    if (window == nullptr)
    {
        return nullptr;
    }
    window->start = offset;
    window->size = std::max(n, kWindowSize);
    // Zeros remain where the file gave fewer bytes; a header of zeros is refused by HeaderFits.
    window->bytes.Resize(window->size, 0);
    qzlist<uint8_t> read;
    const int64_t count = qzsysfile_ReadFile(m_Path, read, offset, window->size);
    if (count > 0)
    {
        std::memcpy(window->bytes.data, read.data, uint64_t(count));
    }
    m_Windows.PushBack(nullptr);
    std::memmove(m_Windows.data + 1, m_Windows.data, (m_Windows.count - 1) * sizeof(qzfile_window*));
    m_Windows[0] = window;
    return window->bytes.data;
}

// The result of ReadChildren is not passed on, so after damage the callers see the children that
// could be read.
void qzfile::EnsureChildren(qztree_node* node)
{
    if (node != nullptr && node->data != nullptr && node->data->m_ChildrenRead == 0)
    {
        ReadChildren(node);
    }
}

qztree_node* qzfile::FindChild(qztree_node* node, uint64_t nameId)
{
    EnsureChildren(node);
    for (qztree_node* child = node != nullptr ? node->first_child : nullptr; child != nullptr; child = child->next)
    {
        if (child->data->m_NameId == nameId)
        {
            return child;
        }
    }
    return nullptr;
}

qztree_node* qzfile::FindChild(qztree_node* node, uint64_t nameId, uint64_t typeId)
{
    EnsureChildren(node);
    for (qztree_node* child = node != nullptr ? node->first_child : nullptr; child != nullptr; child = child->next)
    {
        if (child->data->m_NameId == nameId && child->data->m_TypeId == typeId)
        {
            return child;
        }
    }
    return nullptr;
}

// Compares names only, so a sibling of another type also matches. Together with FindChild it walks
// the entries that share a name.
qztree_node* qzfile::FindNextSibling(qztree_node* node)
{
    if (node == nullptr)
    {
        return nullptr;
    }
    for (qztree_node* sibling = node->next; sibling != nullptr; sibling = sibling->next)
    {
        if (sibling->data->m_NameId == node->data->m_NameId)
        {
            return sibling;
        }
    }
    return nullptr;
}

// Checks size and checksum before and after unpacking. Until both pass, file keeps its outer tree;
// then the unpacked bytes become its image and are parsed like a file just loaded. The result is
// not searched for another compressed child.
qzfile_chunkref qzfile::LoadCompressed(qzfile& file, const qzfile_chunkref& compressed, const qzstring& path)
{
    constexpr uint64_t kSizeCompressed = qzstringhash::Compute("size_compressed").GetValue();
    constexpr uint64_t kSizeUncompressed = qzstringhash::Compute("size_uncompressed").GetValue();
    constexpr uint64_t kCrcCompressed = qzstringhash::Compute("crc32_compressed").GetValue();
    constexpr uint64_t kCrcUncompressed = qzstringhash::Compute("crc32_uncompressed").GetValue();
    constexpr uint64_t kData = qzstringhash::Compute("data").GetValue();

    qztree_node* node = compressed.node;
    uint64_t sizeCompressed = 0;
    uint64_t sizeUncompressed = 0;
    uint32_t crcCompressed = 0;
    uint32_t crcUncompressed = 0;
    file.GetValue(node, kSizeCompressed, kUInt64TypeId, sizeCompressed);
    file.GetValue(node, kSizeUncompressed, kUInt64TypeId, sizeUncompressed);
    file.GetValue(node, kCrcCompressed, kUInt32TypeId, crcCompressed);
    file.GetValue(node, kCrcUncompressed, kUInt32TypeId, crcUncompressed);

    // Any type serves; one without element data counts as empty.
    qzlist<uint8_t> packed;
    const qztree_node* dataNode = file.FindChild(node, kData);
    const void* data = dataNode != nullptr ? dataNode->data->GetData() : nullptr;
    if (data != nullptr && dataNode->data->GetCount() > 0)
    {
        packed.Resize(dataNode->data->GetCount());
        std::memcpy(packed.data, data, packed.count);
    }
    const uint32_t crc = qzcompress::Crc32(packed.data, packed.count);
    if (packed.count != sizeCompressed || crc != crcCompressed)
    {
        qzsysdebug::Debug(true, "qzfile", "compressed file '%s' corrupt:  size(%u,%u)  crc32(%u,%u)\n", path,
                          packed.count, sizeCompressed, crcCompressed, crc);
        return {nullptr, nullptr};
    }

    // The stored size is only a hint for the reserve; a claim no stream can reach is not honoured and then
    // fails the size check below.
    qzlist<uint8_t> output;
    // For example, 100 packed bytes allow a claim of up to 103264.
    if (sizeUncompressed <= packed.count * kMaxInflateRatio + 64)
    {
        output.Reserve(sizeUncompressed);
    }
    // An expected size of 0 lets the output take its true length, which the size check below
    // needs; a fixed length would hide a short stream behind zeros.
    if (!qzcompress::Decompress(packed, output, 0))
    {
        qzsysdebug::Debug(true, "qzfile", "error uncompressing file '%s':  size(%u,%u)  crc32(%u,%u)\n", path,
                          packed.count, sizeCompressed, crcCompressed, crc);
        return {nullptr, nullptr};
    }
    const uint32_t crcOutput = qzcompress::Crc32(output.data, output.count);
    if (output.count != sizeUncompressed || crcOutput != crcUncompressed)
    {
        qzsysdebug::Debug(true, "qzfile", "uncompressed file '%s' corrupt:  size(%u,%u)  crc32(%u,%u)\n", path,
                          output.count, sizeUncompressed, crcUncompressed, crcOutput);
        return {nullptr, nullptr};
    }

    // This frees the node that compressed refers to, so everything needed from it has been copied
    // by now. It also drops the outer remaps, which must not touch the inner ids.
    file.Clear();
    file.m_Image.Swap(output);
    file.m_Path = path; // names the file in a damage report; a compressed load keeps no path
    const bool parsed = file.ParseChunk(0, nullptr) != 0;
    file.m_Path = qzstring();
    if (!parsed)
    {
        file.Clear();
        ++file.m_ErrorCount;
        return {nullptr, nullptr};
    }
    file.ApplyDictionary();
    return {file.m_Tree.root, &file};
}
