/*
 * Lists shader classes with a factory, the OpenGL source each belongs to and the defines each is
 * expected to report. Rows hold factories instead of objects, so no shader is built until make is
 * called. Maker, FlagMaker and CallbackMaker cover constructors that take nothing, a bool or a
 * callback; qzxglshader_guideline has its own lambda because it is built with nullptr. The table
 * is an inline constant, so all sources that include the header share one copy, and its functions
 * and vectors are set up at run time.
 */
#pragma once
#include "xgl/qzxglshader.h"
#include "xgl/qzxglshader_avatar.h"
#include "xgl/qzxglshader_billboard.h"
#include "xgl/qzxglshader_blade.h"
#include "xgl/qzxglshader_depth_onlynotex.h"
#include "xgl/qzxglshader_depth_onlytex.h"
#include "xgl/qzxglshader_flare.h"
#include "xgl/qzxglshader_font.h"
#include "xgl/qzxglshader_ground_decal.h"
#include "xgl/qzxglshader_ground_general.h"
#include "xgl/qzxglshader_ground_general_refr.h"
#include "xgl/qzxglshader_gui.h"
#include "xgl/qzxglshader_gui_blend.h"
#include "xgl/qzxglshader_guideline.h"
#include "xgl/qzxglshader_guideline_font.h"
#include "xgl/qzxglshader_lads_billboard.h"
#include "xgl/qzxglshader_lads_darken.h"
#include "xgl/qzxglshader_lads_glass.h"
#include "xgl/qzxglshader_lads_glass_exterior.h"
#include "xgl/qzxglshader_lads_glass_exterior_bending.h"
#include "xgl/qzxglshader_lads_glass_instrument.h"
#include "xgl/qzxglshader_lads_standard.h"
#include "xgl/qzxglshader_lads_standard_bending.h"
#include "xgl/qzxglshader_lads_standard_bending_depth.h"
#include "xgl/qzxglshader_lads_standard_skin.h"
#include "xgl/qzxglshader_lads_standard_skin_depth.h"
#include "xgl/qzxglshader_lads_standard_wheel.h"
#include "xgl/qzxglshader_lads_standard_wheel_depth.h"
#include "xgl/qzxglshader_object_cddd.h"
#include "xgl/qzxglshader_object_cxdd.h"
#include "xgl/qzxglshader_object_cxxd.h"
#include "xgl/qzxglshader_object_cxxx.h"
#include "xgl/qzxglshader_object_cxxx_refr.h"
#include "xgl/qzxglshader_object_tree.h"
#include "xgl/qzxglshader_object_tree_depth.h"
#include "xgl/qzxglshader_paint.h"
#include "xgl/qzxglshader_paint_blit.h"
#include "xgl/qzxglshader_photosphere_am.h"
#include "xgl/qzxglshader_photosphere_rgb.h"
#include "xgl/qzxglshader_photosphere_vsm.h"
#include "xgl/qzxglshader_point_light.h"
#include "xgl/qzxglshader_point_light_oc.h"
#include "xgl/qzxglshader_post_aa.h"
#include "xgl/qzxglshader_pp_hdr0.h"
#include "xgl/qzxglshader_pp_hdr1.h"
#include "xgl/qzxglshader_propeller.h"
#include "xgl/qzxglshader_radio_stick.h"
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
#include "xgl/qzxglshader_water_ocean.h"
#include "xgl/qzxglshader_water_ocean_reflection.h"
#include "xgl/qzxglshader_water_ocean_refraction.h"
#include "xgl/qzxglshader_water_ocean_splash.h"
#include "xgl/qzxglshader_water_splash.h"
#include "xgl/qzxglshader_wind_arrow.h"
#include "xgl/qzxglshader_wind_thermal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The named shader classes and the OpenGL sources they ship: checked against glslang's reflection and linked on the
// driver. Later shader classes add their rows here. Tests only.
struct conformancerow
{
    // Not a unique key: a class with a flag has two rows under one name, such as
    // qzxglshader_ground_general with and without QZ_SHADERDEFINE_NORMAL, so a message needs the
    // defines as well to tell them apart. Nothing ties this text to the type that make builds, and
    // the compiler will not notice a mismatch, so change both together.
    const char* shader_class;
    // Each call builds a new object and hands it to the caller, who owns it. A plain function
    // pointer would not do, because the lambda from FlagMaker carries its flag. The object is
    // deleted through the base class, which requires a virtual destructor there. A row must not
    // leave this empty, since calling an empty std::function throws.
    std::function<std::unique_ptr<qzxglshader>()> make;
    // Classes may share a file and differ only in their defines: lads_standard serves the
    // standard, bending, skin and wheel classes, and water_ocean serves the plain ocean with its
    // reflection, refraction and splash forms. A result kept per file therefore needs the defines
    // in its key. The name need not follow the class: qzxglshader_lads_glass_exterior_bending uses
    // lads_glass_exterior.
    const char* file;                 // in data/shader_opengl, without extension
    // Order counts as soon as two lists are compared as vectors, where the same defines in another
    // order are unequal. In rows made with FlagMaker the list has to agree with the flag: false
    // goes with an empty list, true with QZ_SHADERDEFINE_NORMAL for the ground and object_cxxx
    // classes and with USE_2D_TEXTURE_FOR_TREE_DATA for the tree classes.
    std::vector<std::string> defines; // the class's own, in order
    // Rows may leave this out and then get false; only qzxglshader_sky_cloud_mcumulus sets it. The
    // rows are filled by position, so a new field placed before this one would shift that row's
    // true into the wrong member.
    bool draw_parameters = false;     // needs GL_ARB_shader_draw_parameters (its caller falls back without)
};

