/*
 * Drives a VR headset through OpenXR without linking against it: the loader library is opened at
 * run time, its functions are looked up by name, and the structures they read are declared by
 * hand. One object owns the instance, the session and what hangs from them. Calls follow OpenXR's
 * order: instance, system, a session for OpenGL or Vulkan, swap chains, then for a frame wait,
 * begin, locate, acquire, release and end. Polled events tell the caller when to begin and end the
 * session. Results are OpenXR codes, and a step that lacks its object or function returns a code
 * instead of calling.
 */
#include "platform/qzplatform_xr.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The few OpenXR declarations used here, written after the Khronos registry's definitions (OpenXR 1.0).
using xr_result = int32_t;
using xr_instance = struct xr_instance_object*;
using xr_system_id = uint64_t;
using xr_void_function = void (*)();
using xr_get_instance_proc_addr = xr_result (*)(xr_instance, const char*, xr_void_function*);

// The kXrType values go into the type field that opens the structures passed by pointer. The
// runtime tells from it which structure it was given, so a tag that does not fit its structure
// spoils the call.
constexpr int32_t kXrTypeInstanceCreateInfo = 3;
constexpr int32_t kXrTypeSystemGetInfo = 4;
constexpr int32_t kXrTypeSystemProperties = 5;
constexpr int32_t kXrTypeViewConfigurationView = 41;
constexpr int32_t kXrFormFactorHeadMountedDisplay = 1;
constexpr int32_t kXrViewConfigurationPrimaryStereo = 2;
constexpr uint64_t kXrApiVersion = (uint64_t(1) << 48) | (uint64_t(0) << 32) | 0u; // 1.0.0

// The layouts from here on must match OpenXR's C declarations byte for byte, the same members in
// the same order and width, because the runtime reads and writes this memory directly. This one is
// embedded by value in xr_instance_create_info and therefore has no type and next of its own.
struct xr_application_info
{
    char application_name[128];
    uint32_t application_version;
    char engine_name[128];
    uint32_t engine_version;
    uint64_t api_version;
};

// The name lists are only pointed to, so the arrays behind them have to live until
// xrCreateInstance has returned.
struct xr_instance_create_info
{
    int32_t type;
    const void* next;
    uint64_t create_flags;
    xr_application_info application_info;
    uint32_t enabled_api_layer_count;
    const char* const* enabled_api_layer_names;
    uint32_t enabled_extension_count;
    const char* const* enabled_extension_names;
};

// Asks for a kind of device, not a particular one; the runtime answers with an id, which is kept
// in m_System.
struct xr_system_get_info
{
    int32_t type;
    const void* next;
    int32_t form_factor;
};

// OpenXR groups the last five members into two nested structures. Written out flat they fall on
// the same offsets, as all of them are 32 bits wide.
struct xr_system_properties
{
    int32_t type;
    void* next;
    xr_system_id system_id;
    uint32_t vendor_id;
    char system_name[256];
    // Height stands before width here, the other way round than in xr_swapchain_create_info.
    // Swapping them would still compile and silently exchange the two limits.
    uint32_t max_swapchain_image_height;
    uint32_t max_swapchain_image_width;
    uint32_t max_layer_count;
    uint32_t orientation_tracking;
    uint32_t position_tracking;
};

struct xr_view_configuration_view
{
    int32_t type;
    void* next;
    // Recommended and largest values alternate, first for the width, then for the height, then for
    // the sample count.
    uint32_t recommended_image_rect_width;
    uint32_t max_image_rect_width;
    uint32_t recommended_image_rect_height;
    uint32_t max_image_rect_height;
    uint32_t recommended_swapchain_sample_count;
    uint32_t max_swapchain_sample_count;
};

using xr_session = struct xr_session_object*;
using xr_space = struct xr_space_object*;
using xr_swapchain = struct xr_swapchain_object*;
using xr_action_set = struct xr_action_set_object*;
using xr_action = struct xr_action_object*;
using xr_path = uint64_t;

constexpr int32_t kXrTypeView = 7;
constexpr int32_t kXrTypeViewLocateInfo = 6;
constexpr int32_t kXrTypeSessionCreateInfo = 8;
constexpr int32_t kXrTypeSwapchainCreateInfo = 9;
constexpr int32_t kXrTypeSessionBeginInfo = 10;
constexpr int32_t kXrTypeViewState = 11;
constexpr int32_t kXrTypeFrameEndInfo = 12;
constexpr int32_t kXrTypeHapticVibration = 13;
constexpr int32_t kXrTypeEventDataBuffer = 16;
constexpr int32_t kXrTypeEventInstanceLossPending = 17;
constexpr int32_t kXrTypeEventSessionStateChanged = 18;
constexpr int32_t kXrTypeActionStateBoolean = 23;
constexpr int32_t kXrTypeActionStateFloat = 24;
constexpr int32_t kXrTypeActionStateVector2f = 25;
constexpr int32_t kXrTypeActionStatePose = 27;
constexpr int32_t kXrTypeActionSetCreateInfo = 28;
constexpr int32_t kXrTypeActionCreateInfo = 29;
constexpr int32_t kXrTypeFrameWaitInfo = 33;
constexpr int32_t kXrTypeCompositionLayerProjection = 35;
constexpr int32_t kXrTypeReferenceSpaceCreateInfo = 37;
constexpr int32_t kXrTypeActionSpaceCreateInfo = 38;
constexpr int32_t kXrTypeSpaceLocation = 42;
constexpr int32_t kXrTypeFrameState = 44;
constexpr int32_t kXrTypeFrameBeginInfo = 46;
constexpr int32_t kXrTypeCompositionLayerProjectionView = 48;
constexpr int32_t kXrTypeInteractionProfileSuggestedBinding = 51;
constexpr int32_t kXrTypeEventInteractionProfileChanged = 52;
constexpr int32_t kXrTypeInteractionProfileState = 53;
constexpr int32_t kXrTypeSwapchainImageAcquireInfo = 55;
constexpr int32_t kXrTypeSwapchainImageWaitInfo = 56;
constexpr int32_t kXrTypeSwapchainImageReleaseInfo = 57;
constexpr int32_t kXrTypeActionStateGetInfo = 58;
constexpr int32_t kXrTypeHapticActionInfo = 59;
constexpr int32_t kXrTypeSessionActionSetsAttachInfo = 60;
constexpr int32_t kXrTypeActionsSyncInfo = 61;
constexpr int32_t kXrTypeGraphicsBindingOpenGLXlib = 1000023001;
constexpr int32_t kXrTypeSwapchainImageOpenGL = 1000023004;
constexpr int32_t kXrTypeGraphicsRequirementsOpenGL = 1000023005;
constexpr int32_t kXrTypeGraphicsBindingVulkan = 1000025000;
constexpr int32_t kXrTypeSwapchainImageVulkan = 1000025001;
constexpr int32_t kXrTypeGraphicsRequirementsVulkan = 1000025002;
constexpr int32_t kXrTypeExtensionProperties = 2;
// Only the session states that call for an action are named; PollEvent reports the remaining ones
// as other.
constexpr int32_t kXrSessionStateReady = 2;
constexpr int32_t kXrSessionStateStopping = 6;
constexpr int32_t kXrSessionStateLossPending = 7;
constexpr int32_t kXrSessionStateExiting = 8;
constexpr int32_t kXrReferenceSpaceLocal = 2;
constexpr int32_t kXrEnvironmentBlendOpaque = 1;
constexpr int32_t kXrActionBoolean = 1;
constexpr int32_t kXrActionFloat = 2;
constexpr int32_t kXrActionVector2f = 3;
constexpr int32_t kXrActionPose = 4;
constexpr int32_t kXrActionVibration = 100;
constexpr uint64_t kXrSwapchainColorAttachment = 0x1;
constexpr uint64_t kXrSwapchainTransferDestination = 0x10;
constexpr uint64_t kXrLocationValid = 0x3; // orientation and position valid
constexpr int64_t kXrInfiniteDuration = 0x7fffffffffffffffLL;
// OpenGL and Vulkan number their formats differently but share the one 64-bit format field. Which
// numbering holds depends on the graphics binding the session was created with, so the two groups
// must not be mixed.
constexpr int64_t kGlRgba8 = 0x8058;
constexpr int64_t kGlSrgb8Alpha8 = 0x8C43;
constexpr int64_t kVkR8G8B8A8Unorm = 37;
constexpr int64_t kVkR8G8B8A8Srgb = 43;
constexpr uint64_t kXrSwapchainMutableFormat = 0x40;

struct xr_quaternion
{
    float x, y, z, w;
};

struct xr_vector3
{
    float x, y, z;
};

// The defaults are the identity, no turn and no shift. They matter because an all-zero quaternion
// is not a rotation, and OpenXR rejects it as an invalid pose.
struct xr_pose
{
    xr_quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    xr_vector3 position{0.0f, 0.0f, 0.0f};
};

// Angles in radians away from the viewing axis. Left and down are negative in an ordinary view,
// for example -0.8, 0.8, 0.8, -0.8 for a symmetric one.
struct xr_fov
{
    float angle_left, angle_right, angle_up, angle_down;
};

// Stands in for the OpenXR structures that have no members besides type and next: the infos for
// waiting for and beginning a frame, and for acquiring and releasing an image.
struct xr_header
{
    int32_t type;
    const void* next;
};

// The graphics binding is not a member; it hangs on next, and its type tag tells the runtime
// whether the session is for OpenGL or Vulkan.
struct xr_session_create_info
{
    int32_t type;
    const void* next;
    uint64_t create_flags;
    xr_system_id system_id;
};

// XR_KHR_opengl_enable on Xlib; the frame-buffer configuration is left empty, which the runtimes on Linux accept.
struct xr_graphics_binding_opengl_xlib
{
    int32_t type;
    const void* next;
    void* display;
    uint32_t visual_id;
    void* fb_config;
    unsigned long drawable;
    void* context;
};

// XR_KHR_vulkan_enable: the session's objects, the version question and one swap-chain image.
struct xr_graphics_binding_vulkan
{
    int32_t type;
    const void* next;
    void* instance;
    void* physical_device;
    void* device;
    uint32_t queue_family_index;
    uint32_t queue_index;
};

