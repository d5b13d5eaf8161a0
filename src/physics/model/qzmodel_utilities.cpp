#include "physics/model/qzmodel_utilities.h"

#include "core/qzmemory.h"
#include "core/qztokens.h"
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
