#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztyped_pointer.h"

#include <cstdint>

class qzmemberbase;
class qzstring;

// The property-file loader: reads one file in text, binary or compressed form into an object of a
// registered class, binding blocks and records to members by name hash, and writes objects in the text
// form or as binary images. The caller creates a loader, loads or saves once and destroys it; a loader
// belongs to one thread, and any thread may use a loader of its own.
//
// Damaged input never fails hard: the text reader binds what it finds and skips the rest with
// warnings; the binary reader stops at a damaged record, logs it and answers false. Messages go to the
// module "qzfile_properties".
class qz2file
{
public:
    // Name hash of the root record of a binary file.
    static constexpr uint64_t kRootNameHash = 0xEC5F6D20CB86E3C3ull;
    // Type id of the compressed form's header record: the first 8 bytes of a compressed file.
    static constexpr uint64_t kCompressedTypeId = 0xB7EB3CB7C724FEB5ull;
    // Records and blocks nested deeper than this are skipped: hostile files must not exhaust the stack.
    static constexpr uint32_t kMaxDepth = 256;
    // Units reserved for the text of a saved file.
    static constexpr uint64_t kTextReserve = 32768;

    // Reads the file and fills target.object in place (members absent from the file keep their values).
    // False when the file cannot be read (logged), is shorter than 12 bytes, is binary with a wrong root
    // size or damaged records (logged), or is compressed and cannot be unpacked or read (logged).
    bool LoadFile(const qzstring_path& path, const qztyped_pointer& target);
    // The form test and dispatch on the loaded contents.
    bool DetectForm(const qztyped_pointer& target);
    // Writes the target in the text form through a temporary file, so a failed save keeps the old file. access
    // rules a file that does not exist yet.
    bool SaveFile(const qzstring_path& path, const qztyped_pointer& target,
                  qzsysfile_access access = qzsysfile_access::Shared) const;
    // Writes the bytes of an inner file (text, or an object record) as a compressed file, the same way.
    // False for an empty path, a failed compression (logged) or a failed write (logged).
    static bool SaveCompressed(const qzstring_path& path, const qzlist<uint8_t>& inner);

    // The text form of the target, exactly as SaveFile writes it.
    static void WriteText(qzstring& text, const qztyped_pointer& target);
    // The text reader over UTF-8 (or Latin-1) bytes; always true.
    bool ReadText(const uint8_t* data, uint64_t size, const qztyped_pointer& target) const;

    // Appends a complete binary file (root and object record); answers the bytes appended.
    static uint64_t WriteBinary(qzlist<uint8_t>& bytes, const qztyped_pointer& target);
    // Appends the object record alone (the payload of the compressed form); answers the bytes appended.
    static uint64_t WriteObjectRecord(qzlist<uint8_t>& bytes, const qztyped_pointer& target);
    // Reads the member records in [first, end) of data (offsets from data) into the target. False when a
    // damaged record stopped a level (logged with its offset); what was read before stays.
    bool ReadBinaryMembers(const uint8_t* data, uint64_t size, uint64_t first, uint64_t end,
                           const qztyped_pointer& target) const;

    // Logs the text writer's warning when the value written from valueStart on holds a "]": the format has no
    // escape, so such a value is cut when read back.
    static void WarnUnreadableValue(const qzmemberbase& member, const qzstring& text, uint64_t valueStart);
    // The depth guard of both readers: true while depth is within kMaxDepth, else false with one warning
    // per file (warned holds that state for the reader).
    static bool EnterLevel(uint32_t depth, bool& warned, const qzstring_path& path);
    // The element the next child record of a list or array fills, counted by index: a new one for a
    // list, the index-th one for an array, null past the array's end.
    static void* NextElement(const qzmemberbase& member, void* object, uint64_t& index);

    const qzstring_path& GetPath() const { return m_Path; }

    const qzlist<uint8_t>& GetContents() const { return m_Contents; }

    // The compressed reader replaces the contents by the decompressed bytes.
    qzlist<uint8_t>& GetContents() { return m_Contents; }

private:
    bool ReadCompressed(const qztyped_pointer& target); // the compressed form, entered from DetectForm

    qzstring_path m_Path;       // the file last loaded
    qzlist<uint8_t> m_Contents; // its whole contents
};

// The path followed by a four-character literal such as ".qzd"; nothing is removed or replaced.
qzstring_path qzstring_ConcatLiteral4(const qzstring_path& path, const char (&literal)[5]);
