/*
 * Fills a picker folder from its file and keeps its list of entry pointers, in which a model name
 * appears once. The entries come from the lookup and are shared, not copied.
 */
#include "sim/gui/qzmodelfolder.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "file/qz2file.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodellookup.h"
#include "sim/settings/qzfolder_models.h"

bool qzmodelfolder::LoadFromFile(const qzstring& file, qzmodellookup& lookup)
{
    // Set before the checks, so the folder knows its file even when loading fails.
    path = file;
    const qzstring_path filePath = qzstring_path::ConstructFromString(file);
    if (qzsysfile_GetFileSize(filePath) <= 0)
    {
        return false;
    }
    qzfolder_models record;
    qz2file loader;
    if (!loader.LoadFile(filePath, {&qzfolder_models::GetType(), &record}))
    {
        return false;
    }
    name = record.folder;
    icon = record.icon;
    for (const qzfolder_model& stored : record.models)
    {
        qzmodelentry* entry = lookup.FindModel(stored.model_name);
        if (entry != nullptr)
        {
            Add(entry);
            // The selection is written into the shared entry, even if Add refused it as a
            // duplicate, so the stored model read last decides.
            entry->SelectConfiguration(stored.configuration);
            entry->SelectPaintScheme(stored.paint_scheme);
        }
    }
    return true;
}

bool qzmodelfolder::Add(qzmodelentry* entry)
{
    for (const qzmodelentry* present : models)
    {
        if (present->name == entry->name)
        {
            return false;
        }
    }
    models.PushBack(entry);
    return true;
}

bool qzmodelfolder::Remove(const qzstring& modelName)
{
    for (uint64_t i = 0; i < models.GetCount(); ++i)
    {
        if (models[i]->name == modelName)
        {
            models.RemoveAt(i);
            return true;
        }
    }
    return false;
}
