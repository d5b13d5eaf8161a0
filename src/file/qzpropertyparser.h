#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzpropertyhandler;
class qzstring;
class qzstring_path;

// Reader of model definition files (.qzd): turns the block grammar of the text property form into
// events (begin of a block with its three fields, end of a block) for the handler on top of a stack.
// Fields may hold balanced brackets. The parser owns the handlers on its stack; the caller pushes a root
// handler, parses once and deletes what is left with DeleteHandlers (the destructor does it too).
// Messages go to the module "qzfile_properties". Loading thread only.
class qzpropertyparser
{
public:
    // Blocks nested deeper than this stop the file: each level costs a stack frame.
    static constexpr uint32_t kMaxDepth = 256;

    qzpropertyparser() = default;
    qzpropertyparser(const qzpropertyparser&) = delete;
    qzpropertyparser& operator=(const qzpropertyparser&) = delete;

    ~qzpropertyparser() { DeleteHandlers(); }

    // Reads the file (UTF-8, else one unit per byte) and parses its first block. False, with an error
    // line, when the file is missing or empty, has no "<" or its first block is malformed; what the
    // handlers did before the error stays done. Needs a handler on the stack.
    bool ParseFile(const qzstring_path& path);
    // The same over text already in memory; name is the file named in messages.
    bool ParseText(const qzstring& text, const qzstring_path& name);
    // Parses the block whose "<" lies just before position: the position after its ">", or -1 with
    // errorText set.
    int64_t ParseBlock(const qzstring& text, uint64_t position, qzstring& errorText);

    // Takes ownership; a null handler (failed allocation) is ignored.
    void Push(qzpropertyhandler* handler);
    // Deletes the top handler.
    void Pop();
    void DeleteHandlers(); // top first; the stack's storage is freed

    qzpropertyhandler* GetTop() const { return m_Stack.IsEmpty() ? nullptr : m_Stack.Back(); }

    uint64_t GetHandlerCount() const { return m_Stack.GetCount(); }

private:
    qzlist<qzpropertyhandler*, 8> m_Stack; // owned; the top is the last element
    uint32_t m_Depth = 0;                  // blocks open in ParseBlock
};
