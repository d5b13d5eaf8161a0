#pragma once
#include <cstdint>

class qzmodelentry;
class qzstring;

// What the aircraft folders need of the picker's model list: its entries in order and a look-up by exact name.
class qzmodellookup
{
public:
    virtual ~qzmodellookup() = default;

    virtual uint64_t GetModelCount() const = 0;
    virtual qzmodelentry* GetModel(uint64_t index) const = 0;
    // The first entry whose name equals name exactly, or null.
    virtual qzmodelentry* FindModel(const qzstring& name) const = 0;
};
