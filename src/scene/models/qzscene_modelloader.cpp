#include "scene/models/qzscene_modelloader.h"

#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "physics/model/qzmodelmanager.h"
#include "physics/visual/qzgraphics.h"

static_assert(qzscene_modeldrawentry::kBillboard == int32_t(qzmodel_drawentry::kBillboard) &&
                  qzscene_modeldrawentry::kPointLight == int32_t(qzmodel_drawentry::kPointLight) &&
                  qzscene_modeldrawentry::kCastsShadow == int32_t(qzmodel_drawentry::kGeometry),
              "the model's draw-entry kinds are the scene's");

bool qzscene_modelloader::LoadModel(qzmodel& model, const qzscene_modelload& load) const
{
    const qzstring soundFolder = load.sound_folder != nullptr ? load.sound_folder->ToString() : qzstring();
    // The texture folders travel to the geometry loader as its texture context.
    return qzmodelmanager::LoadModel(model, load.model_id, load.geometry_path, load.definition_path,
                                     load.texture_folders, load.size_scale, load.mass_scale, load.stall_scale,
                                     load.geometry_required != 0, load.glider_sounds != 0, soundFolder,
                                     load.loader_option != 0);
}

void qzscene_modelloader::FinishLoading(qzmodel& model, uint8_t loaderOption) const
{
    model.FinishLoading(loaderOption != 0);
}

void qzscene_modelloader::SetUpDraw(qzmodel& model, qzlist<qzscene_modeldrawentry>& entries) const
{
    // The draw list holds what the nodes registered for this entry into the scene only, so a model that enters a
    // second time does not draw its geometries twice.
    qzlist<qzmodel_drawentry, 4>& drawList = model.GetDrawList();
    drawList.Clear();
    for (qzgraphics* node : model.GetVisualNodes())
    {
        if (node == nullptr)
        {
            continue;
        }
        node->SetUp(model.GetDirectory());
        node->RegisterGeometryUsers(model);
    }
    for (const qzmodel_drawentry& source : drawList)
    {
        qzscene_modeldrawentry entry;
        entry.node = source.node;
        entry.geometry = source.geometry;
        // The kinds are numbered alike on both sides.
        entry.kind = int32_t(source.kind);
        entry.value = source.texture;
        entry.object_slot = source.result;
        entries.PushBack(entry);
    }
}
