/*
 * Turns a model's files into a linked, scaled and initialised qzmodel in one pass that stops with
 * false at the first failure. The information file and the geometry are read before the
 * definition, whose links are resolved next. Only then do the components receive the common
 * telemetry and air data, the scaling and their initialisation, and the sounds their samples.
 * Shared geometries are looked for before unused ones are deleted, which is the last step. A
 * failure rolls nothing back, so the model stays partly filled.
 */
#include "physics/model/qzmodelmanager.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztype.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/swimmer.h"
#include "physics/collision/collisionblade.h"
#include "physics/collision/collisionhull.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzmodelmanager_log.h"
#include "physics/model/qzsound.h"
#include "physics/model/qztype_isa.h"
#include "physics/model/qzuniverse.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzxglgeometry_base.h"
#include "physics/visual/qzxglscene_base.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr double kManagerScaleTolerance = 0.001;

// Both ends are clamped: a start past the end gives an empty string, and for a text of 6
// characters, from 4 with count 10 gives the last 2.
qzstring Part(const qzstring& text, uint64_t from, uint64_t count)
{
    from = std::min(from, text.GetLength());
    return qzstring::ConstructFromUtf16(std::min(count, text.GetLength() - from), text.GetData() + from);
}

qzstring Concat(const qzstring& text, const char* tail)
{
    qzstring out = text;
    out.Append(qzstring::ConstructFromChars(64, tail));
    return out;
}

// The callers take a negative size as a missing file and 0 as an existing but empty one.
int64_t FileSize(const qzstring& path)
{
    return qzsysfile_GetFileSize(qzstring_path::ConstructFromString(path));
}

// The member pointer lets one loop serve the four link lists, each with its own Link method, in
// list order.
void ResolveAll(qzmodel& model, qzmodel_linklist& links, void (qzmodel::*resolve)(const qzmodel_link&))
{
    for (const qzmodel_link& link : links)
    {
        (model.*resolve)(link);
    }
}

// The mend of the shared-geometry rule: every geometry that visual-node entries name more than once gets its error
// line, and the load fails instead of ending the program.
bool CheckSharedGeometries(qzmodel& model)
{
    // One list gathers the geometries of all nodes. The count relies on CollectGeometries
    // appending and keeping duplicates: a geometry drawn by two nodes must stand here twice.
    qzlist<qzxglgeometry_base*> listed;
    for (qzgraphics* node : model.GetVisualNodes())
    {
        node->CollectGeometries(listed);
    }
    std::unordered_map<const qzxglgeometry_base*, int32_t> uses;
    for (const qzxglgeometry_base* geometry : listed)
    {
        // A new key starts at 0, so the first use makes it 1 and only a repeated use goes above 1.
        ++uses[geometry];
    }
    bool shared = false;
    // Walking the scene's list instead of the map gives the error lines in scene order, and the
    // loop goes on after a hit so that each shared geometry is named in one run.
    for (const qzxglgeometry_base* geometry : model.GetGeometry().geometries)
    {
        const auto found = uses.find(geometry);
        if (found != uses.end() && found->second > 1)
        {
            qzsysdebug::Debug(true, "qzmodelmanager",
                              "geometry '%s' is used multiple times (%d) in qzgraphics objects.\n", geometry->GetName(),
                              found->second);
            shared = true;
        }
    }
    return !shared;
}

// Geometries no visual node draws, no swimmer floats on and no collision hull or blade is shaped by are deleted from
// the scene.
void RemoveUnusedGeometries(qzmodel& model)
{
    qzlist<qzxglgeometry_base*> used;
    for (qzgraphics* node : model.GetVisualNodes())
    {
        node->CollectGeometries(used);
    }
    for (qzuniverse* component : model.GetComponents())
    {
        // The type test must come before the cast, since static_cast checks nothing itself. A
        // further component type that holds a scene geometry needs its own branch here, or its
        // geometry is deleted below.
        if (qztype_IsA<swimmer>(&component->GetObjectType()))
        {
            used.PushBack(static_cast<swimmer*>(component)->GetGeometry());
        }
        else if (qztype_IsA<collisionhull>(&component->GetObjectType()))
        {
            used.PushBack(static_cast<collisionhull*>(component)->GetGeometry());
        }
        else if (qztype_IsA<collisionblade>(&component->GetObjectType()))
        {
            used.PushBack(static_cast<collisionblade*>(component)->GetGeometry());
        }
    }
    // A geometry used several times collapses to one key, and a null would do no more than sit in
    // the set, which is only searched for the scene's entries.
    const std::unordered_set<const qzxglgeometry_base*> keep(used.begin(), used.end());
    qzlist<qzxglgeometry_base*>& geometries = model.GetGeometry().geometries;
    uint64_t i = 0;
    while (i < geometries.count)
    {
        if (keep.count(geometries.data[i]) != 0)
        {
            ++i;
            continue;
        }
        // Destroyed while the slot still holds the pointer; the removal that follows drops it from
        // the list.
        qzmemory_Destroy(geometries.data[i]);
        // The index stays, because the slot may now hold an entry not yet tested; the loop ends
        // because the count falls instead.
        geometries.RemoveAtSwap(i);
    }
}
} // namespace

