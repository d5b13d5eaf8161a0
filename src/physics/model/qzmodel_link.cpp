#include "physics/model/qzmodel_link.h"

void qzmodel_link::ClearList(qzmodel_linklist& list)
{
    list.Clear();
}

void qzmodel_link::FreeList(qzmodel_linklist& list)
{
    list.FreeAll();
}

void qzmodel_link::Reserve(qzmodel_linklist& list, uint64_t capacity)
{
    // qzlist moves each record (its text by qzstring's move) and frees the old block.
    list.Reserve(capacity);
}
