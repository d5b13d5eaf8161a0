#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qzlink_context.h"
#include "file/qzpropertyhandler_owner.h"
#include "physics/model/modelinformation.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmodel_drawentry.h"
#include "physics/model/qzmodel_inputgraph.h"
#include "physics/model/qzmodel_link.h"
#include "physics/model/qzmodel_membervalues.h"
#include "physics/visual/qzxglscene_base.h"

#include <cstdint>
#include <unordered_map>

class aircraft;
class overview;
class qzgraphics;
class qzmemberbase;
class qzsound;
class qzsoundinstance;
class qzuniverse;
class qzuniverse_state;
class qzstring_path;
class telemetry;
struct qzmatrix3d;
struct qzmodel_view;

// The property part of a reference path: after the first "." (from the start without one) up to the first "["
// or the end; empty when the "[" comes first.
qzstring qzmodel_GetPathProperty(const qzstring& path);

// One message waiting in the model's queue for delivery to its visual nodes and sounds.
struct qzmodel_queuedmessage
{
    uint32_t id = 0;
    uint32_t size = 0;   // payload bytes
    uint32_t offset = 0; // of the payload in the model's message bytes
};

// Who takes one message id. Both lists empty: nobody does, and the id is not offered around again.
struct qzmodel_messageentry
{
    uint32_t id = 0;
    qzlist<qzgraphics*> nodes;
    qzlist<qzsound*> sounds;
};

// One loaded model: the components, visual nodes and sounds its definition creates, its geometry, its
// information record, the references still to resolve while loading, the snapshots that reset it and the
// per-frame queue of messages for its visual nodes and sounds. It owns all of them. While its definition is
// read it is the definition reader's owner. Made and destroyed by the scene; loaded on one thread, then driven
// by the scene's per-frame code; nothing is locked.
class qzmodel : public qzpropertyhandler_owner, public qzmessage_names
{
public:
    // Empty, with its own air-data component; model id -1 until the loader stores the scene's id.
    qzmodel();
    qzmodel(const qzmodel&) = delete;
    qzmodel& operator=(const qzmodel&) = delete;
    ~qzmodel() override;

    // The definition reader's owner.
    int32_t GetMode() const override { return static_cast<int32_t>(m_SectionKind); }

    void SetMode(int32_t mode) override { m_SectionKind = static_cast<uint32_t>(mode); }

