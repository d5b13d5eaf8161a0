#pragma once
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

// One aircraft of a favourites or recent file: the model's folder name and the configuration and paint scheme
// chosen for it. Element of qzfolder_models; render thread.
class qzfolder_model
{
public:
    QZ_DECLARE_TYPE(qzfolder_model, void, "qzfolder_model");

    static qztype& GetType() { return qztype::Get<qzfolder_model>(); }

    qzstring model_name;
    qzstring configuration;
    qzstring paint_scheme; // "" for the standard scheme
};
