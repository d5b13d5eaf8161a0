#pragma once
#include "file/qzpropertyhandler_section.h"

// The "controls" section: the first block inside it switches the owner to the controls mode. That block
// is not counted, so its end finishes this handler; later blocks of the section reach the handler below.
class qzpropertyhandler_controls : public qzpropertyhandler_section
{
public:
    using qzpropertyhandler_section::qzpropertyhandler_section;

    void BeginBlock(const qzpropertyfield (&fields)[3]) override;
};
