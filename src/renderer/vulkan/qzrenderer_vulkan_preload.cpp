#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "xgl/qzxglshader_avatar.h"
#include "xgl/qzxglshader_blade.h"
#include "xgl/qzxglshader_depth_onlynotex.h"
#include "xgl/qzxglshader_depth_onlytex.h"
#include "xgl/qzxglshader_flare.h"
#include "xgl/qzxglshader_font.h"
#include "xgl/qzxglshader_hud_display.h"
#include "xgl/qzxglshader_lads_darken.h"
#include "xgl/qzxglshader_lads_glass.h"
#include "xgl/qzxglshader_lads_glass_exterior.h"
#include "xgl/qzxglshader_lads_glass_exterior_bending.h"
#include "xgl/qzxglshader_lads_glass_instrument.h"
#include "xgl/qzxglshader_lads_standard.h"
#include "xgl/qzxglshader_lads_standard_bending.h"
#include "xgl/qzxglshader_lads_standard_bending_depth.h"
#include "xgl/qzxglshader_lads_standard_bezier.h"
#include "xgl/qzxglshader_lads_standard_bezier_depth.h"
#include "xgl/qzxglshader_lads_standard_lip.h"
#include "xgl/qzxglshader_lads_standard_lip_depth.h"
#include "xgl/qzxglshader_lads_standard_ring.h"
#include "xgl/qzxglshader_lads_standard_ring_depth.h"
#include "xgl/qzxglshader_lads_standard_rope.h"
#include "xgl/qzxglshader_lads_standard_rope_depth.h"
#include "xgl/qzxglshader_lads_standard_skin.h"
#include "xgl/qzxglshader_lads_standard_skin_depth.h"
#include "xgl/qzxglshader_lads_standard_wheel.h"
#include "xgl/qzxglshader_lads_standard_wheel_depth.h"
#include "xgl/qzxglshader_lads_standard_yawstring.h"
#include "xgl/qzxglshader_lads_standard_yawstring_depth.h"
#include "xgl/qzxglshader_mirror.h"
#include "xgl/qzxglshader_paint.h"
#include "xgl/qzxglshader_paint_blit.h"
#include "xgl/qzxglshader_pilot.h"
#include "xgl/qzxglshader_pilot_depth.h"
#include "xgl/qzxglshader_point_light.h"
#include "xgl/qzxglshader_point_light_oc.h"
#include "xgl/qzxglshader_post_aa.h"
#include "xgl/qzxglshader_pp_hdr0.h"
#include "xgl/qzxglshader_pp_hdr1.h"
#include "xgl/qzxglshader_propeller.h"
#include "xgl/qzxglshader_rotor.h"
#include "xgl/qzxglshader_screen_texture.h"
#include "xgl/qzxglshader_simple_tex0.h"
#include "xgl/qzxglshader_simple_tex0_bb.h"
#include "xgl/qzxglshader_simple_vcolor.h"
#include "xgl/qzxglshader_simple_vcolor_tex0.h"
#include "xgl/qzxglshader_sky_cloud_cirrus.h"
#include "xgl/qzxglshader_sky_cloud_mcumulus.h"
#include "xgl/qzxglshader_sky_cloud_scumulus.h"
#include "xgl/qzxglshader_sky_sky.h"
#include "xgl/qzxglshader_sky_stars.h"
#include "xgl/qzxglshader_sky_sun_and_moon.h"
#include "xgl/qzxglshader_terrain_atc.h"
#include "xgl/qzxglshader_terrain_bldg.h"
#include "xgl/qzxglshader_terrain_bldg_ba.h"
#include "xgl/qzxglshader_terrain_bldgag.h"
#include "xgl/qzxglshader_terrain_decal.h"
#include "xgl/qzxglshader_terrain_landmark_font.h"
#include "xgl/qzxglshader_terrain_navigation_guide.h"
#include "xgl/qzxglshader_terrain_obj_animated.h"
#include "xgl/qzxglshader_terrain_obj_animated_depth.h"
#include "xgl/qzxglshader_terrain_obj_cddd.h"
#include "xgl/qzxglshader_terrain_pointlights.h"
#include "xgl/qzxglshader_terrain_rf.h"
#include "xgl/qzxglshader_terrain_rf2.h"
#include "xgl/qzxglshader_terrain_rwy_t1g0d0d0d0.h"
#include "xgl/qzxglshader_terrain_rwy_t1g1d0d0d0.h"
#include "xgl/qzxglshader_terrain_rwy_t1g1d1d0d0.h"
#include "xgl/qzxglshader_terrain_rwy_t1g1d1d1d0.h"
#include "xgl/qzxglshader_terrain_rwy_t1g1d1d1d1.h"
#include "xgl/qzxglshader_terrain_traffic.h"
#include "xgl/qzxglshader_terrain_traffic_info.h"
#include "xgl/qzxglshader_terrain_tree.h"

#include <memory>

