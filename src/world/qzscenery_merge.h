#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"
#include "world/qzscenery_placedgeometry.h"
#include "xgl/geometry/qzxglgeometry_virtual.h"

class qzxglgeometry_base;
class qzxglscene;

// Length of a virtual geometry's base: its name up to the last "_virtual", or the whole name.
uint64_t qzscenery_VirtualBaseLength(const qzstring_u8& virtualName);

// Whether the virtual geometry repeats the geometry: one of the geometry's name and the virtual's base is a prefix
// of the other (bytes compared as they are).
bool qzscenery_IsMatchedByVirtual(const qzstring_u8& geometryName, const qzstring_u8& virtualName);

// Whether a virtual geometry of the list, other than "dynamic_..._virtual" ones, repeats the geometry; names are
// compared as written.
bool qzscenery_IsReferencedByVirtual(const qzxglgeometry_base& geometry, const qzlist<qzxglgeometry_virtual>& virtuals);

// Appends one instance to out for every geometry of the group that the virtual geometry (lowercased) repeats and
// that has every required part and none of the suffixes in its name, placed by the geometry's matrix and then the
// virtual's; each such geometry is appended to used too when given. True when an instance was placed.
bool qzscenery_PlaceVirtualInstances(const qzxglgeometry_virtual& virtualGeometry, const qzxglscene& group,
                                     const qzlist<qzstring_view>& parts, const qzlist<qzstring_view>& suffixes,
                                     qzscenery_placedlist& out, qzlist<qzxglgeometry_base*>* used);