struct xr_graphics_requirements_vulkan
{
    int32_t type;
    void* next;
    uint64_t min_api_version;
    uint64_t max_api_version;
};

// The image is a Vulkan handle carried as a 64-bit number. The member order type, next, image is
// shared with xr_swapchain_image_opengl, and CreateEyeSwapchains relies on it when it
// brace-initialises either structure.
struct xr_swapchain_image_vulkan
{
    int32_t type;
    void* next;
    uint64_t image;
};

struct xr_extension_properties
{
    int32_t type;
    void* next;
    char extension_name[128];
    uint32_t extension_version;
};

struct xr_graphics_requirements_opengl
{
    int32_t type;
    void* next;
    uint64_t min_api_version;
    uint64_t max_api_version;
};

struct xr_session_begin_info
{
    int32_t type;
    const void* next;
    int32_t primary_view_configuration;
};

struct xr_reference_space_create_info
{
    int32_t type;
    const void* next;
    int32_t reference_space_type;
    xr_pose pose_in_reference_space;
};

struct xr_swapchain_create_info
{
    int32_t type;
    const void* next;
    uint64_t create_flags;
    uint64_t usage_flags;
    int64_t format;
    uint32_t sample_count;
    uint32_t width;
    uint32_t height;
    uint32_t face_count;
    uint32_t array_size;
    uint32_t mip_count;
};

struct xr_swapchain_image_opengl
{
    int32_t type;
    void* next;
    uint32_t image;
};

// Times are nanoseconds on the runtime's own clock. The predicted display time is the one value
// that ties a frame's calls together: views, hands and the finished frame are meant to use the
// same one.
struct xr_frame_state
{
    int32_t type;
    void* next;
    int64_t predicted_display_time;
    int64_t predicted_display_period;
    uint32_t should_render;
};

struct xr_view_locate_info
{
    int32_t type;
    const void* next;
    int32_t view_configuration_type;
    int64_t display_time;
    xr_space space;
};

struct xr_view_state
{
    int32_t type;
    void* next;
    uint64_t view_state_flags;
};

struct xr_view
{
    int32_t type;
    void* next;
    xr_pose pose;
    xr_fov fov;
};

// OpenXR nests an offset and an extent here; x, y, width and height in a row have the same layout.
struct xr_swapchain_sub_image
{
    xr_swapchain swapchain;
    int32_t x, y, width, height;
    uint32_t image_array_index;
};

struct xr_composition_layer_projection_view
{
    int32_t type;
    const void* next;
    xr_pose pose;
    xr_fov fov;
    xr_swapchain_sub_image sub_image;
};

// Both the views and, one level up, the layer itself are passed by pointer, so they must outlive
// the xrEndFrame call; EndFrame keeps them on its stack.
struct xr_composition_layer_projection
{
    int32_t type;
    const void* next;
    uint64_t layer_flags;
    xr_space space;
    uint32_t view_count;
    const xr_composition_layer_projection_view* views;
};

struct xr_frame_end_info
{
    int32_t type;
    const void* next;
    int64_t display_time;
    int32_t environment_blend_mode;
    uint32_t layer_count;
    const void* const* layers;
};

struct xr_swapchain_image_wait_info
{
    int32_t type;
    const void* next;
    int64_t timeout;
};

// xrPollEvent writes whichever event is next into this one buffer. On the way in, type says that
// it is an empty buffer; on the way out, it names the event that now fills it.
struct xr_event_buffer
{
    int32_t type;
    const void* next;
    uint8_t varying[4000];
};

// Laid over the start of xr_event_buffer. With 64-bit pointers it takes 40 bytes: type and next
// 16, session 8, state with its padding 8, time 8.
struct xr_event_session_state_changed
{
    int32_t type;
    const void* next;
    xr_session session;
    int32_t state;
    int64_t time;
};

struct xr_action_set_create_info
{
    int32_t type;
    const void* next;
    char action_set_name[64];
    char localized_action_set_name[128];
    uint32_t priority;
};

// The subaction paths let one action stand for both hands while its state is still read for each
// hand by itself.
struct xr_action_create_info
{
    int32_t type;
    const void* next;
    char action_name[64];
    int32_t action_type;
    uint32_t count_subaction_paths;
    const xr_path* subaction_paths;
    char localized_action_name[128];
};

struct xr_action_suggested_binding
{
    xr_action action;
    xr_path binding;
};

struct xr_interaction_profile_suggested_binding
{
    int32_t type;
    const void* next;
    xr_path interaction_profile;
    uint32_t count_suggested_bindings;
    const xr_action_suggested_binding* suggested_bindings;
};

struct xr_session_action_sets_attach_info
{
    int32_t type;
    const void* next;
    uint32_t count_action_sets;
    const xr_action_set* action_sets;
};

// A subaction path of 0 is OpenXR's null path and stands for no restriction, so one entry updates
// both hands.
struct xr_active_action_set
{
    xr_action_set action_set;
    xr_path subaction_path;
};

struct xr_actions_sync_info
{
    int32_t type;
    const void* next;
    uint32_t count_active_action_sets;
    const xr_active_action_set* active_action_sets;
};

// Shared by the boolean, float and vector reads; the action has to be of the type that the called
// function reads.
struct xr_action_state_get_info
{
    int32_t type;
    const void* next;
    xr_action action;
    xr_path subaction_path;
};

// OpenXR booleans are 32 bits wide, hence uint32_t. When is_active is 0 nothing feeds the action
// at present, and current_state says nothing about the controller.
struct xr_action_state_boolean
{
    int32_t type;
    void* next;
    uint32_t current_state;
    uint32_t changed_since_last_sync;
    int64_t last_change_time;
    uint32_t is_active;
};

struct xr_action_state_float
{
    int32_t type;
    void* next;
    float current_state;
    uint32_t changed_since_last_sync;
    int64_t last_change_time;
    uint32_t is_active;
};

// OpenXR holds x and y in a nested vector, which has the same layout as the two floats side by
// side.
struct xr_action_state_vector2
{
    int32_t type;
    void* next;
    float x, y;
    uint32_t changed_since_last_sync;
    int64_t last_change_time;
    uint32_t is_active;
};

struct xr_action_state_pose
{
    int32_t type;
    void* next;
    uint32_t is_active;
};

struct xr_action_space_create_info
{
    int32_t type;
    const void* next;
    xr_action action;
    xr_path subaction_path;
    xr_pose pose_in_action_space;
};

// The pose may be used only as far as location_flags marks its parts valid; a located space with
// no flags set is still a successful call.
struct xr_space_location
{
    int32_t type;
    void* next;
    uint64_t location_flags;
    xr_pose pose;
};

struct xr_haptic_action_info
{
    int32_t type;
    const void* next;
    xr_action action;
    xr_path subaction_path;
};

// The duration is in nanoseconds and the amplitude runs from 0 to 1.
struct xr_haptic_vibration
{
    int32_t type;
    const void* next;
    int64_t duration;
    float frequency;
    float amplitude;
};

struct xr_interaction_profile_state
{
    int32_t type;
    void* next;
    xr_path interaction_profile;
};

using xr_get_opengl_requirements = xr_result (*)(xr_instance, xr_system_id, xr_graphics_requirements_opengl*);
using xr_get_vulkan_requirements = xr_result (*)(xr_instance, xr_system_id, xr_graphics_requirements_vulkan*);
using xr_get_vulkan_device = xr_result (*)(xr_instance, xr_system_id, void*, void**);
using xr_enumerate_instance_extensions = xr_result (*)(const char*, uint32_t, uint32_t*, xr_extension_properties*);
using xr_create_session = xr_result (*)(xr_instance, const xr_session_create_info*, xr_session*);
using xr_destroy_session = xr_result (*)(xr_session);
using xr_begin_session = xr_result (*)(xr_session, const xr_session_begin_info*);
using xr_end_session = xr_result (*)(xr_session);
using xr_poll_event = xr_result (*)(xr_instance, xr_event_buffer*);
using xr_create_reference_space = xr_result (*)(xr_session, const xr_reference_space_create_info*, xr_space*);
using xr_destroy_space = xr_result (*)(xr_space);
using xr_enumerate_swapchain_formats = xr_result (*)(xr_session, uint32_t, uint32_t*, int64_t*);
using xr_create_swapchain = xr_result (*)(xr_session, const xr_swapchain_create_info*, xr_swapchain*);
using xr_destroy_swapchain = xr_result (*)(xr_swapchain);
using xr_enumerate_swapchain_images = xr_result (*)(xr_swapchain, uint32_t, uint32_t*, void*);
using xr_acquire_swapchain_image = xr_result (*)(xr_swapchain, const xr_header*, uint32_t*);
using xr_wait_swapchain_image = xr_result (*)(xr_swapchain, const xr_swapchain_image_wait_info*);
using xr_release_swapchain_image = xr_result (*)(xr_swapchain, const xr_header*);
using xr_wait_frame = xr_result (*)(xr_session, const xr_header*, xr_frame_state*);
using xr_begin_frame = xr_result (*)(xr_session, const xr_header*);
using xr_end_frame = xr_result (*)(xr_session, const xr_frame_end_info*);
using xr_locate_views = xr_result (*)(xr_session, const xr_view_locate_info*, xr_view_state*, uint32_t, uint32_t*,
                                      xr_view*);
using xr_string_to_path = xr_result (*)(xr_instance, const char*, xr_path*);
using xr_path_to_string = xr_result (*)(xr_instance, xr_path, uint32_t, uint32_t*, char*);
using xr_create_action_set = xr_result (*)(xr_instance, const xr_action_set_create_info*, xr_action_set*);
using xr_create_action = xr_result (*)(xr_action_set, const xr_action_create_info*, xr_action*);
using xr_suggest_bindings = xr_result (*)(xr_instance, const xr_interaction_profile_suggested_binding*);
using xr_attach_action_sets = xr_result (*)(xr_session, const xr_session_action_sets_attach_info*);
using xr_sync_actions = xr_result (*)(xr_session, const xr_actions_sync_info*);
using xr_get_action_state_boolean = xr_result (*)(xr_session, const xr_action_state_get_info*,
                                                  xr_action_state_boolean*);
using xr_get_action_state_float = xr_result (*)(xr_session, const xr_action_state_get_info*, xr_action_state_float*);
using xr_get_action_state_vector2 = xr_result (*)(xr_session, const xr_action_state_get_info*,
                                                  xr_action_state_vector2*);