bool qzmodelmanager::LoadModel(qzmodel& model, int32_t modelID, const qzstring& geometryPath,
                               const qzstring& definitionPath, const void* textureContext, double sizeScale,
                               double massScale, double stallScale, bool geometryRequired, bool gliderSounds,
                               const qzstring& soundFolder, bool verbose)
{
    // Needed even when the geometry itself is optional, because the model's name and folder are
    // cut from this path.
    if (geometryPath.GetLength() == 0)
    {
        return false;
    }
    if (FileSize(definitionPath) < 1)
    {
        qzmodelmanager_LogError("qzd file '%s' not found. unable to load model.\n", definitionPath);
        return false;
    }
    model.SetWarningFlag(verbose);
    model.SetModelID(modelID);

    // Folder up to the last separator; the name is the rest without its four-character extension.
    uint64_t cut = 0;
    // Ends with cut just past the last separator of either kind; without one it stays 0 and the
    // folder is empty.
    for (uint64_t i = 0; i < geometryPath.GetLength(); ++i)
    {
        if (geometryPath[i] == u'/' || geometryPath[i] == u'\\')
        {
            cut = i + 1;
        }
    }
    const uint64_t rest = geometryPath.GetLength() - cut;
    const qzstring directory = Part(geometryPath, 0, cut);
    // For "planes/kite.abc" cut is 7 and rest is 8, so the name is the 4 characters "kite". A rest
    // below 5 has nothing before the extension and gives an empty name; it also keeps the unsigned
    // rest - 4 from wrapping.
    const qzstring name = rest < 5 ? qzstring() : Part(geometryPath, cut, rest - 4);
    model.SetLocation(name, directory);
    if (verbose)
    {
        qzmodelmanager_LogTwoTexts("    model: (name='%s') (directory='%s')\n", name, directory);
    }

    // Replaces the last four characters: "kite.qzd" has 8, so stem is 4 and the path becomes
    // "kite.qzc". The length test keeps the unsigned subtraction from wrapping on a short path.
    const uint64_t stem = definitionPath.GetLength() > 4 ? definitionPath.GetLength() - 4 : 0;
    const qzstring informationPath = Concat(Part(definitionPath, 0, stem), ".qzc");
    // The information file is optional: when it is missing or empty, the load goes on with the
    // record the model already has.
    if (FileSize(informationPath) > 0)
    {
        if (verbose)
        {
            qzmodelmanager_LogText("    loading configfile '%s'\n", informationPath);
        }
        // A damaged information file fails the load: its reader has said why; half a record would fly wrongly.
        if (!modelinformation::Load(model.GetInformation(), qzstring_path::ConstructFromString(informationPath)))
        {
            qzmodelmanager_LogError("qzc file '%s' could not be read. unable to load model.\n", informationPath);
            return false;
        }
        if (verbose)
        {
            const auto& points = model.GetInformation().m_ContactPoints;
            qzsysdebug::Debug(false, "qzmodelmanager", "      contact points %d:", int32_t(points.count));
            for (const qzvector4d& p : points)
            {
                qzsysdebug::Debug(false, "qzmodelmanager", "  (%.3f %.3f %.3f r=%.3f)", p.x, p.y, p.z, p.w);
            }
            qzsysdebug::Debug(false, "qzmodelmanager", "\n");
        }
    }

    const int64_t geometrySize = FileSize(geometryPath);
    // An empty file passes this test; if geometry is required, the count of loaded geometries
    // below decides.
    if (geometryRequired && geometrySize < 0)
    {
        qzmodelmanager_LogError("geometry '%s' does not exist or does not contain any objects\n", geometryPath);
        return false;
    }
    if (geometrySize >= 0)
    {
        // LoadGeometry appends to the scene, so anything left in it would be mixed with the new
        // geometries.
        model.GetGeometry().Clear();
        const qzmodel_services* services = qzmodel_services::Get();
        // Without services the count is 0, so a required geometry fails the load even though its
        // file exists, while an optional one lets it continue. The negative error codes fall under
        // the same test.
        const int32_t loaded =
            services != nullptr ? services->LoadGeometry(geometryPath, textureContext, model.GetGeometry()) : 0;
        if (geometryRequired && loaded < 1)
        {
            qzmodelmanager_LogError("geometry '%s' does not contain any objects\n", geometryPath);
            return false;
        }
    }

    if (verbose)
    {
        // The format has no line break: the counts logged near the end of the load complete this
        // line.
        qzmodelmanager_LogText("    loading dynamics '%s' = ", definitionPath);
    }
    // A definition its reader rejects (damaged or cut) fails the load rather than flying a partial model.
    if (!model.LoadDynamics(qzstring_path::ConstructFromString(definitionPath)))
    {
        qzmodelmanager_LogError("qzd file '%s' could not be read. unable to load model.\n", definitionPath);
        return false;
    }
    model.SetCurrentComponent(qztyped_pointer{});
    model.SetCurrentGraphics(qztyped_pointer{});
    model.SetCurrentSound(qztyped_pointer{});

    // Links wait until the whole definition has been read, so that the objects they connect are
    // all there.
    ResolveAll(model, model.GetComponentLinks(), &qzmodel::LinkComponentProperty);
    ResolveAll(model, model.GetGraphicsLinks(), &qzmodel::LinkGraphicsProperty);
    ResolveAll(model, model.GetSoundLinks(), &qzmodel::LinkSoundProperty);
    ResolveAll(model, model.GetControlsLinks(), &qzmodel::LinkControlsProperty);

    // The first component with a telemetry supplies the hub for all of them; with none, hub stays
    // null and that null is handed on.
    telemetry* hub = nullptr;
    for (qzuniverse* component : model.GetComponents())
    {
        if (component->GetTelemetry() != nullptr)
        {
            hub = component->GetTelemetry();
            break;
        }
    }
    // May be null: the components are given it all the same, and only its own settings below are
    // skipped.
    aircraft* airData = model.GetAirData();
    for (qzuniverse* component : model.GetComponents())
    {
        component->SetTelemetry(hub);
    }
    for (qzuniverse* component : model.GetComponents())
    {
        component->SetAirData(airData);
    }
    model.SetTelemetry(hub);
    // The model keeps the scales even when they are too close to 1 for the scaling below to run.
    model.SetScales(sizeScale, massScale, stallScale);
    if (airData != nullptr)
    {
        airData->SetTelemetry(hub);
        airData->SetStallingFactor(stallScale);
        airData->SetStallThreshold(0.0);
    }

    // One factor off by more than 0.001 is enough to apply both: a size of 1.0005 counts as 1,
    // while 1.01 scales. The stall scale has no part in this test.
    if (std::fabs(sizeScale - 1.0) > kManagerScaleTolerance || std::fabs(massScale - 1.0) > kManagerScaleTolerance)
    {
        for (qzuniverse* component : model.GetComponents())
        {
            component->ApplyScale(sizeScale, massScale);
        }
        for (qzuniverse* component : model.GetMergedBodies())
        {
            component->ApplyScale(sizeScale, massScale);
        }
        for (qzvector4d& p : model.GetInformation().m_ContactPoints)
        {
            // The radius in w is a length like the position and scales with it: size 2 turns (1,
            // 0, -0.5, r=0.1) into (2, 0, -1, r=0.2).
            p = {p.x * sizeScale, p.y * sizeScale, p.z * sizeScale, p.w * sizeScale};
        }
    }
    // Kept after the scaling, so that the bounds and each Initialise work on scaled components.
    model.ComputeBounds();
    for (qzuniverse* component : model.GetComponents())
    {
        // Components later in the list are not initialised yet at this point, so an Initialise
        // must not count on them.
        component->Initialise();
        component->RegisterMessages(model);
    }
    for (qzsound* sound : model.GetSounds())
    {
        // The model folder passed here is that of the geometry file, not of the definition file.
        sound->LoadSamples(directory, soundFolder);
    }
    // Must run before the unused geometries are removed, as a failed check leaves the scene whole.
    // Without geometries or visual nodes nothing can be shared.
    if (!model.GetGeometry().geometries.IsEmpty() && !model.GetVisualNodes().IsEmpty() && !CheckSharedGeometries(model))
    {
        return false;
    }

    const qzmodel_services* services = qzmodel_services::Get();
    if (gliderSounds && services != nullptr && (model.GetInformation().m_Flags & modelinformation::kGlider) != 0)
    {
        const bool log = model.GetWarningFlag();
        // LoadSound takes the sound folder before the model folder, the reverse of the LoadSamples
        // call above.
        qzsoundinstance* first =
            services->LoadSound(qzstring::ConstructFromChars(10, "glider.wav"), soundFolder, directory, log);
        qzsoundinstance* second =
            services->LoadSound(qzstring::ConstructFromChars(11, "glider2.wav"), soundFolder, directory, log);
        // Either instance may be null when its file gave no sound; both are passed on untested.
        model.SetGliderSounds(first, second);
    }

    if (verbose)
    {
        int32_t ny = 0;
        int32_t nz = 0;
        for (qzuniverse* component : model.GetComponents())
        {
            ny += component->GetContinuousStateCount();
            nz += component->GetDiscreteStateSize();
        }
        qzsysdebug::Debug(false, "qzmodelmanager", "(id=%d) (%u dynamics) (%u graphics) (%u sound) (ny=%d) (nz=%d)\n\n",
                          modelID, uint32_t(model.GetComponents().count), uint32_t(model.GetVisualNodes().count),
                          uint32_t(model.GetSounds().count), ny, nz);
    }
    model.ComputeTotals();
    if (!model.GetGeometry().geometries.IsEmpty())
    {
        // Left to the end, so that every step above still finds the complete scene.
        RemoveUnusedGeometries(model);
    }
    return true;
}