    const qztype* GetComponentRoot() const override;
    const qztype* GetGraphicsRoot() const override;
    const qztype* GetSoundRoot() const override;
    void SetCurrentComponent(const qztyped_pointer& object) override;
    void SetCurrentGraphics(const qztyped_pointer& object) override;
    void SetCurrentSound(const qztyped_pointer& object) override;
    void AppendComponent(const qztyped_pointer& object) override;
    void AppendGraphics(const qztyped_pointer& object) override;
    void AppendSound(const qztyped_pointer& object) override;
    void SetComponentProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) override;
    void SetGraphicsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) override;
    void SetControlsProperty(void* object, const qztype& type, const qzstring& name, const qzstring& value) override;
    void SetSoundProperty(const qzstring& name, const qzstring& value) override;

    // ((model id + 1) << 16) | (1024 + index of the name); a new name is appended, so ids never change.
    int32_t GetMessageID(const qzstring& name) override;

    // Reads a definition file into the component, visual-node and sound lists and collects its references in
    // the four link lists (emptied first); nothing else. False, with the reader's error line, when the file
    // could not be read; what was read before an error stays.
    bool LoadDynamics(const qzstring_path& path);

    // Lookups by reference path ("object", "object.property", an index in brackets ignored); names compare as
    // exact UTF-16 unit sequences and the first match in list order wins.
    qzuniverse* FindComponent(const qzstring& path) const; // components, then merged bodies
    // 0: no component of that name; 1: the component, without the property; 2: both.
    int32_t FindComponentProperty(const qzstring& path, qzuniverse*& object, const qzmemberbase*& member) const;
    int32_t FindGraphicsProperty(const qzstring& path, qzgraphics*& object, const qzmemberbase*& member) const;
    int32_t FindSoundProperty(const qzstring& path, qzsound*& object, const qzmemberbase*& member) const;

    // Resolve one collected reference each; what cannot be resolved stays as it was and is logged (most
    // warnings only while the warning flag is set).
    void LinkComponentProperty(const qzmodel_link& link);
    void LinkGraphicsProperty(const qzmodel_link& link);
    void LinkSoundProperty(const qzmodel_link& link);
    void LinkControlsProperty(const qzmodel_link& link);

    qzlist<qzuniverse*>& GetComponents() { return m_Components; }

    qzlist<qzuniverse*>& GetMergedBodies() { return m_MergedBodies; }

    qzlist<qzgraphics*>& GetVisualNodes() { return m_VisualNodes; }

    qzlist<qzsound*>& GetSounds() { return m_Sounds; }

    // Filled by the visual nodes when the model enters the scene.
    qzlist<qzmodel_drawentry, 4>& GetDrawList() { return m_DrawList; }

    qzuniverse* GetCurrentComponent() const { return m_CurrentComponent; }

    qzgraphics* GetCurrentGraphics() const { return m_CurrentGraphics; }

    qzsound* GetCurrentSound() const { return m_CurrentSound; }

    qzmodel_linklist& GetComponentLinks() { return m_ComponentLinks; }

    qzmodel_linklist& GetGraphicsLinks() { return m_GraphicsLinks; }

    qzmodel_linklist& GetSoundLinks() { return m_SoundLinks; }

    qzmodel_linklist& GetControlsLinks() { return m_ControlsLinks; }

    qzlink_context& GetLinkContext() { return m_LinkContext; }

    // The meshes of the geometry file; the scene is made on first use (through the installed scene factory).
    qzxglscene_base& GetGeometry();

    qzlist<int32_t, 16>& GetSceneObjectIDs() { return m_SceneObjectIDs; }

    int32_t GetModelID() const { return m_ModelID; }

    const qzstring& GetName() const { return m_Name; }

    const qzstring& GetDirectory() const { return m_Directory; }

    double GetSizeScale() const { return m_SizeScale; }

    double GetMassScale() const { return m_MassScale; }

    double GetStallScale() const { return m_StallScale; }

    modelinformation& GetInformation() { return m_Information; }

    double GetBoundingRadius() const { return m_BoundingRadius; }

    const qzvector3d& GetBoundingCentre() const { return m_BoundingCentre; }

    double GetHeight() const { return m_Height; }

    uint64_t GetCornerCount() const { return m_CornerCount; }

    aircraft* GetAirData() const { return m_AirData; }

    telemetry* GetTelemetry() const { return m_Telemetry; }

    bool GetWarningFlag() const { return m_WarningFlag; }

    // Composites made while the model is completed, through the installed qzmodel_composites; each logs under
    // "qzmodelmanager". Bodies of rigid linear joints become body systems, bodies of multibody joints chains;
    // their bodies move from the components to the merged bodies, the composites are appended.
    void BuildBodySystems();
    void BuildMultibodyJoints(bool verbose);
    // A swimmer hull for each fuselage (unless it has its own), wing and wheel present on entry, appended.
    void CreateHulls();

    void SetWarningFlag(bool warn) { m_WarningFlag = warn; }

    // Loading (qzmodel_loading.cpp, with qzmodelmanager::LoadModel).

    // The geometry file's name (no folder, no extension) and folder (closing separator included).
    void SetLocation(const qzstring& name, const qzstring& directory)
    {
        m_Name = name;
        m_Directory = directory;
    }

    // Takes the two glider sound instances over; Clear deletes them through the installed services.
    void SetGliderSounds(qzsoundinstance* first, qzsoundinstance* second)
    {
        m_GliderSounds[0] = first;
        m_GliderSounds[1] = second;
    }

    qzsoundinstance* GetGliderSound(int index) const { return m_GliderSounds[index & 1]; }

    // Completes a loaded model: dependent components, body systems, multibody chains, hulls, visual-node scaling,
    // bounds, AfterLoading of nodes then components, graphics preparation and both initial snapshots at time 0.
    void FinishLoading(bool verbose);
    // Box of the visual nodes' geometries: centre, radius (half the diagonal), height (y extent); centre 0 and
    // radius 1 without any box. The corner list is filled on the first run only.
    void ComputeBounds();
    // Merges each visual node's geometries holding two patches or more, then shares every node patch's mesh
    // data, through the installed services (nothing without them).
    void PrepareGraphics();

    const qzvector3d& GetCorner(uint64_t index) const { return m_Corners[index % kMaxCorners]; }

    const qzlist<qzstring, 4>& GetMessageNames() const { return m_MessageNames; }

    static constexpr uint64_t kMaxCorners = 8;

    // The scene's id for the model; message ids asked for later carry it.
    void SetModelID(int32_t id) { m_ModelID = id; }

    // The scale factors the model was loaded with; the loader stores them, the definition writer undoes them.
    void SetScales(double size, double mass, double stall)
    {
        m_SizeScale = size;
        m_MassScale = mass;
        m_StallScale = stall;
    }

    // Writing an edited model back (qzmodel_save.cpp). The definition is written from the initial state, in
    // which the model stays, at the model's own size; what the loader made itself is left out. False, with an
    // error line, when the file could not be written (an old file stays whole).
    bool SaveDefinition(const qzstring_path& path);
    // The information record with its contact points at the model's own size. False, logged, when not written.
    bool SaveInformation(const qzstring_path& path);

    // The loader names the model's telemetry component; the totals feed it.
    void SetTelemetry(telemetry* hub) { m_Telemetry = hub; }

    // Placement, messages and properties by path (qzmodel_placement.cpp). Each walks the component list, then
    // the merged bodies.

    // Queues one message for the visual nodes and sounds; true when a node or sound is known to take the id.
    // A null payload with a non-zero size queues nothing.
    bool QueueMessage(int32_t id, uint32_t size, const void* payload);
    // Hands every queued message to the nodes, then the sounds, that take its id; an id is offered around only
    // once, and one nobody takes is skipped from then on. The queue is emptied, its storage kept.
    void DeliverMessages();
    void Transform(const qzvector3d& translation, const qzmatrix3d& rotation); // Place on every component
    // Back to the initial snapshots, then BeforeReset, Transform and AfterReset.
    void Reset(const qzvector3d& position, const qzmatrix3d& rotation);
    void SetVelocity(const qzvector3d& linear, const qzvector3d& angular);
    // Points the component reference at path in this model at the component called name in target (its
    // components, else its merged bodies; with several of that name the last stays) and records a cross-model
    // link for each. False, nothing recorded, when the path names no component reference or no component
    // bears the name.
    bool LinkObjectProperty(const qzstring& path, qzmodel& target, const qzstring& name);
    // Reads a vector output named by path; (0, 0, 0) when the path names none.
    qzvector3d GetVector3(const qzstring& path) const;
    // Pushes a value into the published function that path names; nothing happens when it names none.
    void SetValue(const qzstring& path, double value) const;

    // Totals, edits and clearing (qzmodel_edit.cpp).

    // Both initial snapshots made anew for the current lists and captured at time 0.
    void CaptureInitialStates();
    // Sums what the components report into the model information (mass, moments, centre of gravity, foremost
    // wing station, camera names) and hands mass, centre and height to the telemetry.
    void ComputeTotals();
    // Saves the current states, returns to the initial state and puts a "Summary" overview at the front of the
    // component list for the editor. Does nothing while an edit is open.
    void BeginEdit();
    // Moves the edited mass and centre of gravity into the "Fuselage" rigid body, removes the overview,
    // rebuilds every component and makes the result the new initial state.
    void EndEdit();
    // Drops the open edit: the overview leaves the list and is destroyed, and both lists get back the states and
    // values they had when the edit began. Nothing while no edit is open.
    void CancelEdit();
    // Within an open edit: every component's values as the model was loaded (before its first edit), the
    // overview's mass and centre of gravity summed from them. Ending the edit keeps them, cancelling it returns
    // to the values from its beginning. False while no edit is open.
    bool RevertEditToLoaded();
    // One view per camera name the components report, appended in their order.
    void CollectCameraViews(qzlist<qzmodel_view, 4>& views);
    // Unloads the model: cross-model links, components, visual nodes, sounds, air data, information, lists and
    // snapshots. The model is empty afterwards, without its air-data component.
    void Clear();

    qzuniverse_state* GetInitialState() const { return m_InitialState; }

    qzuniverse_state* GetInitialMergedState() const { return m_InitialMergedState; }

    qzuniverse_state* GetEditState() const { return m_EditState; }

    qzuniverse_state* GetEditMergedState() const { return m_EditMergedState; }

    // The open edit's overview, airplane or helicopter; null while no edit is open.
    overview* GetEditOverview() const;