using xr_get_action_state_pose = xr_result (*)(xr_session, const xr_action_state_get_info*, xr_action_state_pose*);
using xr_create_action_space = xr_result (*)(xr_session, const xr_action_space_create_info*, xr_space*);
using xr_locate_space = xr_result (*)(xr_space, xr_space, int64_t, xr_space_location*);
using xr_apply_haptic = xr_result (*)(xr_session, const xr_haptic_action_info*, const xr_haptic_vibration*);
using xr_stop_haptic = xr_result (*)(xr_session, const xr_haptic_action_info*);
using xr_get_interaction_profile = xr_result (*)(xr_session, xr_path, xr_interaction_profile_state*);
using glx_get_current = void* (*)();
using glx_get_current_drawable = unsigned long (*)();

// The hands' actions, in the order of the binding table below.
enum xr_hand_action : int32_t
{
    kActGrip,
    kActTrigger,
    kActSqueeze,
    kActStick,
    kActTriggerTouch,
    kActThumbTouch,
    kActTrackpadTouch,
    kActButtonA,
    kActButtonB,
    kActMenu,
    kActStickClick,
    kActSqueezeClick,
    kActHaptic,
    // Sizes kXrActions and m_Actions, both of which are indexed by the values above. A new action
    // goes before this line and needs its row at the same place in kXrActions; a forgotten row
    // would leave a null name at the end of the table.
    kActCount,
};

struct xr_action_description
{
    // Used both as the action's identifier and as the name shown to the user. OpenXR accepts only
    // lower-case letters, digits and a few marks such as the underscore in the identifier, so
    // capitals or spaces here would make the creation fail.
    const char* name;
    int32_t type;
};

// A row's type decides which read function fits: a float action goes through ReadFloat, a boolean
// one through ReadBoolean, and the stick through the vector read in SyncHands. The type must
// change together with the read.
constexpr xr_action_description kXrActions[kActCount] = {
    {"grip", kXrActionPose},
    {"trigger", kXrActionFloat},
    {"squeeze", kXrActionFloat},
    {"stick", kXrActionVector2f},
    {"trigger_touch", kXrActionBoolean},
    {"thumb_touch", kXrActionBoolean},
    {"trackpad_touch", kXrActionBoolean},
    {"button_a", kXrActionBoolean},
    {"button_b", kXrActionBoolean},
    {"menu", kXrActionBoolean},
    {"stick_click", kXrActionBoolean},
    {"squeeze_click", kXrActionBoolean},
    {"haptic", kXrActionVibration},
};

// Suggested bindings: profile, hand ('l', 'r' or 'b' for both), action, input path below the hand.
struct xr_binding
{
    // Rows of one profile must stand together. DefineActions sends the collected rows when this
    // text changes, and a second suggestion for the same profile replaces the first, so a stray
    // row further down would wipe out the earlier ones.
    const char* profile;
    // An 'l' or 'r' row yields one binding and a 'b' row two. The Touch profile, with eight 'b'
    // rows and five one-handed ones, gives 8 * 2 + 5 = 21 bindings.
    char hand;
    // The input does not need to have the action's own type: the simple controller's select click
    // feeds the float trigger, which then reads 0 or 1. Where a profile has only a click for the
    // squeeze, kActSqueezeClick is bound, and the float squeeze stays at 0.
    xr_hand_action action;
    // Starts with a slash, as it is appended directly to "/user/hand/left" or "/user/hand/right".
    // An input that the profile does not have makes the runtime refuse the whole suggestion for
    // that profile, not only the one row.
    const char* path;
};

// clang-format off
constexpr xr_binding kXrBindings[] = {
    {"/interaction_profiles/khr/simple_controller", 'b', kActGrip, "/input/grip/pose"},
    {"/interaction_profiles/khr/simple_controller", 'b', kActTrigger, "/input/select/click"},
    {"/interaction_profiles/khr/simple_controller", 'b', kActMenu, "/input/menu/click"},
    {"/interaction_profiles/khr/simple_controller", 'b', kActHaptic, "/output/haptic"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActGrip, "/input/grip/pose"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActTrigger, "/input/trigger/value"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActTriggerTouch, "/input/trigger/touch"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActSqueeze, "/input/squeeze/value"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActStick, "/input/thumbstick"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActStickClick, "/input/thumbstick/click"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActThumbTouch, "/input/thumbstick/touch"},
    {"/interaction_profiles/oculus/touch_controller", 'l', kActButtonA, "/input/x/click"},
    {"/interaction_profiles/oculus/touch_controller", 'l', kActButtonB, "/input/y/click"},
    {"/interaction_profiles/oculus/touch_controller", 'l', kActMenu, "/input/menu/click"},
    {"/interaction_profiles/oculus/touch_controller", 'r', kActButtonA, "/input/a/click"},
    {"/interaction_profiles/oculus/touch_controller", 'r', kActButtonB, "/input/b/click"},
    {"/interaction_profiles/oculus/touch_controller", 'b', kActHaptic, "/output/haptic"},
    {"/interaction_profiles/valve/index_controller", 'b', kActGrip, "/input/grip/pose"},
    {"/interaction_profiles/valve/index_controller", 'b', kActTrigger, "/input/trigger/value"},
    {"/interaction_profiles/valve/index_controller", 'b', kActTriggerTouch, "/input/trigger/touch"},
    {"/interaction_profiles/valve/index_controller", 'b', kActSqueeze, "/input/squeeze/value"},
    {"/interaction_profiles/valve/index_controller", 'b', kActStick, "/input/thumbstick"},
    {"/interaction_profiles/valve/index_controller", 'b', kActStickClick, "/input/thumbstick/click"},
    {"/interaction_profiles/valve/index_controller", 'b', kActThumbTouch, "/input/thumbstick/touch"},
    {"/interaction_profiles/valve/index_controller", 'b', kActTrackpadTouch, "/input/trackpad/touch"},
    {"/interaction_profiles/valve/index_controller", 'b', kActButtonA, "/input/a/click"},
    {"/interaction_profiles/valve/index_controller", 'b', kActButtonB, "/input/b/click"},
    {"/interaction_profiles/valve/index_controller", 'b', kActHaptic, "/output/haptic"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActGrip, "/input/grip/pose"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActTrigger, "/input/trigger/value"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActSqueezeClick, "/input/squeeze/click"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActStick, "/input/trackpad"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActStickClick, "/input/trackpad/click"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActTrackpadTouch, "/input/trackpad/touch"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActMenu, "/input/menu/click"},
    {"/interaction_profiles/htc/vive_controller", 'b', kActHaptic, "/output/haptic"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActGrip, "/input/grip/pose"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActTrigger, "/input/trigger/value"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActSqueezeClick, "/input/squeeze/click"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActStick, "/input/thumbstick"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActStickClick, "/input/thumbstick/click"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActTrackpadTouch, "/input/trackpad/touch"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActMenu, "/input/menu/click"},
    {"/interaction_profiles/microsoft/motion_controller", 'b', kActHaptic, "/output/haptic"},
};

// clang-format on

xr_pose XrPoseOf(const qzplatform_xr_view& view)
{
    // The quaternion is in the order x, y, z, w on both sides, the order in which LocateViews
    // filled it. Components are narrowed to the floats that OpenXR takes.
    xr_pose pose;
    pose.orientation = {float(view.orientation[0]), float(view.orientation[1]), float(view.orientation[2]),
                        float(view.orientation[3])};
    pose.position = {float(view.position[0]), float(view.position[1]), float(view.position[2])};
    return pose;
}

using xr_create_instance = xr_result (*)(const xr_instance_create_info*, xr_instance*);
using xr_destroy_instance = xr_result (*)(xr_instance);
using xr_result_to_string = xr_result (*)(xr_instance, xr_result, char*);
using xr_get_system = xr_result (*)(xr_instance, const xr_system_get_info*, xr_system_id*);
using xr_get_system_properties = xr_result (*)(xr_instance, xr_system_id, xr_system_properties*);
using xr_enumerate_view_configuration_views = xr_result (*)(xr_instance, xr_system_id, int32_t, uint32_t, uint32_t*,
                                                            xr_view_configuration_view*);
using xr_get_vulkan_extensions = xr_result (*)(xr_instance, xr_system_id, uint32_t, uint32_t*, char*);

// OpenXR through its loader, opened with dlopen; every function fetched through xrGetInstanceProcAddr.
class qzplatform_openxr : public qzplatform_xr
{
public:
    // Opening may fail without any sign here: the object then has no lookup function, Fetch
    // returns null for everything, and CreateInstance answers with kRuntimeUnavailable.
    explicit qzplatform_openxr(const char* libraryName)
    {
        // The loader prints every failed runtime search to the terminal, and a machine without a headset is no
        // fault: the program logs the results it gets. A level the user set is kept.
        setenv("XR_LOADER_DEBUG", "none", 0);
        // RTLD_NOW resolves the library's symbols at once, so an incomplete library fails here and
        // not at some later call. RTLD_LOCAL keeps its symbols out of the lookups of other
        // libraries.
        m_Library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (m_Library != nullptr)
        {
            m_GetProcAddr = reinterpret_cast<xr_get_instance_proc_addr>(dlsym(m_Library, "xrGetInstanceProcAddr"));
        }
    }

    // The order is fixed: the session's objects go first, then the instance, and the library last,
    // because the functions called for the first two live in it.
    ~qzplatform_openxr() override
    {
        DestroySession();
        if (m_Instance != nullptr)
        {
            if (auto destroy = Fetch<xr_destroy_instance>("xrDestroyInstance"))
            {
                destroy(m_Instance);
            }
        }
        if (m_Library != nullptr)
        {
            dlclose(m_Library);
        }
    }

    // The runtime's own text is preferred, but xrResultToString needs an instance. Before there is
    // one, or when the call fails or gives an empty text, the short list in NameWithoutInstance is
    // used, so a failed CreateInstance can still be named.
    qzstring_u8 GetResultName(int32_t result) override
    {
        // 64 bytes is the size OpenXR fixes for result names; xrResultToString takes no length and
        // relies on a buffer of that size.
        char text[64] = {};
        auto toString = m_Instance != nullptr ? Fetch<xr_result_to_string>("xrResultToString") : nullptr;
        if (toString == nullptr || toString(m_Instance, result, text) != kSuccess || text[0] == 0)
        {
            std::snprintf(text, sizeof(text), "%s", NameWithoutInstance(result));
        }
        return qzstring_u8::ConstructFromCString(text);
    }

