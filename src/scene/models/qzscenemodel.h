#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "physics/model/qzmessagepump.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "scene/models/qzscene_modelservices.h"
#include "scene/models/qzscenemodel_camera.h"
#include "scene/water/qzsplashcontact.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/water/qzxglshader_water_splash.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzmodel;
class qzscene;
class qzscene_object;
class qzuniverse;
class qzuniverse_state;
struct qzmatrix3d;

// One rotation event of a model's frame: an index and its value.
struct qzscenemodel_rotationevent
{
    uint32_t index = 0;
    uint64_t value = 0;
};

// One engine of a placed model, read live: its component and how its rotational speed is read.
struct qzscenemodel_engine
{
    const qzuniverse* component = nullptr;        // the model's
    double (*speed)(const qzuniverse&) = nullptr; // rad/s

    double GetRotationSpeed() const { return component != nullptr && speed != nullptr ? speed(*component) : 0.0; }
};

// What a model's messages publish about it.
struct qzscenemodel_state
{
    static constexpr int32_t kInputCount = 128;
    // status values
    static constexpr int32_t kStatusNormal = 0;
    static constexpr int32_t kStatusInvalidValue = 3; // a state message carried a value that is not finite

    qzvector3d position; // m
    qzvector3d look_position;
    qzvector3d velocity;     // m/s
    qzvector3d acceleration; // m/s²
    qzvector3d angular_rate; // rad/s
    qzquaterniond orientation;
    qzvector3d kind38_vector;
    double vario = 0.0; // m/s
    int32_t status = 0; // 0 normal, 1 and 2 crashed, 3 invalid value
    uint8_t kind17_flag = 0;
    qzvector3d kind17_values;
    double kind19_value = 0.0;
    double airspeed = 0.0; // m/s
    double copilot_position = 0.0;
    double power_position = 0.0;
    double flap_position = 0.0;
    double gear_position = 0.0;
    double brake_position = 0.0;
    double airbrake_position = 0.0;
    double kind34_values[4] = {0.0, 0.0, 0.0, 0.0};
    double turn_rate = 0.0;
    double airspeed_delta = 0.0;
    double vario_previous = 0.0;
    qzlist<qzscenemodel_rotationevent> rotation_events; // emptied at the start of each frame's messages
    qzlist<qzscenemodel_camera> cameras;                // emptied likewise
    double winch_connected = 0.0;
    int32_t input_values[kInputCount] = {};
    uint64_t input_keys[kInputCount] = {};
    uint8_t splash_active = 0;               // contact messages are taken only while set
    qzlist<qzsplashcontact> splash_contacts; // of the last frame, reused once drawn
};

// Values of the model's information record that the simulator reads without reaching into the model.
struct qzscenemodel_values
{
    double scale = 1.0;     // the model's scale against its full-size original
    double mass = 0.0;      // kg
    double wing_span = 0.0; // m
};

// A model placed in the scene: owns its loaded model and keeps its scene-model ID, the state its messages
// publish, its simulated components, the scene objects made from its visual nodes and its message pump. Made by
// the scene's model loading, destroyed by its removal (which takes its objects and lights out of the scene first).
// Render thread, except that the compute thread steps its components between the frame steps.
class qzscenemodel
{
public:
    struct graphics_entry
    {
        qzscene_object* object = nullptr;
        int32_t id = -1;
    };

    static constexpr int32_t kCubeMapSize = 256; // texels a face

    // Takes an ID from the program's pool: -1 (logged) when 255 scene models are in use, and the caller must
    // then destroy the record without placing it.
    qzscenemodel(qzscene* owner, const qzstring_u8& modelName);
    qzscenemodel(const qzscenemodel&) = delete;
    qzscenemodel& operator=(const qzscenemodel&) = delete;
    ~qzscenemodel(); // gives the ID back and frees what the record owns; scene objects are not removed

    bool HasId() const { return id > 0; }

    // Places the model: position and look position, orientation from the rotation, state normal, splash off, the
    // model reset there; then the state is published and pose_changed set.
    void SetPose(const qzvector3d& newPosition, const qzmatrix3d& rotation);
    void SetVelocity(const qzvector3d& newVelocity, const qzvector3d& newAngularRate);
    // Shows or hides the visual-node objects (and point lights); billboards stay as they are.
    void SetVisible(uint8_t isVisible);
    // The model's reflection cube map (256 texels a face) in the current renderer; false, logged, without one.
    bool CreateCubeMap();
    void CopyInputTable(int32_t values[qzscenemodel_state::kInputCount],
                        uint64_t keys[qzscenemodel_state::kInputCount]) const;
    // Writes the time header and the components' records into the own pump and hands it to the scene.
    void SendState(double sceneTime, double wallTime);
    // A record routed to this model (identifier: the low 24 bits; recordLength: payload bytes + 8, all
    // readable). A loaded model's store takes it first; when none of its nodes or sounds wants it, the kind
    // sets the state. False, with nothing changed, when the size does not fit the kind (the caller logs once
    // per buffer).
    bool ReceiveMessage(uint32_t identifier, const uint8_t* payload, int32_t recordLength);

