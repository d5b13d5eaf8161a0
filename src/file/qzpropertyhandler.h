#pragma once
#include "file/qzpropertyfield.h"

class qzpropertyparser;

// Receiver of the events of a definition file: the begin of a block with its three fields (type, name,
// value) and the end of a block. Handlers sit on the parser's stack, which owns them; a handler pushed
// during BeginBlock receives that block's content and its end. Loading thread only.
class qzpropertyhandler
{
public:
    explicit qzpropertyhandler(qzpropertyparser& parser)
        : m_Parser(parser)
    {
    }

    qzpropertyhandler(const qzpropertyhandler&) = delete;
    qzpropertyhandler& operator=(const qzpropertyhandler&) = delete;
    virtual ~qzpropertyhandler() = default;

    virtual void BeginDocument() {}

    // fields: type, name and value of the block.
    virtual void BeginBlock(const qzpropertyfield (&fields)[3]) { (void)fields; }

    // True when this handler is finished: the parser then deletes it and pops it.
    virtual bool EndBlock() { return false; }

    qzpropertyparser& GetParser() const { return m_Parser; }

private:
    qzpropertyparser& m_Parser;
};
