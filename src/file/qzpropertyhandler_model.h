#pragma once
#include "file/qzpropertyhandler.h"

#include <cstdint>

class qzpropertyhandler_owner;

// Root handler of a definition file: pushes the handler of a "dynamics", "graphics", "sound" or
// "controls" block. Blocks of any other name push nothing, so their content reaches this handler too.
// Never finished: it stays on the stack until the caller deletes it.
class qzpropertyhandler_model : public qzpropertyhandler
{
public:
    qzpropertyhandler_model(qzpropertyparser& parser, qzpropertyhandler_owner& owner);

    void BeginBlock(const qzpropertyfield (&fields)[3]) override;

    // The "dynamics", "graphics", "sound" and "controls" blocks met; none means the text held no model (a file
    // whose head was damaged reads as one inner block).
    int32_t GetSectionCount() const { return m_SectionCount; }

private:
    qzpropertyhandler_owner& m_Owner;
    int32_t m_SectionCount = 0;
};
