/*
 * Empties the loader's lists; the objects are destroyed through their pointers, so nothing else
 * may still use them afterwards.
 */
#include "physics/model/qzmodel_utilities.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qztokens.h"
#include "physics/model/qzuniverse.h"

void qzmodel_ClearTokens(qztokens& tokens)
{
    tokens.Clear();
}

void qzmodel_DeleteObjects(qzlist<qzuniverse*>& objects)
{
    for (qzuniverse* object : objects)
    {
        if (object != nullptr)
        {
            qzmemory_Destroy(object);
        }
    }
    objects.Clear();
}