    // Has to come first, since everything but a few start-up queries depends on m_Instance. The
    // names are cut to fit their 128-byte fields, always with a terminating zero, and the rest of
    // the structure is zero, which means no API layers.
    int32_t CreateInstance(const char* applicationName) override
    {
        auto create = Fetch<xr_create_instance>("xrCreateInstance");
        if (create == nullptr)
        {
            return kRuntimeUnavailable;
        }
        xr_instance_create_info info{};
        info.type = kXrTypeInstanceCreateInfo;
        std::snprintf(info.application_info.application_name, sizeof(info.application_info.application_name), "%s",
                      applicationName);
        std::snprintf(info.application_info.engine_name, sizeof(info.application_info.engine_name), "%s",
                      applicationName);
        info.application_info.api_version = kXrApiVersion;
        // OpenGL support is asked for unconditionally, so a runtime without it refuses the
        // instance. The second slot is free for Vulkan, and the count, not the null, tells the
        // runtime how many names to read.
        const char* extensions[2] = {"XR_KHR_opengl_enable", nullptr};
        info.enabled_extension_count = 1;
        info.enabled_extension_names = extensions;
        // Vulkan's binding only where the runtime offers it: asking for an extension it lacks fails the instance.
        if (OffersExtension("XR_KHR_vulkan_enable"))
        {
            extensions[info.enabled_extension_count++] = "XR_KHR_vulkan_enable";
        }
        return create(&info, &m_Instance);
    }

    // Finds the headset and keeps its id in m_System, which session creation and the Vulkan
    // extension lists need; until this has succeeded they return an error. A machine with a
    // runtime but no headset connected normally fails at xrGetSystem, and that code is returned so
    // that the caller can tell the cases apart.
    int32_t GetSystem(qzstring_u8& name, uint32_t& width, uint32_t& height) override
    {
        if (m_Instance == nullptr)
        {
            return kRuntimeUnavailable;
        }
        auto getSystem = Fetch<xr_get_system>("xrGetSystem");
        auto getProperties = Fetch<xr_get_system_properties>("xrGetSystemProperties");
        auto views = Fetch<xr_enumerate_view_configuration_views>("xrEnumerateViewConfigurationViews");
        if (getSystem == nullptr || getProperties == nullptr || views == nullptr)
        {
            return kRuntimeUnavailable;
        }
        xr_system_get_info info{kXrTypeSystemGetInfo, nullptr, kXrFormFactorHeadMountedDisplay};
        xr_result result = getSystem(m_Instance, &info, &m_System);
        if (result != kSuccess)
        {
            return result;
        }
        xr_system_properties properties{};
        properties.type = kXrTypeSystemProperties;
        result = getProperties(m_Instance, m_System, &properties);
        if (result != kSuccess)
        {
            return result;
        }
        // The last byte is forced to zero so that the conversion cannot run past the array, even
        // if the runtime filled it to the end.
        properties.system_name[sizeof(properties.system_name) - 1] = 0;
        name = qzstring_u8::ConstructFromCString(properties.system_name);
        // Both entries need their type set before the call, as the runtime checks the elements of
        // the array it is about to fill. Primary stereo has exactly two views, so the array of two
        // is large enough without asking for the count first.
        xr_view_configuration_view eyes[2] = {};
        eyes[0].type = kXrTypeViewConfigurationView;
        eyes[1].type = kXrTypeViewConfigurationView;
        uint32_t count = 0;
        result = views(m_Instance, m_System, kXrViewConfigurationPrimaryStereo, 2, &count, eyes);
        if (result != kSuccess)
        {
            return result;
        }
        // The first eye's recommended size is used for both eyes. If no view is reported the size
        // is 0 × 0 although the call returns success.
        width = count > 0 ? eyes[0].recommended_image_rect_width : 0;
        height = count > 0 ? eyes[0].recommended_image_rect_height : 0;
        return kSuccess;
    }

    int32_t CreateSession() override;
    int32_t CreateSwapchains(uint32_t width, uint32_t height, qzlist<uint32_t> (&textures)[2]) override;
    int32_t CreateVulkanSession(const qzplatform_xr_vulkan& binding) override;
    int32_t CreateVulkanSwapchains(uint32_t width, uint32_t height, qzlist<uint64_t> (&images)[2]) override;
    int32_t PollEvent(qzplatform_xr_event& event) override;
    int32_t BeginSession() override;
    int32_t EndSession() override;
    int32_t WaitFrame(int64_t& displayTime) override;
    int32_t BeginFrame() override;
    int32_t LocateViews(int64_t displayTime, qzplatform_xr_view (&views)[2]) override;
    int32_t AcquireImage(int32_t eye, uint32_t& index) override;
    int32_t ReleaseImage(int32_t eye) override;
    int32_t EndFrame(int64_t displayTime, const qzplatform_xr_view (&views)[2], uint32_t width, uint32_t height,
                     bool layer) override;
    int32_t SyncHands(int64_t displayTime, qzplatform_xr_hand (&hands)[2]) override;
    int32_t ApplyHaptics(int32_t hand, int64_t durationNs, float amplitude) override;
    int32_t StopHaptics(int32_t hand) override;
    int32_t Rebase(const double (&position)[3], double yaw) override;

    int32_t GetVulkanInstanceExtensions(qzstring_u8& names) override
    {
        return ReadExtensionList("xrGetVulkanInstanceExtensionsKHR", names);
    }

    int32_t GetVulkanDeviceExtensions(qzstring_u8& names) override
    {
        return ReadExtensionList("xrGetVulkanDeviceExtensionsKHR", names);
    }

private:
    // Looks a function up by its OpenXR name and casts it to F; nothing checks that F matches, so
    // the name and the type must be kept in step by hand. Null means no loader or an unknown
    // function, and callers test for it. While m_Instance is null the loader answers only for the
    // few functions that work without an instance, such as xrCreateInstance.
    template <typename F> F Fetch(const char* name)
    {
        if (m_GetProcAddr == nullptr)
        {
            return nullptr;
        }
        xr_void_function function = nullptr;
        if (m_GetProcAddr(m_Instance, name, &function) != kSuccess)
        {
            return nullptr;
        }
        return reinterpret_cast<F>(function);
    }

    // Serves both Vulkan extension queries, which have the same signature and return one string
    // with the names separated by spaces. It needs the instance and the system id, so it works
    // only after GetSystem. An empty list counts as success and leaves names empty.
    int32_t ReadExtensionList(const char* functionName, qzstring_u8& names)
    {
        names = qzstring_u8();
        auto read = m_Instance != nullptr && m_System != 0 ? Fetch<xr_get_vulkan_extensions>(functionName) : nullptr;
        if (read == nullptr)
        {
            return kFunctionUnsupported;
        }
        uint32_t size = 0;
        xr_result result = read(m_Instance, m_System, 0, &size, nullptr);
        if (result != kSuccess || size == 0)
        {
            return result;
        }
        qzlist<char> buffer;
        // One byte more than the runtime asked for, all zero, so the text is terminated whatever
        // the runtime writes. For a reported size of 40 the buffer has 41 bytes, and only 40 are
        // offered to the call.
        buffer.Resize(uint64_t(size) + 1, 0);
        result = read(m_Instance, m_System, size, &size, buffer.begin());
        if (result == kSuccess)
        {
            names = qzstring_u8::ConstructFromCString(buffer.begin());
        }
        return result;
    }

    // Covers the codes that this class itself returns or that can arise before an instance exists;
    // any other code becomes XR_UNKNOWN_RESULT.
    static const char* NameWithoutInstance(int32_t result)
    {
        switch (result)
        {
        case kSuccess:
            return "XR_SUCCESS";
        case kRuntimeFailure:
            return "XR_ERROR_RUNTIME_FAILURE";
        case kFunctionUnsupported:
            return "XR_ERROR_FUNCTION_UNSUPPORTED";
        case kSwapchainFormatUnsupported:
            return "XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED";
        case kGraphicsDeviceInvalid:
            return "XR_ERROR_GRAPHICS_DEVICE_INVALID";
        case kRuntimeUnavailable:
            return "XR_ERROR_RUNTIME_UNAVAILABLE";
        default:
            return "XR_UNKNOWN_RESULT";
        }
    }

    bool OffersExtension(const char* name);
    // The session's reference space and hands, after its creation.
    int32_t FinishSession();
    int32_t ReadSwapchainFormats(std::vector<int64_t>& offered);
    // One eye's chain of the format with colour-attachment and transfer-destination use and any extra use bits;
    // count receives its image count.
    int32_t CreateSwapchain(int32_t eye, uint32_t width, uint32_t height, int64_t format, uint64_t usage,
                            uint32_t& count);
    // Both eyes' chains, as above, and each chain's images as the graphics API names them (Image is its image
    // structure, imageType the structure's type).
    template <typename Image, typename Name>
    int32_t CreateEyeSwapchains(xr_enumerate_swapchain_images enumerate, uint32_t width, uint32_t height,
                                int64_t format, uint64_t usage, int32_t imageType, qzlist<Name> (&names)[2]);
    int32_t DefineActions();
    int32_t CreateActions();
    int32_t CreateLocalSpace(const xr_pose& pose);
    xr_path ToPath(const char* text);
    bool ReadBoolean(int32_t action, int32_t hand);
    float ReadFloat(int32_t action, int32_t hand);
    void DestroySession();

