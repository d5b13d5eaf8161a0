/*
 * Copies the program-wide settings record and gives its saved fields their key names. Assign
 * carries the whole record across, session state included, while DeclareMembers leaves out
 * vr_parameters and vr_running, so those two travel between copies but are never saved. Neither
 * method locks anything: whoever passes the live record to Assign must already hold the settings
 * mutex.
 */
#include "shell/qzsettings_sim.h"

#include "core/types/qzmember_declare.h"

// Uses the class's implicit assignment, which copies member by member, fixed arrays included. A
// field added to the header is therefore copied without a change here, but is saved only once
// DeclareMembers names it too.
void qzsettings_sim::Assign(const qzsettings_sim& other)
{
    // Assigning a record to itself does nothing, so its strings and view list are never copied
    // onto themselves.
    if (this != &other)
    {
        *this = other;
    }
}

// The registration order is the key order of base.mcf.
void qzsettings_sim::DeclareMembers(qztype& type)
{
    using R = qzsettings_sim;
    // The quoted name is the key in the file and the member pointer ties it to the field. Changing
    // the string means existing files no longer match it; renaming only the field leaves them
    // valid.
    type.AddMember(qzmember_Declare("window_fullscreen", &R::window_fullscreen));
    type.AddMember(qzmember_Declare("window_fullscreen_width", &R::window_fullscreen_width));
    type.AddMember(qzmember_Declare("window_fullscreen_height", &R::window_fullscreen_height));
    type.AddMember(qzmember_Declare("window_fullscreen_frequency", &R::window_fullscreen_frequency));
    type.AddMember(qzmember_Declare("window_fullscreen_monitor_id", &R::window_fullscreen_monitor_id));
    // One key holds all four edges in the order left, top, right, bottom: 100, 50, 1380, 770 is a
    // window 1280 wide and 720 high. All zeros mean that no frame is stored.
    type.AddMember(qzmember_Declare("window_frame", &R::window_frame));
    type.AddMember(qzmember_Declare("invert_view_controls", &R::invert_view_controls));
    type.AddMember(qzmember_Declare("view_name", &R::view_name));
    // Each entry is a qzsettings_view, which declares its own keys. view_name picks the active one
    // by name, so the two must agree.
    type.AddMember(qzmember_Declare("view_list", &R::view_list));
    type.AddMember(qzmember_Declare("view_fixed_autozoom", &R::view_fixed_autozoom));
    type.AddMember(qzmember_Declare("view_fixed_height_dependence", &R::view_fixed_height_dependence));
    // A declaration carries a name and a field but no range, so limits such as 20 to 1000 here
    // must be kept by the code that uses the value.
    type.AddMember(qzmember_Declare("graphics_frame_rate", &R::graphics_frame_rate));
    type.AddMember(qzmember_Declare("graphics_quality", &R::graphics_quality));
    type.AddMember(qzmember_Declare("graphics_use_custom_settings", &R::graphics_use_custom_settings));
    type.AddMember(qzmember_Declare("graphics_quality_texture", &R::graphics_quality_texture));
    type.AddMember(qzmember_Declare("graphics_quality_terrain_mesh", &R::graphics_quality_terrain_mesh));
    type.AddMember(qzmember_Declare("graphics_quality_terrain_images", &R::graphics_quality_terrain_images));
    type.AddMember(qzmember_Declare("graphics_quality_shadow", &R::graphics_quality_shadow));
    type.AddMember(qzmember_Declare("graphics_quality_map_resolution", &R::graphics_quality_map_resolution));
    type.AddMember(qzmember_Declare("graphics_quality_obj_density", &R::graphics_quality_obj_density));
    type.AddMember(qzmember_Declare("graphics_quality_msaa", &R::graphics_quality_msaa));
    type.AddMember(qzmember_Declare("graphics_trees_enabled", &R::graphics_trees_enabled));
    type.AddMember(qzmember_Declare("graphics_quality_tree", &R::graphics_quality_tree));
    type.AddMember(qzmember_Declare("graphics_quality_water", &R::graphics_quality_water));
    type.AddMember(qzmember_Declare("graphics_glass_transparency", &R::graphics_glass_transparency));
    type.AddMember(qzmember_Declare("graphics_hdr_enabled", &R::graphics_hdr_enabled));
    type.AddMember(qzmember_Declare("graphics_hdr_strength", &R::graphics_hdr_strength));
    type.AddMember(qzmember_Declare("graphics_content_scale_factor", &R::graphics_content_scale_factor));
    type.AddMember(qzmember_Declare("graphics_use_vulkan", &R::graphics_use_vulkan));
    type.AddMember(qzmember_Declare("graphics_vulkan_mt_display", &R::graphics_vulkan_mt_display));
    type.AddMember(qzmember_Declare("graphics_vulkan_mt_smr", &R::graphics_vulkan_mt_smr));
    type.AddMember(qzmember_Declare("graphics_show_fps", &R::graphics_show_fps));
    type.AddMember(qzmember_Declare("sound_on", &R::sound_on));
    // The limit of 0 to 1 is applied by module_config's accessors; code that reads the field
    // directly bypasses it.
    type.AddMember(qzmember_Declare("sound_volume", &R::sound_volume));
    type.AddMember(qzmember_Declare("simulation_speed", &R::simulation_speed));
    type.AddMember(qzmember_Declare("crash_restart_delay", &R::crash_restart_delay));
    type.AddMember(qzmember_Declare("transmitter_reliability", &R::transmitter_reliability));
    type.AddMember(qzmember_Declare("rope_length", &R::rope_length));
    type.AddMember(qzmember_Declare("drag_speed_ratio", &R::drag_speed_ratio));
    type.AddMember(qzmember_Declare("units", &R::units));
    type.AddMember(qzmember_Declare("vr_scale_factor", &R::vr_scale_factor));
    type.AddMember(qzmember_Declare("vr_size_factor", &R::vr_size_factor));
    type.AddMember(qzmember_Declare("vr_render_scale_factor", &R::vr_render_scale_factor));
    type.AddMember(qzmember_Declare("vr_model_enlargement", &R::vr_model_enlargement));
    type.AddMember(qzmember_Declare("vr_show_lens_flare", &R::vr_show_lens_flare));
    type.AddMember(qzmember_Declare("vr_hands_alpha", &R::vr_hands_alpha));
    // This saved choice works together with the unsaved vr_running: KeepsWindowSettings is true
    // only with a session running and this false. After a load, vr_running is not taken from the
    // file.
    type.AddMember(qzmember_Declare("vr_render_native_view_on_screen", &R::vr_render_native_view_on_screen));
    type.AddMember(qzmember_Declare("vr_use_openvr", &R::vr_use_openvr));
    type.AddMember(qzmember_Declare("vr_force_interleaved_reprojection", &R::vr_force_interleaved_reprojection));
    type.AddMember(qzmember_Declare("vr_do_post_anti_aliasing", &R::vr_do_post_anti_aliasing));
    type.AddMember(qzmember_Declare("vr_dev_screenshot_with_button_a", &R::vr_dev_screenshot_with_button_a));
    type.AddMember(qzmember_Declare("debug_show_log", &R::debug_show_log));
    type.AddMember(qzmember_Declare("debug_show_stats", &R::debug_show_stats));
    type.AddMember(qzmember_Declare("debug_show_developer_fps", &R::debug_show_developer_fps));
    type.AddMember(qzmember_Declare("language", &R::language));
    type.AddMember(qzmember_Declare("info_page_address", &R::info_page_address));
    type.AddMember(qzmember_Declare("support_page_address", &R::support_page_address));
    // An empty host means no update server is set, whatever the path and port below hold.
    type.AddMember(qzmember_Declare("update_host", &R::update_host));
    type.AddMember(qzmember_Declare("update_path", &R::update_path));
    type.AddMember(qzmember_Declare("update_port", &R::update_port));
    type.AddMember(qzmember_Declare("update_ca_file", &R::update_ca_file));
    // Key and vector are kept as hex text, two digits to a byte: 64 digits give 32 bytes and 32
    // digits give 16. Code that prints members by name must leave both out.
    type.AddMember(qzmember_Declare("update_cipher_key", &R::update_cipher_key));
    type.AddMember(qzmember_Declare("update_cipher_iv", &R::update_cipher_iv));
}

QZ_REGISTER_TYPE(qzsettings_sim);
