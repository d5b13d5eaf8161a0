/*
 * Lists the shader classes in one constant table, so that a shader object can be built from a row
 * without naming its class in code. A row joins a class name to a factory function, a source name
 * or null, up to three defines and two flags. The factory templates turn a class, and where needed
 * the argument that selects its form, into a plain function without parameters. GetEntries hands
 * out the table and CountDefines tells how many define slots of a row are filled. The row order
 * matters, because the start-up's preload rows come first.
 */
#include "xgl/shaders/qzxglshader_catalogue.h"

#include "xgl/shaders/gui/qzxglshader_font.h"
#include "xgl/shaders/gui/qzxglshader_gui.h"
#include "xgl/shaders/gui/qzxglshader_gui_blend.h"
#include "xgl/shaders/gui/qzxglshader_paint.h"
#include "xgl/shaders/gui/qzxglshader_paint_blit.h"
#include "xgl/shaders/helpers/qzxglshader_guideline.h"
#include "xgl/shaders/helpers/qzxglshader_guideline_font.h"
#include "xgl/shaders/helpers/qzxglshader_radio_stick.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0.h"
#include "xgl/shaders/helpers/qzxglshader_simple_tex0_bb.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor.h"
#include "xgl/shaders/helpers/qzxglshader_simple_vcolor_tex0.h"
#include "xgl/shaders/helpers/qzxglshader_wind_arrow.h"
#include "xgl/shaders/helpers/qzxglshader_wind_thermal.h"
#include "xgl/shaders/lads/qzxglshader_lads_billboard.h"
#include "xgl/shaders/lads/qzxglshader_lads_darken.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_instrument.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bezier.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bezier_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_lip.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_lip_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_ring.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_ring_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_rope.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_rope_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_skin_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel_depth.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_yawstring.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_yawstring_depth.h"
#include "xgl/shaders/object/qzxglshader_avatar.h"
#include "xgl/shaders/object/qzxglshader_billboard.h"
#include "xgl/shaders/object/qzxglshader_blade.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/shaders/object/qzxglshader_flare.h"
#include "xgl/shaders/object/qzxglshader_object_cddd.h"
#include "xgl/shaders/object/qzxglshader_object_cxdd.h"
#include "xgl/shaders/object/qzxglshader_object_cxxd.h"
#include "xgl/shaders/object/qzxglshader_object_cxxx.h"
#include "xgl/shaders/object/qzxglshader_object_cxxx_refr.h"
#include "xgl/shaders/object/qzxglshader_object_tree.h"
#include "xgl/shaders/object/qzxglshader_object_tree_depth.h"
#include "xgl/shaders/object/qzxglshader_pilot.h"
#include "xgl/shaders/object/qzxglshader_pilot_depth.h"
#include "xgl/shaders/object/qzxglshader_point_light.h"
#include "xgl/shaders/object/qzxglshader_point_light_oc.h"
#include "xgl/shaders/object/qzxglshader_propeller.h"
#include "xgl/shaders/object/qzxglshader_rotor.h"
#include "xgl/shaders/screen/qzxglshader_hud_display.h"
#include "xgl/shaders/screen/qzxglshader_mirror.h"
#include "xgl/shaders/screen/qzxglshader_post_aa.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr0.h"
#include "xgl/shaders/screen/qzxglshader_pp_hdr1.h"
#include "xgl/shaders/screen/qzxglshader_screen_texture.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_am.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_rgb.h"
#include "xgl/shaders/sky/qzxglshader_photosphere_vsm.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_cirrus.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_mcumulus.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_scumulus.h"
#include "xgl/shaders/sky/qzxglshader_sky_impostor.h"
#include "xgl/shaders/sky/qzxglshader_sky_sky.h"
#include "xgl/shaders/sky/qzxglshader_sky_stars.h"
#include "xgl/shaders/sky/qzxglshader_sky_sun_and_moon.h"
#include "xgl/shaders/terrain/qzxglshader_ground_decal.h"
#include "xgl/shaders/terrain/qzxglshader_ground_general.h"
#include "xgl/shaders/terrain/qzxglshader_ground_general_refr.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_atc.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_bldg.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_bldg_ba.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_bldgag.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_decal.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_landmark_font.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_navigation_guide.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_animated.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_animated_depth.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_obj_cddd.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_pointlights.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rf.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rf2.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g0d0d0d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d0d0d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d1d0d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d1d1d0.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_rwy_t1g1d1d1d1.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_traffic.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_traffic_info.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_tree.h"
#include "xgl/shaders/water/qzxglshader_water_ocean.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_reflection.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_refraction.h"
#include "xgl/shaders/water/qzxglshader_water_ocean_splash.h"
#include "xgl/shaders/water/qzxglshader_water_splash.h"