    // Handle from dlopen, owned by this object; null when the library did not open.
    void* m_Library = nullptr;
    // Points into m_Library and must not be called after dlclose.
    xr_get_instance_proc_addr m_GetProcAddr = nullptr;
    xr_instance m_Instance = nullptr;
    // 0 is OpenXR's null system id and means that GetSystem has not found a headset yet. It
    // outlives the session, so a new session does not need a new search.
    xr_system_id m_System = 0;
    xr_session m_Session = nullptr;
    xr_space m_Space = nullptr; // local: the views and hands are located in it
    // Index 0 is the left eye and 1 the right, the view order of primary stereo. The chains belong
    // to the session and are destroyed with it.
    xr_swapchain m_Swapchains[2] = {nullptr, nullptr};
    // Belongs to the instance, unlike the spaces and chains around it, so DestroySession leaves it
    // and m_Actions untouched.
    xr_action_set m_ActionSet = nullptr;
    xr_action m_Actions[kActCount] = {};
    // The paths of the left and the right hand, filled by DefineActions. They pick the hand
    // wherever an action is read, located or vibrated.
    xr_path m_HandPaths[2] = {0, 0};
    // Grip pose of each hand as a space that can be located; null for a hand whose space could not
    // be created, and its grip is then reported as not valid.
    xr_space m_HandSpaces[2] = {nullptr, nullptr};
};

// 0 is OpenXR's null path, so it serves as the failure value. DefineActions relies on this to
// leave out a single binding whose path was refused.
xr_path qzplatform_openxr::ToPath(const char* text)
{
    xr_path path = 0;
    auto toPath = Fetch<xr_string_to_path>("xrStringToPath");
    if (toPath == nullptr || toPath(m_Instance, text, &path) != kSuccess)
    {
        return 0;
    }
    return path;
}

// Must run on the thread where the OpenGL context is current, because display, drawable and
// context are read from GLX at this moment. A session from before is destroyed only after the
// checks have passed; a call refused by them leaves it as it was.
int32_t qzplatform_openxr::CreateSession()
{
    auto requirements = Fetch<xr_get_opengl_requirements>("xrGetOpenGLGraphicsRequirementsKHR");
    auto create = Fetch<xr_create_session>("xrCreateSession");
    // Searched among the libraries already loaded into the process, so this code needs no link to
    // GLX; a null result means that no GLX is loaded there.
    auto currentContext = reinterpret_cast<glx_get_current>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    auto currentDisplay = reinterpret_cast<glx_get_current>(dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay"));
    auto currentDrawable = reinterpret_cast<glx_get_current_drawable>(dlsym(RTLD_DEFAULT, "glXGetCurrentDrawable"));
    if (m_Instance == nullptr || m_System == 0 || requirements == nullptr || create == nullptr)
    {
        return kRuntimeUnavailable;
    }
    if (currentContext == nullptr || currentDisplay == nullptr || currentDrawable == nullptr ||
        currentContext() == nullptr)
    {
        return kFunctionUnsupported; // not a GLX context (Wayland or EGL): no binding for it here
    }
    DestroySession();
    // The runtime requires this question before the session, whatever the answer.
    xr_graphics_requirements_opengl needs{kXrTypeGraphicsRequirementsOpenGL, nullptr, 0, 0};
    xr_result result = requirements(m_Instance, m_System, &needs);
    if (result != kSuccess)
    {
        return result;
    }
    // The binding is chained to info through next and only has to live until xrCreateSession
    // returns; the context it names has to live as long as the session.
    xr_graphics_binding_opengl_xlib binding{
        kXrTypeGraphicsBindingOpenGLXlib, nullptr, currentDisplay(), 0, nullptr, currentDrawable(), currentContext()};
    xr_session_create_info info{kXrTypeSessionCreateInfo, &binding, 0, m_System};
    result = create(m_Instance, &info, &m_Session);
    if (result != kSuccess)
    {
        // Whatever a failed creation left in the handle is discarded, so that a non-null m_Session
        // can be taken to mean an existing session.
        m_Session = nullptr;
        return result;
    }
    return FinishSession();
}

// The caller brings its own instance, device and queue, which must have been made with the
// extensions that the two GetVulkan...Extensions calls list. As with OpenGL, an earlier session is
// replaced only after the first checks have passed.
int32_t qzplatform_openxr::CreateVulkanSession(const qzplatform_xr_vulkan& binding)
{
    auto requirements = Fetch<xr_get_vulkan_requirements>("xrGetVulkanGraphicsRequirementsKHR");
    auto deviceOf = Fetch<xr_get_vulkan_device>("xrGetVulkanGraphicsDeviceKHR");
    auto create = Fetch<xr_create_session>("xrCreateSession");
    if (m_Instance == nullptr || m_System == 0 || create == nullptr)
    {
        return kRuntimeUnavailable;
    }
    if (requirements == nullptr || deviceOf == nullptr)
    {
        return kFunctionUnsupported; // the runtime has no Vulkan binding
    }
    DestroySession();
    // Asked before the session, as the extension requires, whatever the answer.
    xr_graphics_requirements_vulkan needs{kXrTypeGraphicsRequirementsVulkan, nullptr, 0, 0};
    xr_result result = requirements(m_Instance, m_System, &needs);
    if (result != kSuccess)
    {
        return result;
    }
    // The headset is driven by one adapter; a renderer on another cannot hand it images.
    void* wanted = nullptr;
    result = deviceOf(m_Instance, m_System, binding.instance, &wanted);
    if (result != kSuccess)
    {
        return result;
    }
    // A plain comparison of handles works because the runtime was given the caller's VkInstance
    // and picks the physical device from that instance.
    if (wanted != binding.physical_device)
    {
        return kGraphicsDeviceInvalid;
    }
    xr_graphics_binding_vulkan vulkan{kXrTypeGraphicsBindingVulkan, nullptr,        binding.instance,
                                      binding.physical_device,      binding.device, binding.queue_family,
                                      binding.queue_index};
    xr_session_create_info info{kXrTypeSessionCreateInfo, &vulkan, 0, m_System};
    result = create(m_Instance, &info, &m_Session);
    if (result != kSuccess)
    {
        m_Session = nullptr;
        return result;
    }
    return FinishSession();
}

// The common end of both kinds of session. The local space is essential, since views, hands and
// the submitted layer are all expressed in it, so its failure is returned. It starts at the
// runtime's own origin, the identity pose, until Rebase moves it.
int32_t qzplatform_openxr::FinishSession()
{
    const xr_result result = CreateLocalSpace(xr_pose());
    if (result != kSuccess)
    {
        return result;
    }
    // Without hands the headset still works: a failure here only leaves the controllers out.
    CreateActions();
    return kSuccess;
}

// Works before an instance exists, which is when CreateInstance needs it. Any failure reads as not
// offered, so the caller simply leaves the extension out of its request.
bool qzplatform_openxr::OffersExtension(const char* name)
{
    auto enumerate = Fetch<xr_enumerate_instance_extensions>("xrEnumerateInstanceExtensionProperties");
    uint32_t count = 0;
    if (enumerate == nullptr || enumerate(nullptr, 0, &count, nullptr) != kSuccess || count == 0)
    {
        return false;
    }
    // One entry for each extension counted by the first call. The runtime expects the type to be
    // set in every element before it fills them, so the loop below prepares them all.
    std::vector<xr_extension_properties> offered(count);
    for (xr_extension_properties& entry : offered)
    {
        entry = {};
        entry.type = kXrTypeExtensionProperties;
    }
    if (enumerate(nullptr, count, &count, offered.data()) != kSuccess)
    {
        return false;
    }
    // The second call may report another count than the first, so both it and the array's size
    // bound the search.
    for (uint32_t i = 0; i < count && i < offered.size(); ++i)
    {
        offered[i].extension_name[sizeof(offered[i].extension_name) - 1] = 0;
        if (std::strcmp(offered[i].extension_name, name) == 0)
        {
            return true;
        }
    }
    return false;
}

// Replaces m_Space, at the start of a session and again for Rebase. The new space is created
// before the old one is destroyed, so a failure leaves the session with the space it had and
// tracking goes on.
int32_t qzplatform_openxr::CreateLocalSpace(const xr_pose& pose)
{
    auto create = Fetch<xr_create_reference_space>("xrCreateReferenceSpace");
    auto destroy = Fetch<xr_destroy_space>("xrDestroySpace");
    if (m_Session == nullptr || create == nullptr || destroy == nullptr)
    {
        return kRuntimeUnavailable;
    }
    xr_reference_space_create_info info{kXrTypeReferenceSpaceCreateInfo, nullptr, kXrReferenceSpaceLocal, pose};
    xr_space space = nullptr;
    const xr_result result = create(m_Session, &info, &space);
    if (result != kSuccess)
    {
        return result;
    }
    if (m_Space != nullptr)
    {
        destroy(m_Space);
    }
    m_Space = space;
    return kSuccess;
}

// Makes the action set and its actions and suggests bindings for the controllers in kXrBindings.
// It runs before the set is attached, because OpenXR accepts neither new actions nor new
// suggestions for a set after that.
int32_t qzplatform_openxr::DefineActions()
{
    auto createSet = Fetch<xr_create_action_set>("xrCreateActionSet");
    auto createAction = Fetch<xr_create_action>("xrCreateAction");
    auto suggest = Fetch<xr_suggest_bindings>("xrSuggestInteractionProfileBindings");
    if (createSet == nullptr || createAction == nullptr || suggest == nullptr)
    {
        return kFunctionUnsupported;
    }
    // Needed before the actions are created, as each action is declared with these two paths, and
    // a state can later be asked for only with a path that was declared.
    m_HandPaths[0] = ToPath("/user/hand/left");
    m_HandPaths[1] = ToPath("/user/hand/right");
    xr_action_set_create_info setInfo{};
    setInfo.type = kXrTypeActionSetCreateInfo;
    std::snprintf(setInfo.action_set_name, sizeof(setInfo.action_set_name), "rcsim");
    std::snprintf(setInfo.localized_action_set_name, sizeof(setInfo.localized_action_set_name), "rcsim");
    xr_result result = createSet(m_Instance, &setInfo, &m_ActionSet);
    if (result != kSuccess)
    {
        m_ActionSet = nullptr;
        return result;
    }
    for (int32_t a = 0; a < kActCount; ++a)
    {
        xr_action_create_info info{};
        info.type = kXrTypeActionCreateInfo;
        std::snprintf(info.action_name, sizeof(info.action_name), "%s", kXrActions[a].name);
        std::snprintf(info.localized_action_name, sizeof(info.localized_action_name), "%s", kXrActions[a].name);
        info.action_type = kXrActions[a].type;
        // Every action is declared for both hands, even where a profile binds it for one only; the
        // hand without a binding simply reads as inactive.
        info.count_subaction_paths = 2;
        info.subaction_paths = m_HandPaths;
        result = createAction(m_ActionSet, &info, &m_Actions[a]);
        if (result != kSuccess)
        {
            return result;
        }
    }
    // Each profile is suggested alone: a runtime that does not know one still takes the others.
    const char* profile = nullptr;
    std::vector<xr_action_suggested_binding> bindings;
    // Sends what has been collected for the current profile and empties the list. The runtime's
    // answer is not looked at, so that an unknown profile does not stop the rest. Without a
    // profile or bindings there is nothing to send, which is the case at the first row.
    const auto flush = [&]()
    {
        if (profile != nullptr && !bindings.empty())
        {
            xr_interaction_profile_suggested_binding info{kXrTypeInteractionProfileSuggestedBinding, nullptr,
                                                          ToPath(profile), uint32_t(bindings.size()), bindings.data()};
            suggest(m_Instance, &info);
        }
        bindings.clear();
    };
    for (const xr_binding& binding : kXrBindings)
    {
        if (profile == nullptr || std::strcmp(profile, binding.profile) != 0)
        {
            flush();
            profile = binding.profile;
        }
        // Turns a row into full paths: for 'l' only hand 0 passes the test, for 'r' only hand 1,
        // for 'b' both. The row 'l', kActButtonA, "/input/x/click" becomes
        // "/user/hand/left/input/x/click".
        for (int32_t hand = 0; hand < 2; ++hand)
        {
            if (binding.hand != 'b' && binding.hand != (hand == 0 ? 'l' : 'r'))
            {
                continue;
            }
            char path[256];
            std::snprintf(path, sizeof(path), "%s%s", hand == 0 ? "/user/hand/left" : "/user/hand/right", binding.path);
            const xr_path bound = ToPath(path);
            if (bound != 0)
            {
                bindings.push_back({m_Actions[binding.action], bound});
            }
        }
    }
    // The loop sends a profile only when the next one begins, so the last one in the table is
    // still waiting here.
    flush();
    return kSuccess;
}

// Attaches the action set to the new session and makes a space for each hand's grip. OpenXR allows
// one attachment in a session's life, so this belongs to session creation and is not to be called
// again for the same session.
int32_t qzplatform_openxr::CreateActions()
{
    auto attach = Fetch<xr_attach_action_sets>("xrAttachSessionActionSets");
    auto createSpace = Fetch<xr_create_action_space>("xrCreateActionSpace");
    if (attach == nullptr || createSpace == nullptr)
    {
        return kFunctionUnsupported;
    }
    // Actions and their bindings belong to the instance and are fixed once attached: a later session reuses them.
    if (m_ActionSet == nullptr)
    {
        const xr_result defined = DefineActions();
        if (defined != kSuccess)
        {
            return defined;
        }
    }
    xr_session_action_sets_attach_info attachInfo{kXrTypeSessionActionSetsAttachInfo, nullptr, 1, &m_ActionSet};
    const xr_result result = attach(m_Session, &attachInfo);
    if (result != kSuccess)
    {
        return result;
    }
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        xr_action_space_create_info info{kXrTypeActionSpaceCreateInfo, nullptr, m_Actions[kActGrip], m_HandPaths[hand],
                                         xr_pose()};
        // One hand's failure does not stop the other: its space stays null, SyncHands reports the
        // grip as not valid, and the buttons still work.
        if (createSpace(m_Session, &info, &m_HandSpaces[hand]) != kSuccess)
        {
            m_HandSpaces[hand] = nullptr;
        }
    }
    return kSuccess;
}

