#pragma once
#include "scene/models/qzscene_modelservices.h"

// The scene's model services over the model loader and the visual nodes: loads with qzmodelmanager, completes with
// qzmodel::FinishLoading, and sets the nodes up for drawing, turning the model's draw list into the scene's draw
// entries. The program installs one at start (qzscene_modelservices::Set); render thread, between frames.
class qzscene_modelloader : public qzscene_modelservices
{
public:
    bool LoadModel(qzmodel& model, const qzscene_modelload& load) const override;
    void FinishLoading(qzmodel& model, uint8_t loaderOption) const override;
    void SetUpDraw(qzmodel& model, qzlist<qzscene_modeldrawentry>& entries) const override;
};
