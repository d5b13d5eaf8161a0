#pragma once
#include "file/qzpropertyhandler.h"

#include <cstdint>

class qzmemberbase;
class qzpropertyhandler_owner;

// Fills a fixed array of records: each element block fills the next element. Element blocks beyond the
// array's length are absorbed whole. Popped at the end of the array's block.
class qzpropertyhandler_array : public qzpropertyhandler
{
public:
    qzpropertyhandler_array(qzpropertyparser& parser, qzpropertyhandler_owner& owner, const qzmemberbase& member,
                            void* object);

    void BeginBlock(const qzpropertyfield (&fields)[3]) override;
    bool EndBlock() override;

    int32_t GetNextIndex() const { return m_NextIndex; }

private:
    qzpropertyhandler_owner& m_Owner;
    const qzmemberbase& m_Member;
    void* m_Object = nullptr; // the object that owns the array
    int32_t m_NextIndex = 0;
    int32_t m_Absorbed = 0; // blocks open inside an element that has no place in the array
};