// Returns the session's formats in the runtime's order of preference. On success the list has at
// least one entry, which lets CreateSwapchains take the first without a check; an empty answer is
// turned into kRuntimeFailure.
int32_t qzplatform_openxr::ReadSwapchainFormats(std::vector<int64_t>& offered)
{
    auto formats = Fetch<xr_enumerate_swapchain_formats>("xrEnumerateSwapchainFormats");
    if (m_Session == nullptr || formats == nullptr)
    {
        return kRuntimeUnavailable;
    }
    uint32_t count = 0;
    xr_result result = formats(m_Session, 0, &count, nullptr);
    if (result != kSuccess)
    {
        return result;
    }
    offered.assign(count, 0);
    result = formats(m_Session, count, &count, offered.data());
    // Cut to what the second call really wrote, and never grown beyond the space it was given, so
    // that no leftover zeros pass for formats.
    offered.resize(std::min<size_t>(count, offered.size()));
    if (result != kSuccess || offered.empty())
    {
        return result != kSuccess ? result : kRuntimeFailure;
    }
    return kSuccess;
}

// Each eye has a chain of its own with one layer, one face, one mip level and one sample. The
// usage bits are combined: colour attachment 0x1 and transfer destination 0x10 give 0x11, and with
// the mutable-format bit 0x40 they give 0x51. The images are only counted here, because their
// structure depends on the graphics API.
int32_t qzplatform_openxr::CreateSwapchain(int32_t eye, uint32_t width, uint32_t height, int64_t format, uint64_t usage,
                                           uint32_t& count)
{
    auto create = Fetch<xr_create_swapchain>("xrCreateSwapchain");
    auto images = Fetch<xr_enumerate_swapchain_images>("xrEnumerateSwapchainImages");
    count = 0;
    if (m_Session == nullptr || create == nullptr || images == nullptr)
    {
        return kRuntimeUnavailable;
    }
    xr_swapchain_create_info info{kXrTypeSwapchainCreateInfo,
                                  nullptr,
                                  0,
                                  kXrSwapchainColorAttachment | kXrSwapchainTransferDestination | usage,
                                  format,
                                  1,
                                  width,
                                  height,
                                  1,
                                  1,
                                  1};
    const xr_result result = create(m_Session, &info, &m_Swapchains[eye]);
    if (result != kSuccess)
    {
        m_Swapchains[eye] = nullptr;
        return result;
    }
    // Zero capacity and no array ask for the count only. If this fails the chain exists
    // nevertheless and remains in m_Swapchains for DestroySession to remove.
    return images(m_Swapchains[eye], 0, &count, nullptr);
}

template <typename Image, typename Name>
int32_t qzplatform_openxr::CreateEyeSwapchains(xr_enumerate_swapchain_images enumerate, uint32_t width, uint32_t height,
                                               int64_t format, uint64_t usage, int32_t imageType,
                                               qzlist<Name> (&names)[2])
{
    // Stops at the first failure. A chain already made for the left eye is kept in m_Swapchains
    // until DestroySession, and the left eye's names stay filled although the call as a whole
    // failed, so the lists are to be used only on success.
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        names[eye].Clear();
        uint32_t imageCount = 0;
        xr_result result = CreateSwapchain(eye, width, height, format, usage, imageCount);
        if (result != kSuccess)
        {
            return result;
        }
        // Every element carries its type tag before the runtime fills in the image. Image must
        // have exactly the members type, next and image for this initialiser to fit.
        std::vector<Image> chain(imageCount, Image{imageType, nullptr, 0});
        result = enumerate(m_Swapchains[eye], imageCount, &imageCount, chain.data());
        if (result != kSuccess)
        {
            return result;
        }
        for (uint32_t i = 0; i < imageCount && i < chain.size(); ++i)
        {
            // The order is the runtime's and must be kept: the index that AcquireImage returns
            // selects from this list. The images belong to the chain, so the caller must not
            // delete them.
            names[eye].PushBack(chain[i].image);
        }
    }
    return kSuccess;
}

// Needs a session made by CreateSession, since the formats are compared with OpenGL's numbers.
// Each list receives the texture names of one eye's chain.
int32_t qzplatform_openxr::CreateSwapchains(uint32_t width, uint32_t height, qzlist<uint32_t> (&textures)[2])
{
    auto images = Fetch<xr_enumerate_swapchain_images>("xrEnumerateSwapchainImages");
    std::vector<int64_t> offered;
    xr_result result = ReadSwapchainFormats(offered);
    if (result != kSuccess || images == nullptr)
    {
        return result != kSuccess ? result : kRuntimeUnavailable;
    }
    // The eye targets are plain 8-bit RGBA: the same format copies without a conversion.
    int64_t format = offered[0];
    // A later match overrides an earlier one, so the last format in this list is the favourite.
    // When both are offered kGlRgba8 wins, when only kGlSrgb8Alpha8 is offered that is taken, and
    // with neither the runtime's first format stays.
    for (const int64_t wanted : {kGlSrgb8Alpha8, kGlRgba8})
    {
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end())
        {
            format = wanted;
        }
    }
    return CreateEyeSwapchains<xr_swapchain_image_opengl>(images, width, height, format, 0, kXrTypeSwapchainImageOpenGL,
                                                          textures);
}

// The counterpart for a session made by CreateVulkanSession; the lists receive VkImage handles as
// 64-bit numbers. Unlike the OpenGL way it does not fall back to an arbitrary format, because the
// renderer's views fit only the two that are tried.
int32_t qzplatform_openxr::CreateVulkanSwapchains(uint32_t width, uint32_t height, qzlist<uint64_t> (&images)[2])
{
    auto enumerate = Fetch<xr_enumerate_swapchain_images>("xrEnumerateSwapchainImages");
    std::vector<int64_t> offered;
    xr_result result = ReadSwapchainFormats(offered);
    if (result != kSuccess || enumerate == nullptr)
    {
        return result != kSuccess ? result : kRuntimeUnavailable;
    }
    const auto offers = [&offered](int64_t format)
    { return std::find(offered.begin(), offered.end(), format) != offered.end(); };
    // The renderer draws R8G8B8A8_UNORM views; an sRGB chain takes them when its format may change.
    int64_t format = kVkR8G8B8A8Unorm;
    uint64_t usage = 0;
    if (!offers(kVkR8G8B8A8Unorm))
    {
        if (!offers(kVkR8G8B8A8Srgb))
        {
            return kSwapchainFormatUnsupported;
        }
        format = kVkR8G8B8A8Srgb;
        // Without this bit the images would allow only views of their own format, and the
        // renderer's UNORM views of an sRGB image would not be permitted.
        usage = kXrSwapchainMutableFormat;
    }
    return CreateEyeSwapchains<xr_swapchain_image_vulkan>(enumerate, width, height, format, usage,
                                                          kXrTypeSwapchainImageVulkan, images);
}

