#pragma once
#include "core/types/qztyped_pointer.h"
#include "file/qzpropertyhandler.h"

#include <cstdint>

class qzpropertyhandler_owner;
class qztype;

// Base of the handlers of the top-level sections ("dynamics", "graphics", "sound", "controls"): a count
// of the blocks it absorbs, so that it is popped at the end of its section's block.
class qzpropertyhandler_section : public qzpropertyhandler
{
public:
    qzpropertyhandler_section(qzpropertyparser& parser, qzpropertyhandler_owner& owner, int32_t count = 0);

    bool EndBlock() override; // count 0: finished; else one absorbed block fewer

    int32_t GetCount() const { return m_Count; }

protected:
    // An object of the class named by the value field (narrowed, units above 255 as "?") among root and
    // the classes derived from it; {null, null} with a warning when there is none.
    static qztyped_pointer CreateNamed(const qztype* root, const qzpropertyfield& value);

    // The block start of the sections whose blocks create objects ("dynamics", "graphics"): inside an absorbed
    // block only counts; otherwise creates the named class under root, hands it to the owner through
    // setCurrent (also when creation failed) and append, and pushes the handler that fills its members.
    using owner_hook = void (qzpropertyhandler_owner::*)(const qztyped_pointer&);
    void BeginObjectBlock(const qzpropertyfield (&fields)[3], int32_t mode, const qztype* root, owner_hook setCurrent,
                          owner_hook append);

    qzpropertyhandler_owner& m_Owner;
    int32_t m_Count = 0; // blocks open inside the section that this handler absorbs
};
