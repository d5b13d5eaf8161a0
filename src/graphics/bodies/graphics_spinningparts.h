#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>

class graphics_body;
class qzgraphics;
class qzmodel;
class qzxglgeometry_base;
class qzxglshader;

// What propellers, rotors and their single blades share: the extra geometry lists of the blurred blades and the
// disc, their shaders, draw entries, depth offset and scaling. The thread that sets nodes up, except the blade
// uniforms, which the drawing thread writes.

using graphics_spinningparts_list = qzlist<qzxglgeometry_base*>;

// The disc sorts this many radii nearer than it is, so it draws after the blurred blades under it.
inline constexpr double graphics_spinningparts_kDiscDepthRadii = 2.1;

// Unlit standard surfaces on every patch of the sharp parts, colour kind 0, with a depth shader.
void graphics_spinningparts_AssignStandardShaders(qzgraphics* node, const graphics_spinningparts_list& geometries);

// The blade shader (its uniforms from write) on every patch, kind 1 (blended), with a depth shader.
void graphics_spinningparts_AssignBladeShaders(const graphics_spinningparts_list& geometries,
                                               const qzfunction<bool(qzxglshader&)>& write);

// The disc shader from makeDisc on every patch, kind 1 (blended), without a depth shader.
void graphics_spinningparts_AssignDiscShaders(const graphics_spinningparts_list& geometries,
                                              const qzfunction<qzxglshader*()>& makeDisc);

// One draw entry of the given kind a geometry, in list order.
void graphics_spinningparts_AddDrawEntries(qzmodel& model, qzgraphics* node,
                                           const graphics_spinningparts_list& geometries, uint32_t kind);

// Appends every geometry of from to geometries.
void graphics_spinningparts_Append(qzlist<qzxglgeometry_base*>& geometries, const graphics_spinningparts_list& from);

// −kDiscDepthRadii × radius for the disc's first geometry, 0 for any other.
double graphics_spinningparts_DiscDepthOffset(const graphics_spinningparts_list& disk,
                                              const qzxglgeometry_base* geometry, double radius);

// The loader scales GeometryList itself; the blurred blades and the disc are the node's own, scaled at load only.
void graphics_spinningparts_ScaleLists(graphics_spinningparts_list& blurred, graphics_spinningparts_list& disk,
                                       double sizeFactor, int32_t atLoad);

qzvector3d graphics_spinningparts_Scaled(const qzvector3d& v, double s);

// The blade shader's per-draw uniforms: the node's centre and scaling, the hub centre, the radius and the opacity.
bool graphics_spinningparts_WriteBladeUniforms(const graphics_body& node, const qzvector3d& pivot, double radius,
                                               double fade, qzxglshader& shader);