namespace
{
// Builds a class that has a default constructor. The factories here all return the base pointer
// and take no parameters, so their instantiations share one function type and fit the same column
// of the table. The qzxglshader_point_light row, for example, holds the address of
// Make<qzxglshader_point_light>. A class whose constructor needs an argument does not compile with
// this template and has to use one of the others.
template <typename T> std::unique_ptr<qzxglshader> Make()
{
    // The unique_ptr<T> converts to unique_ptr<qzxglshader> on return, which needs T to derive
    // publicly from the base. The caller owns the object and deletes it through the base pointer,
    // which is correct because ~qzxglshader is virtual. The base constructor only records the
    // names and defines; the program is fetched by Load, so an object can be made well before its
    // program is needed.
    return std::make_unique<T>();
}

// Builds a class whose constructor takes just a draw callback, such as qzxglshader_pilot,
// qzxglshader_propeller or qzxglshader_rotor. The callback is default-constructed, so the object
// can state its name, defines and interface, but it carries no per-draw work of its user. Code
// that wants to draw with its own callback has to construct the class itself and pass that
// callback in.
template <typename T> std::unique_ptr<qzxglshader> MakeWithCallback()
{
    // The callback type is reached through T, so this template needs no knowledge of its
    // signature, and typename is required because the name depends on the template parameter.
    // CallDrawCallback in the base answers false for an empty callable instead of calling it, so a
    // false result from such an object does not by itself mean that its program failed to load.
    return std::make_unique<T>(typename T::drawcallback());
}

// Builds one form of a class whose constructor takes a value that selects the form. The value is a
// template argument and not a function parameter, so each form gets a function of its own with the
// common signature. In the table, MakeVariant<qzxglshader_ground_general, false> stands in a row
// without defines and the true form in the row with QZ_SHADERDEFINE_NORMAL. The argument and the
// defines are written separately in the row, so a new form needs both to agree.
template <typename T, auto Variant> std::unique_ptr<qzxglshader> MakeVariant()
{
    // Only one argument is passed, so T has to be constructible from that value alone.
    // qzxglshader_object_cxxx is built this way for the two rows without
    // QZ_SHADERDEFINE_NO_SPECULAR, and with a second argument in MakeMatteObject for the two rows
    // that have it.
    return std::make_unique<T>(Variant);
}

// The scenery object's form without a specular map, with or without the normal map.
template <bool NormalMap> std::unique_ptr<qzxglshader> MakeMatteObject()
{
    // The second argument is fixed at false and the first passes the normal-map choice on;
    // MakeVariant could not do this, as it hands over a single value. Together the two templates
    // give the class four rows: no define, QZ_SHADERDEFINE_NORMAL, QZ_SHADERDEFINE_NO_SPECULAR,
    // and both. MakeMatteObject<true> belongs to the last of these, for which CountDefines gives
    // 2, and MakeMatteObject<false> to the one before it, which gives 1.
    return std::make_unique<qzxglshader_object_cxxx>(NormalMap, false);
}

// Serves classes that need both a form and a callback: terrain buildings, some of the runways and
// the terrain decal. qzxglshader_terrain_bldg has five rows, for the values 0 to 4, and
// qzxglshader_terrain_bldg_ba four, for 0 to 3. Within such a group the rows agree in every column
// but the factory, so the class name does not identify a row: a search that stops at the first
// match for qzxglshader_terrain_bldg finds the form 0 and misses the other four.
template <typename T, auto Variant> std::unique_ptr<qzxglshader> MakeVariantWithCallback()
{
    // The form comes first and the callback second, as the constructors of these classes expect.
    // Variant keeps the type of the value written in the row, int for 0 to 4 and bool for false
    // and true, and make_unique forwards it as a value of that type. The constructor parameter
    // must therefore accept it without a cast; an enum class parameter, for instance, would not
    // take a plain 0.
    return std::make_unique<T>(Variant, typename T::drawcallback());
}

// The start-up's preload order first (its 84 rows), then the classes built on first use.
// clang-format off
const qzxglshader_catalogue::entry kCatalogueEntries[] = {
    {"qzxglshader_screen_texture", Make<qzxglshader_screen_texture>, "screen_texture", {}, false, true},
    {"qzxglshader_simple_tex0", Make<qzxglshader_simple_tex0>, "simple_tex0", {}, false, true},
    {"qzxglshader_simple_vcolor", Make<qzxglshader_simple_vcolor>, "simple_vcolor", {}, false, true},
    {"qzxglshader_simple_vcolor_tex0", Make<qzxglshader_simple_vcolor_tex0>, "simple_vcolor_tex0", {}, false, true},
    {"qzxglshader_simple_tex0_bb", Make<qzxglshader_simple_tex0_bb>, "simple_tex0_bb", {}, false, true},
    {"qzxglshader_font", Make<qzxglshader_font>, "font", {}, false, true},
    {"qzxglshader_paint", Make<qzxglshader_paint>, "paint", {}, false, true},
    {"qzxglshader_paint_blit", Make<qzxglshader_paint_blit>, "paint_blit", {}, false, true},
    {"qzxglshader_pp_hdr0", Make<qzxglshader_pp_hdr0>, "pp_hdr0", {}, false, true},
    {"qzxglshader_pp_hdr1", Make<qzxglshader_pp_hdr1>, "pp_hdr1", {}, false, true},
    {"qzxglshader_sky_sky", Make<qzxglshader_sky_sky>, "sky_sky", {}, false, true},
    {"qzxglshader_sky_sun_and_moon", Make<qzxglshader_sky_sun_and_moon>, "sky_sun_and_moon", {}, false, true},
    {"qzxglshader_sky_stars", Make<qzxglshader_sky_stars>, "sky_stars", {}, false, true},
    {"qzxglshader_sky_cloud_cirrus", Make<qzxglshader_sky_cloud_cirrus>, "sky_cloud_cirrus", {}, false, true},
    {"qzxglshader_sky_cloud_scumulus", Make<qzxglshader_sky_cloud_scumulus>, "sky_cloud_scumulus", {}, false, true},
    {"qzxglshader_sky_cloud_mcumulus", Make<qzxglshader_sky_cloud_mcumulus>, "sky_cloud_mcumulus", {}, true, true},
    {"qzxglshader_flare", Make<qzxglshader_flare>, "flare", {}, false, true},
    {"qzxglshader_point_light", Make<qzxglshader_point_light>, "point_light", {}, false, true},
    {"qzxglshader_point_light_oc", Make<qzxglshader_point_light_oc>, "point_light_oc", {}, false, true},
    {"qzxglshader_depth_onlynotex", Make<qzxglshader_depth_onlynotex>, "depth_onlynotex", {}, false, true},
    {"qzxglshader_depth_onlytex", Make<qzxglshader_depth_onlytex>, "depth_onlytex", {}, false, true},
    {"qzxglshader_lads_standard", MakeWithCallback<qzxglshader_lads_standard>, "lads_standard", {}, false, true},
    {"qzxglshader_lads_standard_bending", MakeWithCallback<qzxglshader_lads_standard_bending>, "lads_standard", {"QZ_SHADERDEFINE_BEND"}, false, true},
    {"qzxglshader_lads_standard_bending_depth", MakeWithCallback<qzxglshader_lads_standard_bending_depth>, "lads_standard_bending_depth", {}, false, true},
    {"qzxglshader_lads_standard_wheel", MakeWithCallback<qzxglshader_lads_standard_wheel>, "lads_standard", {"QZ_SHADERDEFINE_WHEEL"}, false, true},
    {"qzxglshader_lads_standard_wheel_depth", MakeWithCallback<qzxglshader_lads_standard_wheel_depth>, "lads_standard_wheel_depth", {}, false, true},
    {"qzxglshader_lads_standard_skin", MakeWithCallback<qzxglshader_lads_standard_skin>, "lads_standard", {"QZ_SHADERDEFINE_SKIN"}, false, true},
    {"qzxglshader_lads_standard_skin_depth", MakeWithCallback<qzxglshader_lads_standard_skin_depth>, "lads_standard_skin_depth", {}, false, true},
    {"qzxglshader_lads_standard_bezier", MakeWithCallback<qzxglshader_lads_standard_bezier>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_bezier_depth", MakeWithCallback<qzxglshader_lads_standard_bezier_depth>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_ring", MakeWithCallback<qzxglshader_lads_standard_ring>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_ring_depth", MakeWithCallback<qzxglshader_lads_standard_ring_depth>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_lip", MakeWithCallback<qzxglshader_lads_standard_lip>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_lip_depth", MakeWithCallback<qzxglshader_lads_standard_lip_depth>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_rope", MakeWithCallback<qzxglshader_lads_standard_rope>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_rope_depth", MakeWithCallback<qzxglshader_lads_standard_rope_depth>, nullptr, {}, false, true},
    {"qzxglshader_lads_standard_yawstring", MakeWithCallback<qzxglshader_lads_standard_yawstring>, "lads_standard", {"QZ_SHADERDEFINE_YAWSTRING"}, false, true},
    {"qzxglshader_lads_standard_yawstring_depth", MakeWithCallback<qzxglshader_lads_standard_yawstring_depth>, nullptr, {}, false, true},
    {"qzxglshader_lads_glass", MakeWithCallback<qzxglshader_lads_glass>, "lads_glass", {}, false, true},
    {"qzxglshader_lads_glass_instrument", MakeWithCallback<qzxglshader_lads_glass_instrument>, "lads_glass_instrument", {}, false, true},
    {"qzxglshader_lads_glass_exterior", MakeWithCallback<qzxglshader_lads_glass_exterior>, "lads_glass_exterior", {}, false, true},
    {"qzxglshader_lads_glass_exterior_bending", MakeWithCallback<qzxglshader_lads_glass_exterior_bending>, "lads_glass_exterior", {"QZ_SHADERDEFINE_BEND"}, false, true},
    {"qzxglshader_lads_darken", MakeWithCallback<qzxglshader_lads_darken>, "lads_darken", {}, false, true},
    {"qzxglshader_mirror", MakeWithCallback<qzxglshader_mirror>, nullptr, {}, false, true},
    {"qzxglshader_blade", MakeWithCallback<qzxglshader_blade>, "blade", {}, false, true},
    {"qzxglshader_propeller", MakeWithCallback<qzxglshader_propeller>, "propeller", {}, false, true},
    {"qzxglshader_rotor", MakeWithCallback<qzxglshader_rotor>, "rotor", {}, false, true},
    {"qzxglshader_hud_display", MakeWithCallback<qzxglshader_hud_display>, nullptr, {}, false, true},
    {"qzxglshader_terrain_atc", Make<qzxglshader_terrain_atc>, "terrain_atc", {}, false, true},
    {"qzxglshader_terrain_bldg", MakeVariantWithCallback<qzxglshader_terrain_bldg, 0>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg", MakeVariantWithCallback<qzxglshader_terrain_bldg, 1>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg", MakeVariantWithCallback<qzxglshader_terrain_bldg, 2>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg", MakeVariantWithCallback<qzxglshader_terrain_bldg, 3>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg", MakeVariantWithCallback<qzxglshader_terrain_bldg, 4>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg_ba", MakeVariantWithCallback<qzxglshader_terrain_bldg_ba, 0>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg_ba", MakeVariantWithCallback<qzxglshader_terrain_bldg_ba, 1>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg_ba", MakeVariantWithCallback<qzxglshader_terrain_bldg_ba, 2>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldg_ba", MakeVariantWithCallback<qzxglshader_terrain_bldg_ba, 3>, nullptr, {}, false, true},
    {"qzxglshader_terrain_obj_cddd", MakeWithCallback<qzxglshader_terrain_obj_cddd>, nullptr, {}, false, true},
    {"qzxglshader_terrain_bldgag", Make<qzxglshader_terrain_bldgag>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rwy_t1g0d0d0d0", MakeWithCallback<qzxglshader_terrain_rwy_t1g0d0d0d0>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rwy_t1g1d0d0d0", MakeVariantWithCallback<qzxglshader_terrain_rwy_t1g1d0d0d0, false>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rwy_t1g1d0d0d0", MakeVariantWithCallback<qzxglshader_terrain_rwy_t1g1d0d0d0, true>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rwy_t1g1d1d0d0", MakeVariantWithCallback<qzxglshader_terrain_rwy_t1g1d1d0d0, false>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rwy_t1g1d1d0d0", MakeVariantWithCallback<qzxglshader_terrain_rwy_t1g1d1d0d0, true>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rwy_t1g1d1d1d0", MakeWithCallback<qzxglshader_terrain_rwy_t1g1d1d1d0>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rwy_t1g1d1d1d1", MakeWithCallback<qzxglshader_terrain_rwy_t1g1d1d1d1>, nullptr, {}, false, true},
    {"qzxglshader_terrain_decal", MakeVariantWithCallback<qzxglshader_terrain_decal, false>, nullptr, {}, false, true},
    {"qzxglshader_terrain_decal", MakeVariantWithCallback<qzxglshader_terrain_decal, true>, nullptr, {}, false, true},
    {"qzxglshader_terrain_tree", MakeVariant<qzxglshader_terrain_tree, false>, nullptr, {}, false, true},
    {"qzxglshader_terrain_tree", MakeVariant<qzxglshader_terrain_tree, true>, nullptr, {}, false, true},
    {"qzxglshader_terrain_obj_animated", Make<qzxglshader_terrain_obj_animated>, nullptr, {}, false, true},
    {"qzxglshader_terrain_obj_animated_depth", Make<qzxglshader_terrain_obj_animated_depth>, nullptr, {}, false, true},
    {"qzxglshader_terrain_traffic", MakeWithCallback<qzxglshader_terrain_traffic>, nullptr, {}, false, true},
    {"qzxglshader_terrain_traffic_info", Make<qzxglshader_terrain_traffic_info>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rf", Make<qzxglshader_terrain_rf>, nullptr, {}, false, true},
    {"qzxglshader_terrain_rf2", Make<qzxglshader_terrain_rf2>, nullptr, {}, false, true},
    {"qzxglshader_terrain_navigation_guide", Make<qzxglshader_terrain_navigation_guide>, nullptr, {}, false, true},
    {"qzxglshader_terrain_pointlights", Make<qzxglshader_terrain_pointlights>, nullptr, {}, false, true},
    {"qzxglshader_terrain_landmark_font", Make<qzxglshader_terrain_landmark_font>, nullptr, {}, false, true},
    {"qzxglshader_pilot", MakeWithCallback<qzxglshader_pilot>, nullptr, {}, false, true},
    {"qzxglshader_pilot_depth", MakeWithCallback<qzxglshader_pilot_depth>, nullptr, {}, false, true},
    {"qzxglshader_avatar", Make<qzxglshader_avatar>, "avatar", {}, false, true},
    {"qzxglshader_post_aa", Make<qzxglshader_post_aa>, "post_aa", {}, false, true},
    {"qzxglshader_billboard", Make<qzxglshader_billboard>, "billboard", {}, false, false},
    {"qzxglshader_gui", Make<qzxglshader_gui>, "gui", {}, false, false},
    {"qzxglshader_gui_blend", Make<qzxglshader_gui_blend>, "gui_blend", {}, false, false},
    {"qzxglshader_guideline", MakeWithCallback<qzxglshader_guideline>, "guideline", {}, false, false},
    {"qzxglshader_guideline_font", Make<qzxglshader_guideline_font>, "guideline_font", {}, false, false},
    {"qzxglshader_lads_billboard", Make<qzxglshader_lads_billboard>, "lads_billboard", {}, false, false},
    {"qzxglshader_photosphere_am", Make<qzxglshader_photosphere_am>, "photosphere_am", {}, false, false},
    {"qzxglshader_photosphere_rgb", Make<qzxglshader_photosphere_rgb>, "photosphere_rgb", {}, false, false},
    {"qzxglshader_photosphere_vsm", Make<qzxglshader_photosphere_vsm>, "photosphere_vsm", {}, false, false},
    {"qzxglshader_wind_arrow", Make<qzxglshader_wind_arrow>, "wind_arrow", {}, false, false},
    {"qzxglshader_wind_thermal", Make<qzxglshader_wind_thermal>, "wind_thermal", {}, false, false},
    {"qzxglshader_radio_stick", Make<qzxglshader_radio_stick>, "radio_stick", {}, false, false},
    {"qzxglshader_object_cddd", Make<qzxglshader_object_cddd>, "object_cddd", {}, false, false},
    {"qzxglshader_object_cxdd", Make<qzxglshader_object_cxdd>, "object_cxdd", {}, false, false},
    {"qzxglshader_object_cxxd", Make<qzxglshader_object_cxxd>, "object_cxxd", {}, false, false},
    {"qzxglshader_water_ocean", Make<qzxglshader_water_ocean>, "water_ocean", {}, false, false},
    {"qzxglshader_water_splash", Make<qzxglshader_water_splash>, "water_splash", {}, false, false},
    {"qzxglshader_ground_general", MakeVariant<qzxglshader_ground_general, false>, "ground_general", {}, false, false},
    {"qzxglshader_ground_general", MakeVariant<qzxglshader_ground_general, true>, "ground_general", {"QZ_SHADERDEFINE_NORMAL"}, false, false},
    {"qzxglshader_ground_decal", MakeVariant<qzxglshader_ground_decal, false>, "ground_decal", {}, false, false},
    {"qzxglshader_ground_decal", MakeVariant<qzxglshader_ground_decal, true>, "ground_decal", {"QZ_SHADERDEFINE_NORMAL"}, false, false},
    {"qzxglshader_object_cxxx", MakeVariant<qzxglshader_object_cxxx, false>, "object_cxxx", {}, false, false},
    {"qzxglshader_object_cxxx", MakeVariant<qzxglshader_object_cxxx, true>, "object_cxxx", {"QZ_SHADERDEFINE_NORMAL"}, false, false},
    {"qzxglshader_object_cxxx", MakeMatteObject<false>, "object_cxxx", {"QZ_SHADERDEFINE_NO_SPECULAR"}, false, false},
    {"qzxglshader_object_cxxx", MakeMatteObject<true>, "object_cxxx", {"QZ_SHADERDEFINE_NORMAL", "QZ_SHADERDEFINE_NO_SPECULAR"}, false, false},
    {"qzxglshader_ground_general_refr", MakeWithCallback<qzxglshader_ground_general_refr>, "ground_general_refr", {}, false, false},
    {"qzxglshader_object_cxxx_refr", MakeWithCallback<qzxglshader_object_cxxx_refr>, "object_cxxx_refr", {}, false, false},
    {"qzxglshader_water_ocean_reflection", Make<qzxglshader_water_ocean_reflection>, "water_ocean", {"QZ_SHADERDEFINE_WATER_REFLECTION", "QZ_SHADERDEFINE_WATER_REFRACTION", "QZ_SHADERDEFINE_WATER_SPLASH"}, false, false},
    {"qzxglshader_water_ocean_refraction", Make<qzxglshader_water_ocean_refraction>, "water_ocean", {"QZ_SHADERDEFINE_WATER_REFRACTION", "QZ_SHADERDEFINE_WATER_SPLASH"}, false, false},
    {"qzxglshader_water_ocean_splash", Make<qzxglshader_water_ocean_splash>, "water_ocean", {"QZ_SHADERDEFINE_WATER_SPLASH"}, false, false},
    {"qzxglshader_object_tree", MakeVariant<qzxglshader_object_tree, false>, "object_tree", {}, false, false},
    {"qzxglshader_object_tree", MakeVariant<qzxglshader_object_tree, true>, "object_tree", {"USE_2D_TEXTURE_FOR_TREE_DATA"}, false, false},
    {"qzxglshader_object_tree_depth", MakeVariant<qzxglshader_object_tree_depth, false>, "object_tree_depth", {}, false, false},
    {"qzxglshader_object_tree_depth", MakeVariant<qzxglshader_object_tree_depth, true>, "object_tree_depth", {"USE_2D_TEXTURE_FOR_TREE_DATA"}, false, false},
    {"qzxglshader_sky_impostor", Make<qzxglshader_sky_impostor>, "sky_impostor", {}, false, false},
};
// clang-format on
} // namespace

// Returns a read-only view of the table, not a copy. The array has static storage, so the span
// stays valid after the call and may be kept. It covers 119 rows: the first 84 have the last flag
// set and stand in the preload order, and the other 35 have it clear. A new preload row therefore
// belongs at its place among the first 84, while a class built on first use goes after them.
std::span<const qzxglshader_catalogue::entry> qzxglshader_catalogue::GetEntries()
{
    // The span takes its length from the array type, so adding a row needs no count changed here.
    // Readers must be ready for a null source name, as in the qzxglshader_pilot row, and for a
    // class name that occurs more than once, as qzxglshader_terrain_tree does. The first of the
    // two flags is set in a single row, that of qzxglshader_sky_cloud_mcumulus.
    return kCatalogueEntries;
}

// Counts the defines of a row, from 0 to 3. The rows fill their slots from the left and the slots
// not written are null, so the index of the first null is the count. For
// qzxglshader_water_ocean_refraction slots 0 and 1 are filled and slot 2 is null, which gives 2; a
// row with empty braces stops at slot 0 and gives 0.
uint32_t qzxglshader_catalogue::CountDefines(const entry& row)
{
    uint32_t count = 0;
    // The bound is tested before the slot is read, because a full row has no null to end its list.
    // In qzxglshader_water_ocean_reflection all three slots are filled: count reaches 3, the first
    // test fails and defines[3] is not touched. Three is also the number of defines the
    // qzxglshader constructor accepts, so allowing a fourth means changing that constructor as
    // well as this limit.
    while (count < 3 && row.defines[count] != nullptr)
    {
        ++count;
    }
    // The slots below the result are non-null, so it can serve as the bound of a loop over
    // row.defines. A null between two defines would end the count early and hide those after it,
    // which is why a row must list its defines without gaps.
    return count;
}
