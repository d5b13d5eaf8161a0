#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"

void qzscene::StepWaterSplash(double simulationTime)
{
    for (qzscenemodel* model : physics_groups[0])
    {
        if (model == nullptr)
        {
            continue;
        }
        if (!model->HasWaterSplash() && model->splash_wanted != 0)
        {
            // Until its first contact the model takes contacts as one with maps does, and the water shows no
            // splash, as it does over maps at rest. A model whose maps cannot be made stops asking.
            model->state.splash_active = 1;
            if (!model->HasPendingSplashContact())
            {
                continue;
            }
            if (!model->InitWaterSplash())
            {
                model->splash_wanted = 0;
                continue;
            }
        }
        if (model->HasWaterSplash())
        {
            model->AddWaterSplash();
            model->IntegrateWaterSplash(simulationTime);
        }
    }
}

qzscenemodel* qzscene::FindWaterSplashModel() const
{
    for (qzscenemodel* model : physics_groups[0])
    {
        if (model != nullptr && model->HasWaterSplash())
        {
            return model;
        }
    }
    return nullptr;
}
