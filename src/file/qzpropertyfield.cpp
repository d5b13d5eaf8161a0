/*
 * Gives two readings of a field's units, a hash for lookup and a string copy that can outlive the
 * decoded text.
 */
#include "file/qzpropertyfield.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"

uint64_t qzpropertyfield::GetNameHash() const
{
    return qzstringhash::FromUtf16(GetUnits(), length).value;
}

qzstring qzpropertyfield::ToString() const
{
    qzstring copy;
    if (length > 0)
    {
        copy.AppendRaw(GetUnits(), length);
    }
    return copy;
}
