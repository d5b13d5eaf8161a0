#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>
#include <cstring>

// The message-name table of one model as its components see it when they name their messages: the same name
// always yields the same id within the model. The model record implements it; tests use a plain list.
// Called while the model is loaded or rebuilt, on that thread.
class qzmessage_names
{
public:
    virtual ~qzmessage_names() = default;

    // ((model index + 1) << 16) | (1024 + index of the name), the name appended when new.
    virtual int32_t GetMessageID(const qzstring& name) = 0;
};

// A component's message name: its own name with a suffix such as ".R" appended.
inline qzstring qzmessage_names_Compose(const qzstring& name, const char* suffix)
{
    qzstring text = name;
    text.AppendChars(std::strlen(suffix), suffix);
    return text;
}
