#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"
#include "sim/settings/qzfolder_model.h"

// The root record of folder_favorite_aircraft.qzc and folder_recent_aircraft.qzc. Render thread.
class qzfolder_models
{
public:
    QZ_DECLARE_TYPE(qzfolder_models, void, "qzfolder_models");

    static qztype& GetType() { return qztype::Get<qzfolder_models>(); }

    qzstring folder; // the name written; the reader replaces it by the localised one
    qzstring icon;
    qzlist<qzfolder_model, 4> models;
};
