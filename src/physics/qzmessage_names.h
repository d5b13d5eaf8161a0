#pragma once
#include <cstdint>

class qzstring;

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
