#pragma once
#include "file/qzpropertyhandler.h"

#include <cstdint>

class qzmemberbase;
class qzpropertyhandler_owner;
class qztype;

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

protected:
    // The element the next element block fills, null when it has no place; type is the element type (null when
    // the member has none).
    virtual void* NextElement(const qztype* type);

    const qzmemberbase& m_Member;
    void* m_Object = nullptr; // the object that owns the array or list

private:
    qzpropertyhandler_owner& m_Owner;
    int32_t m_NextIndex = 0;
    int32_t m_Absorbed = 0; // blocks open inside an element that has no place
};
