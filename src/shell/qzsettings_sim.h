#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector2d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "shell/qzsettings_view.h"

#include <cstdint>

// The program-wide settings: window and full-screen mode, views, graphics quality, sound, simulation aids, VR, debug
// switches, language and the update server. Its registered keys are the base configuration file: their names, order
// and defaults are what base.mcf holds. The one live record sits in module_config and is read and written only under
// its settings mutex; copies are private to their thread.
class qzsettings_sim
{
public:
    QZ_DECLARE_TYPE(qzsettings_sim, void, "qzsettings_sim");

    static qzsettings_sim* Create() { return qzmemory_Create<qzsettings_sim>(); }

    // Every field, the unsaved ones included; the view list entry by entry.
    void Assign(const qzsettings_sim& other);

    // A VR session that keeps the window for itself: the window and full-screen keys then stay as they are.
    bool KeepsWindowSettings() const { return vr_running && !vr_render_native_view_on_screen; }

    // clang-format off
    bool window_fullscreen = false;
    int32_t window_fullscreen_width = 0;      // pixels
    int32_t window_fullscreen_height = 0;     // pixels
    int32_t window_fullscreen_frequency = 0;  // Hz
    int32_t window_fullscreen_monitor_id = 0;
    int32_t window_frame[4] = {};             // windowed outer rectangle: left, top, right, bottom
    bool invert_view_controls = false;
    qzstring view_name;                       // the active view
    qzlist<qzsettings_view, 4> view_list;
    double view_fixed_autozoom = 0.0;
    double view_fixed_height_dependence = 0.75;
    int32_t graphics_frame_rate = 120;        // limit: positive 20 to 1000, 0 or -1
    int32_t graphics_quality = 1;
    bool graphics_use_custom_settings = false;
    int32_t graphics_quality_texture = 1;
    int32_t graphics_quality_terrain_mesh = 1;
    int32_t graphics_quality_terrain_images = 1;
    int32_t graphics_quality_shadow = 1;
    int32_t graphics_quality_map_resolution = 1;
    int32_t graphics_quality_obj_density = 1;
    int32_t graphics_quality_msaa = 2;        // read through module_config::GetGraphicsQualityMsaa
    bool graphics_trees_enabled = true;
    int32_t graphics_quality_tree = 1;
    int32_t graphics_quality_water = 1;
    qzvector2d graphics_glass_transparency = {0.1, 0.75};
    bool graphics_hdr_enabled = false;
    double graphics_hdr_strength = 0.3;
    double graphics_content_scale_factor = 1.0;
    bool graphics_use_vulkan = false;
    bool graphics_vulkan_mt_display = true;
    bool graphics_vulkan_mt_smr = false;
    bool graphics_show_fps = false;
    bool sound_on = true;
    double sound_volume = 0.4;                // 0 to 1, clamped by module_config's accessors
    double simulation_speed = 1.0;
    double crash_restart_delay = 3.0;         // s
    double transmitter_reliability = 1.0;
    double rope_length = 20.0;                // m
    double drag_speed_ratio = 1.0;
    int32_t units = 0;
    double vr_scale_factor = 0.0;
    double vr_size_factor = 1.0;
    double vr_render_scale_factor = 1.0;
    double vr_model_enlargement = 0.333;
    bool vr_show_lens_flare = true;
    double vr_hands_alpha = 0.5;
    bool vr_render_native_view_on_screen = false;
    bool vr_use_openvr = false;
    bool vr_force_interleaved_reprojection = false;
    bool vr_do_post_anti_aliasing = false;
    bool vr_dev_screenshot_with_button_a = false;
    bool debug_show_log = false;
    bool debug_show_stats = false;
    bool debug_show_developer_fps = false;
    qzstring_u8 language = "en";              // two letters
    // The About screen's web pages; empty: its icon opens the guide that ships with the program.
    qzstring_u8 info_page_address;
    qzstring_u8 support_page_address;
    // The update check's server; shown in no menu. The cipher's key and vector are secrets the server shares:
    // never logged.
    qzstring_u8 update_host;                  // empty: no update server is set
    qzstring_u8 update_path = "/version.txt";
    int32_t update_port = 443;
    qzstring_u8 update_ca_file;               // empty: the system's certificate store
    qzstring_u8 update_cipher_key = "afe753c151a18d2c41772c907f481ed49dd592d7fccd9b5f3a01d7998f7e6833"; // 64 hex
    qzstring_u8 update_cipher_iv = "c56a1380f63dfe7f79da924ce297fefd"; // 32 hex digits

    // Never saved: what the front end hands to the VR system when it starts it, and whether a session runs.
    double vr_parameters[2][4] = {{0.5, 0.8, 1.0, 1.0}, {0.5, 0.8, 1.0, 1.0}};
    bool vr_running = false;
    // clang-format on
};