// Takes one event from the runtime's queue and reduces it to what the program acts on. An empty
// queue gives kEventUnavailable, which is also the answer without an instance, so a caller that
// polls until the result is no longer kSuccess comes to an end in both cases.
int32_t qzplatform_openxr::PollEvent(qzplatform_xr_event& event)
{
    event = qzplatform_xr_event::none;
    auto poll = Fetch<xr_poll_event>("xrPollEvent");
    if (m_Instance == nullptr || poll == nullptr)
    {
        return kEventUnavailable;
    }
    // Prepared afresh for each call: the runtime overwrites the type with that of the event, and a
    // buffer used again would no longer carry the tag that xrPollEvent expects.
    xr_event_buffer buffer{};
    buffer.type = kXrTypeEventDataBuffer;
    const xr_result result = poll(m_Instance, &buffer);
    if (result != kSuccess)
    {
        return result;
    }
    switch (buffer.type)
    {
    case kXrTypeEventSessionStateChanged:
    {
        xr_event_session_state_changed changed{};
        // Copied rather than cast, which keeps clear of reading the buffer through an unrelated
        // type. The event's own type has been checked by the case, so its bytes do have this
        // layout.
        std::memcpy(&changed, &buffer, sizeof(changed));
        if (changed.state == kXrSessionStateReady)
        {
            event = qzplatform_xr_event::session_ready;
        }
        else if (changed.state == kXrSessionStateStopping)
        {
            event = qzplatform_xr_event::session_stopping;
        }
        else if (changed.state == kXrSessionStateExiting || changed.state == kXrSessionStateLossPending)
        {
            // An ending session and a session about to be lost are treated alike, and so is the
            // loss of the whole instance below: the caller is asked to stop using the headset.
            event = qzplatform_xr_event::exit_requested;
        }
        else
        {
            event = qzplatform_xr_event::other;
        }
        break;
    }
    case kXrTypeEventInstanceLossPending:
        event = qzplatform_xr_event::exit_requested;
        break;
    case kXrTypeEventInteractionProfileChanged:
        event = qzplatform_xr_event::profile_changed;
        break;
    default:
        event = qzplatform_xr_event::other;
        break;
    }
    return kSuccess;
}

// Allowed only after session_ready was polled; the runtime refuses it in any other state. It
// settles the two-view stereo configuration that LocateViews and EndFrame use.
int32_t qzplatform_openxr::BeginSession()
{
    auto begin = Fetch<xr_begin_session>("xrBeginSession");
    if (m_Session == nullptr || begin == nullptr)
    {
        return kRuntimeUnavailable;
    }
    xr_session_begin_info info{kXrTypeSessionBeginInfo, nullptr, kXrViewConfigurationPrimaryStereo};
    return begin(m_Session, &info);
}

// The answer to session_stopping; in other states the runtime returns an error. The session object
// itself remains and is removed by DestroySession.
int32_t qzplatform_openxr::EndSession()
{
    auto end = Fetch<xr_end_session>("xrEndSession");
    return m_Session != nullptr && end != nullptr ? end(m_Session) : kRuntimeUnavailable;
}

// Blocks until the runtime wants the next frame to start, which is what paces the render loop. The
// time returned is when the frame is expected to be seen; it goes on to LocateViews, SyncHands and
// EndFrame.
int32_t qzplatform_openxr::WaitFrame(int64_t& displayTime)
{
    auto wait = Fetch<xr_wait_frame>("xrWaitFrame");
    if (m_Session == nullptr || wait == nullptr)
    {
        return kRuntimeUnavailable;
    }
    const xr_header info{kXrTypeFrameWaitInfo, nullptr};
    // Starts at zero, so displayTime is overwritten even when the call fails and is meaningful
    // only with a successful result.
    xr_frame_state state{kXrTypeFrameState, nullptr, 0, 0, 0};
    const xr_result result = wait(m_Session, &info, &state);
    displayTime = state.predicted_display_time;
    return result;
}

// Follows a WaitFrame and must be matched by an EndFrame. The runtime's code is passed on as it
// is, including positive ones such as XR_FRAME_DISCARDED, which report a success with a remark.
int32_t qzplatform_openxr::BeginFrame()
{
    auto begin = Fetch<xr_begin_frame>("xrBeginFrame");
    if (m_Session == nullptr || begin == nullptr)
    {
        return kRuntimeUnavailable;
    }
    const xr_header info{kXrTypeFrameBeginInfo, nullptr};
    return begin(m_Session, &info);
}

// Predicts where both eyes will be at displayTime, in m_Space. The caller draws with these views
// and hands the same ones to EndFrame. On any failure the caller's views are left unchanged.
int32_t qzplatform_openxr::LocateViews(int64_t displayTime, qzplatform_xr_view (&views)[2])
{
    auto locate = Fetch<xr_locate_views>("xrLocateViews");
    if (m_Session == nullptr || m_Space == nullptr || locate == nullptr)
    {
        return kRuntimeUnavailable;
    }
    xr_view_locate_info info{kXrTypeViewLocateInfo, nullptr, kXrViewConfigurationPrimaryStereo, displayTime, m_Space};
    xr_view_state state{kXrTypeViewState, nullptr, 0};
    xr_view located[2] = {};
    located[0].type = kXrTypeView;
    located[1].type = kXrTypeView;
    uint32_t count = 0;
    const xr_result result = locate(m_Session, &info, &state, 2, &count, located);
    // Both eyes or nothing: a success with fewer than two views is turned into kRuntimeFailure, as
    // the loop below reads both entries.
    if (result != kSuccess || count < 2)
    {
        return result != kSuccess ? result : kRuntimeFailure;
    }
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        const xr_pose& pose = located[eye].pose;
        views[eye].position[0] = pose.position.x;
        views[eye].position[1] = pose.position.y;
        views[eye].position[2] = pose.position.z;
        views[eye].orientation[0] = pose.orientation.x;
        views[eye].orientation[1] = pose.orientation.y;
        views[eye].orientation[2] = pose.orientation.z;
        views[eye].orientation[3] = pose.orientation.w;
        views[eye].angle_left = located[eye].fov.angle_left;
        views[eye].angle_right = located[eye].fov.angle_right;
        views[eye].angle_up = located[eye].fov.angle_up;
        views[eye].angle_down = located[eye].fov.angle_down;
    }
    return kSuccess;
}

// Gives the index, into the eye's image list, of the image to draw next. Acquiring only names the
// image; the compositor may still be reading it, so drawing has to wait for the second call. A
// finished image goes back through ReleaseImage. Eye 0 is the left one and any other value counts
// as the right.
int32_t qzplatform_openxr::AcquireImage(int32_t eye, uint32_t& index)
{
    auto acquire = Fetch<xr_acquire_swapchain_image>("xrAcquireSwapchainImage");
    auto wait = Fetch<xr_wait_swapchain_image>("xrWaitSwapchainImage");
    xr_swapchain chain = m_Swapchains[eye == 0 ? 0 : 1];
    if (chain == nullptr || acquire == nullptr || wait == nullptr)
    {
        return kRuntimeUnavailable;
    }
    const xr_header info{kXrTypeSwapchainImageAcquireInfo, nullptr};
    const xr_result result = acquire(chain, &info, &index);
    if (result != kSuccess)
    {
        return result;
    }
    // Without a time limit the wait cannot end with a timeout, so the caller has no half-acquired
    // image to deal with in that case.
    const xr_swapchain_image_wait_info waitInfo{kXrTypeSwapchainImageWaitInfo, nullptr, kXrInfiniteDuration};
    return wait(chain, &waitInfo);
}

// To be called after the drawing commands for the image have been submitted and before EndFrame,
// since the runtime shows the image released last in each chain.
int32_t qzplatform_openxr::ReleaseImage(int32_t eye)
{
    auto release = Fetch<xr_release_swapchain_image>("xrReleaseSwapchainImage");
    xr_swapchain chain = m_Swapchains[eye == 0 ? 0 : 1];
    if (chain == nullptr || release == nullptr)
    {
        return kRuntimeUnavailable;
    }
    const xr_header info{kXrTypeSwapchainImageReleaseInfo, nullptr};
    return release(chain, &info);
}

// Closes the frame opened by BeginFrame and must be called even when nothing was drawn; layer is
// then false, and the frame ends with no layers. The views must be those the images were drawn
// with, because the runtime corrects the picture for head movement from exactly these poses.
int32_t qzplatform_openxr::EndFrame(int64_t displayTime, const qzplatform_xr_view (&views)[2], uint32_t width,
                                    uint32_t height, bool layer)
{
    auto end = Fetch<xr_end_frame>("xrEndFrame");
    if (m_Session == nullptr || end == nullptr)
    {
        return kRuntimeUnavailable;
    }
    xr_composition_layer_projection_view projected[2] = {};
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        projected[eye].type = kXrTypeCompositionLayerProjectionView;
        projected[eye].pose = XrPoseOf(views[eye]);
        projected[eye].fov = {float(views[eye].angle_left), float(views[eye].angle_right), float(views[eye].angle_up),
                              float(views[eye].angle_down)};
        // The picture lies at the corner 0, 0 of the image with the given size, so width and
        // height must not exceed those the chain was created with.
        projected[eye].sub_image = {m_Swapchains[eye], 0, 0, int32_t(width), int32_t(height), 0};
    }
    // The poses are read relative to m_Space, the space LocateViews used. A Rebase between the two
    // calls would give the same numbers another meaning, so it belongs between frames.
    xr_composition_layer_projection projection{kXrTypeCompositionLayerProjection, nullptr, 0, m_Space, 2, projected};
    const void* layers[1] = {&projection};
    // A layer that refers to a missing chain would fail the whole call, so without both chains the
    // frame ends empty.
    const bool withLayer = layer && m_Swapchains[0] != nullptr && m_Swapchains[1] != nullptr;
    xr_frame_end_info info{kXrTypeFrameEndInfo, nullptr,
                           displayTime,         kXrEnvironmentBlendOpaque,
                           withLayer ? 1u : 0u, withLayer ? layers : nullptr};
    return end(m_Session, &info);
}

