#pragma once
#include "file/qzpropertyhandler_section.h"

// The "sound" section: each block directly inside it creates a sound of the class its value field names
// (the owner's current sound, appended to its sounds); every block inside a sound block is one property,
// name and value text, for the owner's sound sink, even when the sound could not be created.
class qzpropertyhandler_sound : public qzpropertyhandler_section
{
public:
    using qzpropertyhandler_section::qzpropertyhandler_section;

    void BeginBlock(const qzpropertyfield (&fields)[3]) override;
};
