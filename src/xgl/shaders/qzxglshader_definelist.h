#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

// The define texts every OpenGL program is compiled with after its own, such as the reversed-depth switch the
// OpenGL back end sets when its context can run depth from 1 to 0. Process-wide under one mutex; any thread.
class qzxglshader_definelist
{
public:
    static void Add(const qzstring_u8& text);    // unless present
    static void Remove(const qzstring_u8& text); // every entry equal to text; later entries move up
    static void Clear();
    static bool Contains(const qzstring_u8& text);
    static uint32_t Count(const qzstring_u8& text);
    static qzlist<qzstring_u8> GetCopy(); // in order
};