private:
    // The overview shows the model information's mass and centre of gravity (behind the foremost leading edge for
    // an airplane).
    void SetOverviewTotals(overview& edit) const;

    // The message-identifier rule and the deferral shared by visual nodes, sounds and controls.
    void SetNodeProperty(void* object, const qzmemberbase& member, const qzstring& value, qzmodel_linklist& links);
    // Steps of the resolvers; each answers whether the reference was resolved.
    bool LinkVisualNode(const qzmodel_link& link);
    bool LinkGeometry(const qzmodel_link& link) const;
    bool LinkGeometryList(const qzmodel_link& link, const qzstring_view& warning) const;
    bool LinkElements(const qzmodel_link& link, bool lists); // false when the member is no array (or list)
    void LinkComponentArray(const qzmodel_link& link) const;
    bool LinkComponentReference(const qzmodel_link& link) const;
    bool LinkSoundInput(const qzmodel_link& link);

    std::unordered_map<uint32_t, qzmodel_messageentry> m_MessageReceivers;
    qzlist<uint8_t, 64> m_MessageBytes;                // payloads queued since the last delivery
    qzlist<qzmodel_queuedmessage, 5> m_QueuedMessages; // in queueing order
    qzlist<qzuniverse*> m_Components;                  // owned; creation order, then the loader's additions
    qzlist<qzuniverse*> m_MergedBodies;                // owned; bodies moved into body systems and chains
    qzlist<qzgraphics*> m_VisualNodes;                 // owned; creation order
    qzlist<qzsound*> m_Sounds;                         // owned; creation order
    qzlist<qzmodel_drawentry, 4> m_DrawList;           // grows by capacity × 3/2 + 4
    qzuniverse_state* m_InitialState = nullptr;        // owned; the component list at time 0
    qzuniverse_state* m_InitialMergedState = nullptr;  // owned; the merged bodies at time 0
    qzuniverse_state* m_EditState = nullptr;           // owned; taken when a model edit begins
    qzuniverse_state* m_EditMergedState = nullptr;     // owned
    qzmodel_membervalues m_LoadedValues;               // both lists' values as loaded, taken when the first edit begins
    qzmodel_membervalues m_EditValues;                 // their values when the open edit began, once it reverted
    qzuniverse* m_CurrentComponent = nullptr;          // being read; null outside loading
    qzgraphics* m_CurrentGraphics = nullptr;           // being read
    qzsound* m_CurrentSound = nullptr;                 // being read; null after an unknown sound class
    uint32_t m_SectionKind = kModeComponents;          // 0 dynamics, 1 graphics, 3 controls
    qzlink_context m_LinkContext;                      // for array and list elements and node pointers
    qzxglscene_base* m_Geometry = nullptr;             // owned; made on first use
    qzlist<int32_t, 16> m_SceneObjectIDs;              // the scene's draw objects of the model
    int32_t m_ModelID = -1;                            // the scene's id; -1 until loaded
    qzlist<qzstring, 4> m_MessageNames;                // index i has id ((model id + 1) << 16) | (1024 + i)
    qzmodel_linklist m_ComponentLinks;                 // references to resolve once the definition is read
    qzmodel_linklist m_GraphicsLinks;
    qzmodel_linklist m_SoundLinks;
    qzmodel_linklist m_ControlsLinks;
    qzmodel_inputgraph m_InputGraph; // the input links made so far, against loops of outputs
    qzstring m_Name;                 // the geometry file's name without folder and extension
    qzstring m_Directory;            // the geometry file's folder, closing separator included
    double m_SizeScale = 1.0;
    double m_MassScale = 1.0;
    double m_StallScale = 1.0;
    modelinformation m_Information;               // defaults until the .qzc file is read
    double m_BoundingRadius = 1.0;                // m, half the visual box's diagonal
    qzvector3d m_BoundingCentre;                  // m, model frame
    double m_Height = 1.0;                        // m, the visual box along y
    uint64_t m_CornerCount = 0;                   // at most kMaxCorners
    qzvector3d m_Corners[kMaxCorners];            // m, of the first visual box computed
    aircraft* m_AirData = nullptr;                // owned; null only when memory ran out
    telemetry* m_Telemetry = nullptr;             // not owned; one of the components, when there is one
    qzsoundinstance* m_GliderSounds[2] = {};      // owned by way of the sound system; gliders only
    bool m_WarningFlag = true;                    // while set, unresolved references are logged
    overview* m_EditOverviewHelicopter = nullptr; // in the component list; at most one of the two is set
    overview* m_EditOverviewAirplane = nullptr;
};
