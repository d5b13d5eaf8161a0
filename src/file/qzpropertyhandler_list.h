#pragma once
#include "file/qzpropertyhandler_array.h"

// Fills a list of records, emptied by the caller: each element block appends one new element, whatever
// its fields say, and fills it; blocks of elements that could not be appended are absorbed whole. Popped at the
// end of the list's block.
class qzpropertyhandler_list : public qzpropertyhandler_array
{
public:
    using qzpropertyhandler_array::qzpropertyhandler_array;

protected:
    void* NextElement(const qztype* type) override;
};