    // Water splash: a wave simulation in two 2048-texel maps used in turn over a square of 16 radii centred on
    // the model. Init makes the maps (cleared to rest, one level each: they are drawn and read at their own size),
    // the integrate shader and the full-screen quad; false, with no maps kept, when either map cannot be made or
    // the model has no size.
    bool InitWaterSplash();
    // Both maps exist: the model takes part in the splash steps and lends its map to the water.
    bool HasWaterSplash() const;
    // A contact waits to be drawn into the maps.
    bool HasPendingSplashContact() const;
    // The add step: draws the pending contacts into the current map and marks them free; sets splash active.
    void AddWaterSplash();
    // The integrate step at the simulator's running time: swaps the maps and evolves the waves into the new one.
    void IntegrateWaterSplash(double now);
    // The step length of an integrate step: now - last, within 0..0.05 s.
    static double ClampSplashStep(double now, double last);
    // One axis of the area centre after the model moved to position: it moves in whole texels of texelSize.
    static double FollowSplashCentre(double centre, double position, double texelSize);
    // The triangles of one contact in map units (0..1 across the area), appended to vertices: an outline's fan
    // around its centroid or a small triangle per point; nothing for other kinds.
    static void AppendSplashContact(const qzsplashcontact& contact, double centreX, double centreY, double areaSize,
                                    uint32_t mapWidth, qzlist<qzrenderer_vertex1>& vertices);

    int32_t id = -1;
    qzstring_u8 name;
    int32_t model_flags = 0;
    uint8_t active = 1;
    uint8_t visible = 1;
    uint8_t remote = 0; // state only from messages (playback, other pilots)
    uint8_t pose_changed = 0;
    qzstring description;
    qzstring display_name;               // the model information's DisplayName
    qzlist<qzscenemodel_engine> engines; // the model's engine components in model order
    qzscenemodel_state state;
    double radius = 0.0;     // m
    qzvector3d wind_term;    // m/s, added to the velocity for the airflow noises
    double speed_min = 0.0;  // m/s
    double speed_max = 50.0; // m/s
    qzscenemodel_values model_values;
    qzuniverse_state* snapshot = nullptr; // owned
    qzlist<qzuniverse*> components;
    qzlist<graphics_entry> graphics_objects;
    qzlist<qzscene_object*> graphics_object_list;
    qzlist<int32_t> light_ids;
    qzmodel* model = nullptr; // owned
    // The {node, geometry} pairs the visual nodes registered when the model was added.
    qzlist<qzscene_modeldrawentry> draw_entries;
    qzmessagepump message_pump{qzmessagepump::kDefaultLimit};
    qzstring_u8 cube_map_commands_name; // "cb_cubemap_model_" + name
    qzrenderer_framebuffer cube_map;    // empty until CreateCubeMap
    qzscene* scene = nullptr;
    qztexture_ref preview;
    qzxglshader_simple_vcolor splash_vcolor_shader;
    double view_values[4] = {0.0, 0.0, 0.0, 1.0};
    uint8_t tow_attached = 0;
    uint8_t winch_attached = 0;
    uint8_t launcher_attached = 0;
    uint8_t winch_started = 0;
    uint8_t launch_started = 0;
    // The water splash: names given here, maps, shader and quad made by InitWaterSplash.
    qzstring_u8 splash_commands_names[2];            // "cb_water_splash_0_" / "_1_" + name
    static constexpr int32_t kSplashMapSize = 2048;  // texels, each edge of both maps
    static constexpr double kSplashAreaRadii = 16.0; // area edge in model radii
    static constexpr double kSplashStepLimit = 0.05; // s, the longest integrate step
    double splash_area_size = 0.0;                   // m, S
    qzvector3d splash_area_centre;                   // m; z is 0
    uint8_t splash_current_map = 0;                  // which map holds the latest state
    double splash_last_time = 0.0;                   // s, of the last integrate step
    uint64_t splash_contacts_drawn = 0;              // outline and point records drawn since made
    // The maps are wanted, but made at the model's first water contact (qzscene::StepWaterSplash): two 2048-texel
    // maps are 32 MB that a flight away from the water never uses.
    uint8_t splash_wanted = 0;
    qzxglshader_water_splash splash_integrate_shader; // "water_splash"
    qzrenderer_mesh splash_quad;                      // "vb_water_quad"
    qzrenderer_framebuffer splash_maps[2];            // "water_splash_0_" / "_1_" + name
    qzlist<qzrenderer_vertex1> splash_vertices;       // scratch of the add step

private:
    bool ReceiveSplashContact(const uint8_t* payload, uint32_t size);
};