void qzrenderer_vulkan::PreloadNamedShaders()
{
    // Loading goes through the current renderer: this one, for the length of the preload.
    qzrenderer* const previous = qzrenderer::GetCurrent();
    qzrenderer::SetCurrent(this);
    PreloadShader(std::make_unique<qzxglshader_screen_texture>());
    PreloadShader(std::make_unique<qzxglshader_simple_tex0>());
    PreloadShader(std::make_unique<qzxglshader_simple_vcolor>());
    PreloadShader(std::make_unique<qzxglshader_simple_vcolor_tex0>());
    PreloadShader(std::make_unique<qzxglshader_simple_tex0_bb>());
    PreloadShader(std::make_unique<qzxglshader_font>());
    PreloadShader(std::make_unique<qzxglshader_paint>());
    PreloadShader(std::make_unique<qzxglshader_paint_blit>());
    PreloadShader(std::make_unique<qzxglshader_pp_hdr0>());
    PreloadShader(std::make_unique<qzxglshader_pp_hdr1>());
    PreloadShader(std::make_unique<qzxglshader_sky_sky>());
    PreloadShader(std::make_unique<qzxglshader_sky_sun_and_moon>());
    PreloadShader(std::make_unique<qzxglshader_sky_stars>());
    PreloadShader(std::make_unique<qzxglshader_sky_cloud_cirrus>());
    PreloadShader(std::make_unique<qzxglshader_sky_cloud_scumulus>());
    PreloadShader(std::make_unique<qzxglshader_sky_cloud_mcumulus>());
    PreloadShader(std::make_unique<qzxglshader_flare>());
    PreloadShader(std::make_unique<qzxglshader_point_light>());
    PreloadShader(std::make_unique<qzxglshader_point_light_oc>());
    PreloadShader(std::make_unique<qzxglshader_depth_onlynotex>());
    PreloadShader(std::make_unique<qzxglshader_depth_onlytex>());
    PreloadShader(std::make_unique<qzxglshader_lads_standard>(qzxglshader_lads_standard::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_standard_bending>(qzxglshader_lads_standard_bending::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_bending_depth>(
        qzxglshader_lads_standard_bending_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_wheel>(qzxglshader_lads_standard_wheel::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_standard_wheel_depth>(qzxglshader_lads_standard_wheel_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_skin>(qzxglshader_lads_standard_skin::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_standard_skin_depth>(qzxglshader_lads_standard_skin_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_bezier>(qzxglshader_lads_standard_bezier::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_bezier_depth>(
        qzxglshader_lads_standard_bezier_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_ring>(qzxglshader_lads_standard_ring::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_standard_ring_depth>(qzxglshader_lads_standard_ring_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_lip>(qzxglshader_lads_standard_lip::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_standard_lip_depth>(qzxglshader_lads_standard_lip_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_rope>(qzxglshader_lads_standard_rope::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_standard_rope_depth>(qzxglshader_lads_standard_rope_depth::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_standard_yawstring>(qzxglshader_lads_standard_yawstring::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_standard_yawstring_depth>(
        qzxglshader_lads_standard_yawstring_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_glass>(qzxglshader_lads_glass::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_lads_glass_instrument>(qzxglshader_lads_glass_instrument::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_glass_exterior>(qzxglshader_lads_glass_exterior::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_glass_exterior_bending>(
        qzxglshader_lads_glass_exterior_bending::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_lads_darken>(qzxglshader_lads_darken::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_mirror>(qzxglshader_mirror::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_blade>(qzxglshader_blade::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_propeller>(qzxglshader_propeller::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_rotor>(qzxglshader_rotor::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_hud_display>(qzxglshader_hud_display::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_atc>());
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg>(0, qzxglshader_terrain_bldg::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg>(1, qzxglshader_terrain_bldg::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg>(2, qzxglshader_terrain_bldg::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg>(3, qzxglshader_terrain_bldg::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg>(4, qzxglshader_terrain_bldg::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg_ba>(0, qzxglshader_terrain_bldg_ba::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg_ba>(1, qzxglshader_terrain_bldg_ba::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg_ba>(2, qzxglshader_terrain_bldg_ba::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldg_ba>(3, qzxglshader_terrain_bldg_ba::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_obj_cddd>(qzxglshader_terrain_obj_cddd::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_bldgag>());
    PreloadShader(
        std::make_unique<qzxglshader_terrain_rwy_t1g0d0d0d0>(qzxglshader_terrain_rwy_t1g0d0d0d0::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_rwy_t1g1d0d0d0>(
        false, qzxglshader_terrain_rwy_t1g1d0d0d0::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_terrain_rwy_t1g1d0d0d0>(true, qzxglshader_terrain_rwy_t1g1d0d0d0::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_rwy_t1g1d1d0d0>(
        false, qzxglshader_terrain_rwy_t1g1d1d0d0::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_terrain_rwy_t1g1d1d0d0>(true, qzxglshader_terrain_rwy_t1g1d1d0d0::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_terrain_rwy_t1g1d1d1d0>(qzxglshader_terrain_rwy_t1g1d1d1d0::drawcallback()));
    PreloadShader(
        std::make_unique<qzxglshader_terrain_rwy_t1g1d1d1d1>(qzxglshader_terrain_rwy_t1g1d1d1d1::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_decal>(false, qzxglshader_terrain_decal::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_decal>(true, qzxglshader_terrain_decal::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_tree>(false));
    PreloadShader(std::make_unique<qzxglshader_terrain_tree>(true));
    PreloadShader(std::make_unique<qzxglshader_terrain_obj_animated>());
    PreloadShader(std::make_unique<qzxglshader_terrain_obj_animated_depth>());
    PreloadShader(std::make_unique<qzxglshader_terrain_traffic>(qzxglshader_terrain_traffic::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_terrain_traffic_info>());
    PreloadShader(std::make_unique<qzxglshader_terrain_rf>());
    PreloadShader(std::make_unique<qzxglshader_terrain_rf2>());
    PreloadShader(std::make_unique<qzxglshader_terrain_navigation_guide>());
    PreloadShader(std::make_unique<qzxglshader_terrain_pointlights>());
    PreloadShader(std::make_unique<qzxglshader_terrain_landmark_font>());
    PreloadShader(std::make_unique<qzxglshader_pilot>(qzxglshader_pilot::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_pilot_depth>(qzxglshader_pilot_depth::drawcallback()));
    PreloadShader(std::make_unique<qzxglshader_avatar>());
    PreloadShader(std::make_unique<qzxglshader_post_aa>());
    qzrenderer::SetCurrent(previous);
}
