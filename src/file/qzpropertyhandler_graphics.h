#pragma once
#include "file/qzpropertyhandler_section.h"

// The "graphics" section: each block directly inside it creates a visual node of the class its value field
// names, which the owner keeps as current and appends to its visual nodes; its members are then filled by
// an object handler. A class that cannot be created is warned about and its block absorbed whole.
class qzpropertyhandler_graphics : public qzpropertyhandler_section
{
public:
    using qzpropertyhandler_section::qzpropertyhandler_section;

    void BeginBlock(const qzpropertyfield (&fields)[3]) override;
};
