/*
 * Asks the type system for the library's visual node types one after another, in a fixed sequence.
 * The calls are made for their effect, as the type references they return are dropped. A constant
 * at the end of the file runs the function during static initialisation, so no other code has to
 * start it.
 */
#include "graphics/qzgraphics_registertypes.h"

#include "core/types/qztype.h"
#include "graphics/bodies/bendingbody2graphics.h"
#include "graphics/bodies/bendingbodygraphics.h"
#include "graphics/bodies/graphics_body.h"
#include "graphics/bodies/graphics_lighted.h"
#include "graphics/bodies/graphics_skin.h"
#include "graphics/bodies/graphics_wheel.h"
#include "graphics/bodies/graphics_yawstring.h"
#include "graphics/bodies/hingedbodygraphics.h"
#include "graphics/bodies/movinggraphics.h"
#include "graphics/bodies/rigidbodygraphics.h"
#include "graphics/bodies/rotatingbodygraphics.h"
#include "graphics/linkages/graphics_linkage.h"
#include "graphics/linkages/graphics_rotation.h"
#include "graphics/linkages/graphics_translation.h"
#include "graphics/linkages/linkagegraphics.h"
#include "graphics/linkages/torsionlinkgraphics.h"
#include "graphics/procedural/clothgraphics.h"
#include "graphics/procedural/customgraphics.h"
#include "graphics/procedural/droguegraphics.h"
#include "graphics/procedural/ribbongraphics.h"
#include "graphics/procedural/ropegraphics.h"
#include "graphics/procedural/smokegraphics.h"
#include "graphics/rotors/propellerbladegraphics.h"
#include "graphics/rotors/propellergraphics.h"
#include "graphics/rotors/rotorbladegraphics.h"
#include "graphics/rotors/rotorgraphics.h"
#include "graphics/values/graphics_annunciator_color.h"
#include "graphics/values/graphics_color.h"
#include "graphics/values/graphics_degrees_from_north.h"
#include "graphics/values/graphics_digits.h"
#include "graphics/values/graphics_drum_gauge.h"
#include "graphics/values/graphics_equal.h"
#include "graphics/values/graphics_flasher.h"
#include "graphics/values/graphics_input.h"
#include "graphics/values/graphics_input_color.h"
#include "graphics/values/graphics_input_orientation.h"
#include "graphics/values/graphics_input_text.h"
#include "graphics/values/graphics_input_uint.h"
#include "graphics/values/graphics_input_vec3.h"
#include "graphics/values/graphics_mapping.h"
#include "graphics/values/graphics_mapping_linear.h"
#include "graphics/values/graphics_mix.h"
#include "graphics/values/graphics_multiplexer.h"
#include "graphics/values/graphics_pointlight.h"
#include "graphics/values/graphics_product.h"
#include "graphics/values/graphics_ramp.h"
#include "graphics/values/graphics_sec_to_hms.h"
#include "graphics/values/graphics_text_index.h"
#include "physics/visual/qzgraphics.h"

// A new node type needs its header included above and a line in this function. Put the line after
// the type it derives from, as smokegraphics stands after customgraphics, and leave the existing
// lines in their places, because their sequence is the order that this function fixes.
void qzgraphics_RegisterTypes()
{
    // Each class is named as a template argument, so a removed or misspelt one fails to compile
    // instead of going missing from the lists at run time.
    qztype::Get<qzgraphics>();
    qztype::Get<graphics_input>();
    qztype::Get<graphics_input_color>();
    qztype::Get<graphics_input_vec3>();
    qztype::Get<graphics_input_orientation>();
    qztype::Get<graphics_input_text>();
    qztype::Get<graphics_input_uint>();
    qztype::Get<graphics_mapping>();
    qztype::Get<graphics_equal>();
    qztype::Get<graphics_text_index>();
    qztype::Get<graphics_ramp>();
    qztype::Get<graphics_mapping_linear>();
    qztype::Get<graphics_product>();
    qztype::Get<graphics_mix>();
    qztype::Get<graphics_multiplexer>();
    qztype::Get<graphics_sec_to_hms>();
    qztype::Get<graphics_degrees_from_north>();
    qztype::Get<graphics_drum_gauge>();
    qztype::Get<graphics_digits>();
    qztype::Get<graphics_rotation>();
    qztype::Get<graphics_translation>();
    qztype::Get<graphics_linkage>();
    qztype::Get<graphics_color>();
    qztype::Get<graphics_annunciator_color>();
    qztype::Get<graphics_body>();
    qztype::Get<graphics_lighted>();
    qztype::Get<rigidbodygraphics>();
    qztype::Get<hingedbodygraphics>();
    qztype::Get<movinggraphics>();
    qztype::Get<rotatingbodygraphics>();
    qztype::Get<propellergraphics>();
    qztype::Get<propellerbladegraphics>();
    qztype::Get<rotorgraphics>();
    qztype::Get<rotorbladegraphics>();
    qztype::Get<graphics_wheel>();
    qztype::Get<graphics_yawstring>();
    qztype::Get<bendingbodygraphics>();
    qztype::Get<bendingbody2graphics>();
    qztype::Get<graphics_skin>();
    qztype::Get<linkagegraphics>();
    qztype::Get<torsionlinkgraphics>();
    qztype::Get<graphics_pointlight>();
    qztype::Get<graphics_flasher>();
    // The procedural node types in this order.
    qztype::Get<customgraphics>();
    qztype::Get<ropegraphics>();
    qztype::Get<smokegraphics>();
    qztype::Get<droguegraphics>();
    qztype::Get<ribbongraphics>();
    qztype::Get<clothgraphics>();
}

namespace
{
// The comma operator calls the function, drops its empty result and yields true, which gives the
// constant an initialiser that has to run. Nothing reads the constant, hence maybe_unused, but
// deleting it would also delete the automatic call. The order of static initialisation between
// source files is not fixed by the language, so the calls must not rely on globals of other files
// being ready.
[[maybe_unused]] const bool kRegistered = (qzgraphics_RegisterTypes(), true);
} // namespace