// Makes the factory for a class that can be built without arguments. A class whose constructor
// needs one fails to compile here and belongs with FlagMaker, CallbackMaker or a lambda in its own
// row.
template <typename T> inline std::function<std::unique_ptr<qzxglshader>()> Maker()
{
    // The lambda returns a pointer to T, which std::function converts to a pointer to qzxglshader,
    // so T has to derive publicly from it. Nothing is captured, so repeated calls share no state
    // through the factory.
    return [] { return std::make_unique<T>(); };
}

// Classes with a normal-map flag, in the form the flag selects.
template <typename T> inline std::function<std::unique_ptr<qzxglshader>()> FlagMaker(bool normalMap)
{
    // The flag is captured by value because the parameter is gone once FlagMaker returns, while
    // the factory lives on in the table. Two rows with the same T thus keep their own flags. The
    // tree classes use this form too, although their flag goes with a texture define and not with
    // a normal map.
    return [normalMap] { return std::make_unique<T>(normalMap); };
}

// Classes that take a per-draw callback are built with an empty one: the interface does not depend on it.
template <typename T> inline std::function<std::unique_ptr<qzxglshader>()> CallbackMaker()
{
    // T has to offer a member type drawcallback that can be built without arguments; typename is
    // required because that type depends on T. Objects made here carry no working callback, so use
    // them to ask for the interface, file name and defines, not to draw.
    return [] { return std::make_unique<T>(typename T::drawcallback()); };
}

