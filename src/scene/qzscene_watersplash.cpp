/*
 * Advances the water splash of the models in physics group 0 and finds the first model that has
 * one. Null entries are skipped, and each splash is added to before it is integrated.
 */
#include "scene/qzscene.h"
#include "scene/qzscenemodel.h"

void qzscene::StepWaterSplash(double simulationTime)
{
    for (qzscenemodel* model : physics_groups[0])
    {
        if (model != nullptr && model->HasWaterSplash())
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
