#pragma once
#include "file/qzpropertyhandler.h"

#include <cstdint>

class qzmemberbase;
class qzpropertyhandler_owner;

// Fills a list of records, emptied by the caller: each element block appends one new element, whatever
// its fields say, and fills it. Popped at the end of the list's block.
class qzpropertyhandler_list : public qzpropertyhandler
{
public:
    qzpropertyhandler_list(qzpropertyparser& parser, qzpropertyhandler_owner& owner, const qzmemberbase& member,
                           void* object);

    void BeginBlock(const qzpropertyfield (&fields)[3]) override;
    bool EndBlock() override;

private:
    qzpropertyhandler_owner& m_Owner;
    const qzmemberbase& m_Member;
    void* m_Object = nullptr; // the object that owns the list
    int32_t m_Absorbed = 0;   // blocks open inside an element that could not be appended
};