// clang-format off
inline const conformancerow kConformance[] = {
    {"qzxglshader_screen_texture", Maker<qzxglshader_screen_texture>(), "screen_texture", {}},
    {"qzxglshader_simple_tex0", Maker<qzxglshader_simple_tex0>(), "simple_tex0", {}},
    {"qzxglshader_simple_vcolor", Maker<qzxglshader_simple_vcolor>(), "simple_vcolor", {}},
    {"qzxglshader_simple_vcolor_tex0", Maker<qzxglshader_simple_vcolor_tex0>(), "simple_vcolor_tex0", {}},
    {"qzxglshader_simple_tex0_bb", Maker<qzxglshader_simple_tex0_bb>(), "simple_tex0_bb", {}},
    {"qzxglshader_font", Maker<qzxglshader_font>(), "font", {}},
    {"qzxglshader_paint", Maker<qzxglshader_paint>(), "paint", {}},
    {"qzxglshader_paint_blit", Maker<qzxglshader_paint_blit>(), "paint_blit", {}},
    {"qzxglshader_avatar", Maker<qzxglshader_avatar>(), "avatar", {}},
    {"qzxglshader_billboard", Maker<qzxglshader_billboard>(), "billboard", {}},
    {"qzxglshader_gui", Maker<qzxglshader_gui>(), "gui", {}},
    {"qzxglshader_gui_blend", Maker<qzxglshader_gui_blend>(), "gui_blend", {}},
    {"qzxglshader_guideline", [] { return std::make_unique<qzxglshader_guideline>(nullptr); }, "guideline", {}},
    {"qzxglshader_guideline_font", Maker<qzxglshader_guideline_font>(), "guideline_font", {}},
    {"qzxglshader_lads_billboard", Maker<qzxglshader_lads_billboard>(), "lads_billboard", {}},
    {"qzxglshader_photosphere_am", Maker<qzxglshader_photosphere_am>(), "photosphere_am", {}},
    {"qzxglshader_photosphere_rgb", Maker<qzxglshader_photosphere_rgb>(), "photosphere_rgb", {}},
    {"qzxglshader_photosphere_vsm", Maker<qzxglshader_photosphere_vsm>(), "photosphere_vsm", {}},
    {"qzxglshader_post_aa", Maker<qzxglshader_post_aa>(), "post_aa", {}},
    {"qzxglshader_wind_arrow", Maker<qzxglshader_wind_arrow>(), "wind_arrow", {}},
    {"qzxglshader_wind_thermal", Maker<qzxglshader_wind_thermal>(), "wind_thermal", {}},
    {"qzxglshader_radio_stick", Maker<qzxglshader_radio_stick>(), "radio_stick", {}},
    {"qzxglshader_blade", CallbackMaker<qzxglshader_blade>(), "blade", {}},
    {"qzxglshader_depth_onlynotex", Maker<qzxglshader_depth_onlynotex>(), "depth_onlynotex", {}},
    {"qzxglshader_depth_onlytex", Maker<qzxglshader_depth_onlytex>(), "depth_onlytex", {}},
    {"qzxglshader_lads_darken", CallbackMaker<qzxglshader_lads_darken>(), "lads_darken", {}},
    {"qzxglshader_lads_glass", CallbackMaker<qzxglshader_lads_glass>(), "lads_glass", {}},
    {"qzxglshader_lads_glass_exterior", CallbackMaker<qzxglshader_lads_glass_exterior>(), "lads_glass_exterior", {}},
    {"qzxglshader_lads_glass_exterior_bending", CallbackMaker<qzxglshader_lads_glass_exterior_bending>(),
        "lads_glass_exterior", {"QZ_SHADERDEFINE_BEND"}},
    {"qzxglshader_lads_glass_instrument", CallbackMaker<qzxglshader_lads_glass_instrument>(),
        "lads_glass_instrument", {}},
    {"qzxglshader_lads_standard", CallbackMaker<qzxglshader_lads_standard>(), "lads_standard", {}},
    {"qzxglshader_lads_standard_bending", CallbackMaker<qzxglshader_lads_standard_bending>(),
        "lads_standard", {"QZ_SHADERDEFINE_BEND"}},
    {"qzxglshader_lads_standard_bending_depth", CallbackMaker<qzxglshader_lads_standard_bending_depth>(),
        "lads_standard_bending_depth", {}},
    {"qzxglshader_lads_standard_skin", CallbackMaker<qzxglshader_lads_standard_skin>(),
        "lads_standard", {"QZ_SHADERDEFINE_SKIN"}},
    {"qzxglshader_lads_standard_skin_depth", CallbackMaker<qzxglshader_lads_standard_skin_depth>(),
        "lads_standard_skin_depth", {}},
    {"qzxglshader_lads_standard_wheel", CallbackMaker<qzxglshader_lads_standard_wheel>(),
        "lads_standard", {"QZ_SHADERDEFINE_WHEEL"}},
    {"qzxglshader_lads_standard_wheel_depth", CallbackMaker<qzxglshader_lads_standard_wheel_depth>(),
        "lads_standard_wheel_depth", {}},
    {"qzxglshader_propeller", CallbackMaker<qzxglshader_propeller>(), "propeller", {}},
    {"qzxglshader_rotor", CallbackMaker<qzxglshader_rotor>(), "rotor", {}},
    {"qzxglshader_sky_sky", Maker<qzxglshader_sky_sky>(),
        "sky_sky", {}},
    {"qzxglshader_sky_sun_and_moon", Maker<qzxglshader_sky_sun_and_moon>(),
        "sky_sun_and_moon", {}},
    {"qzxglshader_sky_stars", Maker<qzxglshader_sky_stars>(),
        "sky_stars", {}},
    {"qzxglshader_sky_cloud_cirrus", Maker<qzxglshader_sky_cloud_cirrus>(),
        "sky_cloud_cirrus", {}},
    {"qzxglshader_sky_cloud_scumulus", Maker<qzxglshader_sky_cloud_scumulus>(),
        "sky_cloud_scumulus", {}},
    {"qzxglshader_sky_cloud_mcumulus", Maker<qzxglshader_sky_cloud_mcumulus>(),
        "sky_cloud_mcumulus", {}, true},
    {"qzxglshader_flare", Maker<qzxglshader_flare>(),
        "flare", {}},
    {"qzxglshader_point_light", Maker<qzxglshader_point_light>(),
        "point_light", {}},
    {"qzxglshader_point_light_oc", Maker<qzxglshader_point_light_oc>(),
        "point_light_oc", {}},
    {"qzxglshader_pp_hdr0", Maker<qzxglshader_pp_hdr0>(),
        "pp_hdr0", {}},
    {"qzxglshader_pp_hdr1", Maker<qzxglshader_pp_hdr1>(),
        "pp_hdr1", {}},
    {"qzxglshader_object_cddd", Maker<qzxglshader_object_cddd>(),
        "object_cddd", {}},
    {"qzxglshader_object_cxdd", Maker<qzxglshader_object_cxdd>(),
        "object_cxdd", {}},
    {"qzxglshader_object_cxxd", Maker<qzxglshader_object_cxxd>(),
        "object_cxxd", {}},
    {"qzxglshader_water_ocean", Maker<qzxglshader_water_ocean>(),
        "water_ocean", {}},
    {"qzxglshader_water_splash", Maker<qzxglshader_water_splash>(),
        "water_splash", {}},
    {"qzxglshader_ground_general", FlagMaker<qzxglshader_ground_general>(false),
        "ground_general", {}},
    {"qzxglshader_ground_general", FlagMaker<qzxglshader_ground_general>(true),
        "ground_general", {"QZ_SHADERDEFINE_NORMAL"}},
    {"qzxglshader_ground_decal", FlagMaker<qzxglshader_ground_decal>(false),
        "ground_decal", {}},
    {"qzxglshader_ground_decal", FlagMaker<qzxglshader_ground_decal>(true),
        "ground_decal", {"QZ_SHADERDEFINE_NORMAL"}},
    {"qzxglshader_object_cxxx", FlagMaker<qzxglshader_object_cxxx>(false),
        "object_cxxx", {}},
    {"qzxglshader_object_cxxx", FlagMaker<qzxglshader_object_cxxx>(true),
        "object_cxxx", {"QZ_SHADERDEFINE_NORMAL"}},
    {"qzxglshader_ground_general_refr", CallbackMaker<qzxglshader_ground_general_refr>(),
        "ground_general_refr", {}},
    {"qzxglshader_object_cxxx_refr", CallbackMaker<qzxglshader_object_cxxx_refr>(),
        "object_cxxx_refr", {}},
    {"qzxglshader_water_ocean_reflection", Maker<qzxglshader_water_ocean_reflection>(),
        "water_ocean", {"QZ_SHADERDEFINE_WATER_REFLECTION", "QZ_SHADERDEFINE_WATER_REFRACTION", "QZ_SHADERDEFINE_WATER_SPLASH"}},
    {"qzxglshader_water_ocean_refraction", Maker<qzxglshader_water_ocean_refraction>(),
        "water_ocean", {"QZ_SHADERDEFINE_WATER_REFRACTION", "QZ_SHADERDEFINE_WATER_SPLASH"}},
    {"qzxglshader_water_ocean_splash", Maker<qzxglshader_water_ocean_splash>(),
        "water_ocean", {"QZ_SHADERDEFINE_WATER_SPLASH"}},
    {"qzxglshader_terrain_atc", Maker<qzxglshader_terrain_atc>(), "terrain_atc", {}},
    {"qzxglshader_object_tree", FlagMaker<qzxglshader_object_tree>(false), "object_tree", {}},
    {"qzxglshader_object_tree", FlagMaker<qzxglshader_object_tree>(true),
        "object_tree", {"USE_2D_TEXTURE_FOR_TREE_DATA"}},
    {"qzxglshader_object_tree_depth", FlagMaker<qzxglshader_object_tree_depth>(false), "object_tree_depth", {}},
    {"qzxglshader_object_tree_depth", FlagMaker<qzxglshader_object_tree_depth>(true),
        "object_tree_depth", {"USE_2D_TEXTURE_FOR_TREE_DATA"}},
};
// clang-format on