// Reads the state stored by the last xrSyncActions and so belongs after it. A missing function, an
// action not created, a failed read and an inactive input all come out as not pressed.
bool qzplatform_openxr::ReadBoolean(int32_t action, int32_t hand)
{
    auto get = Fetch<xr_get_action_state_boolean>("xrGetActionStateBoolean");
    if (get == nullptr || m_Actions[action] == nullptr)
    {
        return false;
    }
    xr_action_state_get_info info{kXrTypeActionStateGetInfo, nullptr, m_Actions[action], m_HandPaths[hand]};
    xr_action_state_boolean state{kXrTypeActionStateBoolean, nullptr, 0, 0, 0, 0};
    return get(m_Session, &info, &state) == kSuccess && state.is_active != 0 && state.current_state != 0;
}

// The same for analogue inputs, with 0 as the value at rest. Inactive counts as 0 too, so a
// controller that drops out does not leave a trigger pulled.
float qzplatform_openxr::ReadFloat(int32_t action, int32_t hand)
{
    auto get = Fetch<xr_get_action_state_float>("xrGetActionStateFloat");
    if (get == nullptr || m_Actions[action] == nullptr)
    {
        return 0.0f;
    }
    xr_action_state_get_info info{kXrTypeActionStateGetInfo, nullptr, m_Actions[action], m_HandPaths[hand]};
    xr_action_state_float state{kXrTypeActionStateFloat, nullptr, 0.0f, 0, 0, 0};
    return get(m_Session, &info, &state) == kSuccess && state.is_active != 0 ? state.current_state : 0.0f;
}

// Updates all inputs once and then copies both hands out, so the two come from the same moment. It
// needs the actions from CreateActions; if those could not be defined it returns
// kFunctionUnsupported and leaves the hands untouched.
int32_t qzplatform_openxr::SyncHands(int64_t displayTime, qzplatform_xr_hand (&hands)[2])
{
    auto sync = Fetch<xr_sync_actions>("xrSyncActions");
    auto vector = Fetch<xr_get_action_state_vector2>("xrGetActionStateVector2f");
    auto locate = Fetch<xr_locate_space>("xrLocateSpace");
    auto profileOf = Fetch<xr_get_interaction_profile>("xrGetCurrentInteractionProfile");
    auto pathText = Fetch<xr_path_to_string>("xrPathToString");
    if (m_Session == nullptr || m_ActionSet == nullptr || sync == nullptr || vector == nullptr || locate == nullptr ||
        profileOf == nullptr || pathText == nullptr)
    {
        return kFunctionUnsupported;
    }
    const xr_active_action_set active{m_ActionSet, 0};
    const xr_actions_sync_info info{kXrTypeActionsSyncInfo, nullptr, 1, &active};
    // OpenXR's errors are negative, while positive codes are successes with a remark, such as a
    // session without focus. Comparing with kSuccess would take that case for a failure and leave
    // the hands at their last values.
    const xr_result result = sync(m_Session, &info);
    // Not focused: the runtime holds the inputs back, which reads as hands at rest.
    if (result < 0)
    {
        return result;
    }
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        qzplatform_xr_hand& out = hands[hand];
        xr_interaction_profile_state profile{kXrTypeInteractionProfileState, nullptr, 0};
        char text[256] = {};
        uint32_t length = 0;
        // Two steps: the runtime names the active profile as a path number, which is then turned
        // back into text such as "/interaction_profiles/valve/index_controller". A hand without a
        // controller has the path 0 and gets an empty text.
        if (profileOf(m_Session, m_HandPaths[hand], &profile) == kSuccess && profile.interaction_profile != 0 &&
            pathText(m_Instance, profile.interaction_profile, sizeof(text), &length, text) == kSuccess)
        {
            text[sizeof(text) - 1] = 0;
            out.profile = qzstring_u8::ConstructFromCString(text);
        }
        else
        {
            out.profile = qzstring_u8();
        }
        // Not valid until proven otherwise. Position and orientation are written only when both
        // flag bits are set, so 0x1 alone, an orientation without a position, is not enough.
        // Otherwise they keep the caller's earlier values and grip_valid must be checked first.
        out.grip_valid = false;
        if (m_HandSpaces[hand] != nullptr)
        {
            xr_space_location location{kXrTypeSpaceLocation, nullptr, 0, xr_pose()};
            if (locate(m_HandSpaces[hand], m_Space, displayTime, &location) == kSuccess &&
                (location.location_flags & kXrLocationValid) == kXrLocationValid)
            {
                out.grip_valid = true;
                out.position[0] = location.pose.position.x;
                out.position[1] = location.pose.position.y;
                out.position[2] = location.pose.position.z;
                out.orientation[0] = location.pose.orientation.x;
                out.orientation[1] = location.pose.orientation.y;
                out.orientation[2] = location.pose.orientation.z;
                out.orientation[3] = location.pose.orientation.w;
            }
        }
        xr_action_state_get_info stickInfo{kXrTypeActionStateGetInfo, nullptr, m_Actions[kActStick], m_HandPaths[hand]};
        xr_action_state_vector2 stick{kXrTypeActionStateVector2f, nullptr, 0.0f, 0.0f, 0, 0, 0};
        // An inactive stick is centred, in the same way as ReadFloat and ReadBoolean fall back to
        // rest for the inputs below.
        const bool stickRead = vector(m_Session, &stickInfo, &stick) == kSuccess && stick.is_active != 0;
        out.stick_x = stickRead ? stick.x : 0.0;
        out.stick_y = stickRead ? stick.y : 0.0;
        out.trigger = ReadFloat(kActTrigger, hand);
        out.squeeze = ReadFloat(kActSqueeze, hand);
        out.trigger_touched = ReadBoolean(kActTriggerTouch, hand);
        out.thumb_touched = ReadBoolean(kActThumbTouch, hand);
        out.trackpad_touched = ReadBoolean(kActTrackpadTouch, hand);
        out.button_a = ReadBoolean(kActButtonA, hand);
        out.button_b = ReadBoolean(kActButtonB, hand);
        out.menu = ReadBoolean(kActMenu, hand);
        out.stick_click = ReadBoolean(kActStickClick, hand);
        out.squeeze_click = ReadBoolean(kActSqueezeClick, hand);
    }
    return kSuccess;
}

// Starts a vibration and returns at once; the runtime ends it after durationNs nanoseconds, so 20
// ms is 20000000. Hand 0 is the left one and any other value the right.
int32_t qzplatform_openxr::ApplyHaptics(int32_t hand, int64_t durationNs, float amplitude)
{
    auto apply = Fetch<xr_apply_haptic>("xrApplyHapticFeedback");
    if (m_Session == nullptr || apply == nullptr || m_Actions[kActHaptic] == nullptr)
    {
        return kFunctionUnsupported;
    }
    const xr_haptic_action_info info{kXrTypeHapticActionInfo, nullptr, m_Actions[kActHaptic],
                                     m_HandPaths[hand == 0 ? 0 : 1]};
    // The frequency of 0 is OpenXR's value for unspecified and leaves the choice to the runtime,
    // which suits controllers with different motors.
    const xr_haptic_vibration vibration{kXrTypeHapticVibration, nullptr, durationNs, 0.0f, amplitude};
    return apply(m_Session, &info, &vibration);
}

// Ends a vibration before its time has run out; the hand is chosen as in ApplyHaptics.
int32_t qzplatform_openxr::StopHaptics(int32_t hand)
{
    auto stop = Fetch<xr_stop_haptic>("xrStopHapticFeedback");
    if (m_Session == nullptr || stop == nullptr || m_Actions[kActHaptic] == nullptr)
    {
        return kFunctionUnsupported;
    }
    const xr_haptic_action_info info{kXrTypeHapticActionInfo, nullptr, m_Actions[kActHaptic],
                                     m_HandPaths[hand == 0 ? 0 : 1]};
    return stop(m_Session, &info);
}

// Position and yaw are measured in the runtime's own local space, not in the space of an earlier
// Rebase, so calls do not add up: the last one alone decides, and zeros restore the original
// origin. Only the heading is taken, which keeps the horizon level.
int32_t qzplatform_openxr::Rebase(const double (&position)[3], double yaw)
{
    // The new origin is the head's place and heading: a pose of the new space within the runtime's local one.
    xr_pose pose;
    // A turn by yaw radians about the upward y axis takes half the angle. For yaw = pi / 2, sine
    // and cosine of pi / 4 give 0, 0.707, 0, 0.707, a quarter turn to the left.
    pose.orientation = {0.0f, float(std::sin(yaw / 2.0)), 0.0f, float(std::cos(yaw / 2.0))};
    pose.position = {float(position[0]), float(position[1]), float(position[2])};
    return CreateLocalSpace(pose);
}

// Takes the session apart from the leaves up: hand spaces, local space, chains, then the session
// they belong to. Each handle is set to null as it goes, so a second call does nothing, which
// matters because both the session creators and the destructor call it. Images and textures handed
// out earlier are gone afterwards.
void qzplatform_openxr::DestroySession()
{
    // Without an instance nothing below exists, and the loader takes a query without one as a usage error.
    if (m_Instance == nullptr)
    {
        return;
    }
    auto destroySpace = Fetch<xr_destroy_space>("xrDestroySpace");
    auto destroySwapchain = Fetch<xr_destroy_swapchain>("xrDestroySwapchain");
    auto destroySession = Fetch<xr_destroy_session>("xrDestroySession");
    for (xr_space& space : m_HandSpaces)
    {
        if (space != nullptr && destroySpace != nullptr)
        {
            destroySpace(space);
        }
        space = nullptr;
    }
    if (m_Space != nullptr && destroySpace != nullptr)
    {
        destroySpace(m_Space);
    }
    m_Space = nullptr;
    for (xr_swapchain& chain : m_Swapchains)
    {
        if (chain != nullptr && destroySwapchain != nullptr)
        {
            destroySwapchain(chain);
        }
        chain = nullptr;
    }
    if (m_Session != nullptr && destroySession != nullptr)
    {
        destroySession(m_Session);
    }
    m_Session = nullptr;
    // The action set and its actions go with the instance.
}

} // namespace

// Returns an object even when the library could not be opened, so the caller learns of it from
// CreateInstance and not from a null pointer. The concrete class stays hidden in this file's
// unnamed namespace, and the object closes the library when it is destroyed.
std::unique_ptr<qzplatform_xr> qzplatform_xr::OpenLoader(const char* libraryName)
{
    return std::make_unique<qzplatform_openxr>(libraryName);
}
