#pragma once
#include "file/qzpropertyhandler.h"

#include <cstdint>

class qzmemberbase;
class qzpropertyhandler_owner;
class qztype;

// Fills one object of a registered class from the member blocks of its definition block: value texts go
// to the owner's sink for its mode, records, lists and arrays of records get handlers of their own.
// Popped at the end of its own block; blocks it absorbs (unknown names, values) raise the depth so that
// their ends do not pop it.
class qzpropertyhandler_object : public qzpropertyhandler
{
public:
    qzpropertyhandler_object(qzpropertyparser& parser, qzpropertyhandler_owner& owner, const qztype& type, void* object,
                             int32_t depth = 0);

    void BeginBlock(const qzpropertyfield (&fields)[3]) override;
    bool EndBlock() override;

    // One value text for the owner's sink of its current mode (modes other than 0, 1 and 3: nowhere).
    static void HandToSink(qzpropertyhandler_owner& owner, void* object, const qztype& type,
                           const qzpropertyfield& name, const qzpropertyfield& value);

    int32_t GetDepth() const { return m_Depth; }

private:
    qzpropertyhandler_owner& m_Owner;
    const qztype& m_Type;
    void* m_Object = nullptr;
    int32_t m_Depth = 0; // blocks open inside this handler's block that it absorbs
};
