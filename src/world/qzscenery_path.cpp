/*
 * Tests names by their characters alone and never asks the file system, so a name may pass though
 * no such file exists. The folder test refuses backslashes, so a name written with them must go
 * through the slash conversion first: "a\b" fails, "a/b" passes.
 */
#include "world/qzscenery_path.h"

#include "core/strings/qzstring.h"

#include <cstdint>

bool qzscenery_IsInsideFolder(const qzstring& relative)
{
    const uint64_t length = relative.GetLength();
    // The loop skips empty segments, so a leading slash has to be caught here.
    if (length == 0 || relative[0] == u'/')
    {
        return false;
    }
    int64_t depth = 0; // folders below the start after the segments so far
    uint64_t start = 0;
    // One step past the end counts as a slash, which closes the last segment too.
    for (uint64_t i = 0; i <= length; ++i)
    {
        const char16_t unit = i < length ? relative[i] : u'/';
        if (unit == u'\\' || unit == u':' || unit < 0x20)
        {
            return false;
        }
        if (unit != u'/')
        {
            continue;
        }
        const uint64_t segment = i - start;
        if (segment == 2 && relative[start] == u'.' && relative[start + 1] == u'.')
        {
            // Checked at each step: "a/../../b" goes 1, 0, -1 and fails, though a later folder
            // would bring the depth back to 0.
            if (--depth < 0)
            {
                return false;
            }
        }
        else if (segment != 0 && !(segment == 1 && relative[start] == u'.'))
        {
            ++depth;
        }
        start = i + 1;
    }
    return true;
}

qzstring qzscenery_WithSlashes(const qzstring& relative)
{
    qzstring slashed = relative;
    for (uint64_t i = 0; i < slashed.GetLength(); ++i)
    {
        if (slashed[i] == u'\\')
        {
            slashed[i] = u'/';
        }
    }
    return slashed;
}

bool qzscenery_IsSafeName(const qzstring& name)
{
    const uint64_t length = name.GetLength();
    if (length == 0)
    {
        return false;
    }
    for (uint64_t i = 0; i < length; ++i)
    {
        const char16_t unit = name[i];
        if (unit == u'/' || unit == u'\\' || unit == u':' || unit < 0x20 || unit == 0x7F)
        {
            return false;
        }
        // Refuses two dots anywhere, even in "a..b"; single dots pass.
        if (unit == u'.' && i + 1 < length && name[i + 1] == u'.')
        {
            return false;
        }
    }
    return true;
}
