#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <cstdint>

class qzmemberbase;
struct qzmodel_link;

// The model's four reference lists grow by half their capacity plus 4.
using qzmodel_linklist = qzlist<qzmodel_link, 4>;

// One reference read from a definition file and resolved only once the whole file is read, because it may
// name an object defined further down. Kept in the model's link lists; loading thread only.
struct qzmodel_link
{
    // Releases every record's text; the storage stays, so the list refills without allocating.
    static void ClearList(qzmodel_linklist& list);
    // ClearList, then the storage is freed (null data, count and capacity 0).
    static void FreeList(qzmodel_linklist& list);
    // Moves the records into storage of exactly capacity records (texts moved, not copied). A capacity below
    // the count would drop records and is ignored.
    static void Reserve(qzmodel_linklist& list, uint64_t capacity);

    void* object = nullptr;               // the component, visual node or sound that owns the property
    const qzmemberbase* member = nullptr; // the property's descriptor in the object's class
    qzstring value;                       // exactly as it stood in the file
};
