#include "graphics/qzgraphics_registertypes.h"

#include "core/qztype.h"
#include "graphics/bendingbody2graphics.h"
#include "graphics/bendingbodygraphics.h"
#include "graphics/clothgraphics.h"
#include "graphics/customgraphics.h"
#include "graphics/droguegraphics.h"
#include "graphics/graphics_annunciator_color.h"
#include "graphics/graphics_body.h"
#include "graphics/graphics_color.h"
#include "graphics/graphics_degrees_from_north.h"
#include "graphics/graphics_digits.h"
#include "graphics/graphics_drum_gauge.h"
#include "graphics/graphics_equal.h"
#include "graphics/graphics_flasher.h"
#include "graphics/graphics_input.h"
#include "graphics/graphics_input_color.h"
#include "graphics/graphics_input_orientation.h"
#include "graphics/graphics_input_text.h"
#include "graphics/graphics_input_uint.h"
#include "graphics/graphics_input_vec3.h"
#include "graphics/graphics_lighted.h"
#include "graphics/graphics_linkage.h"
#include "graphics/graphics_mapping.h"
#include "graphics/graphics_mapping_linear.h"
#include "graphics/graphics_mix.h"
#include "graphics/graphics_multiplexer.h"
#include "graphics/graphics_pointlight.h"
#include "graphics/graphics_product.h"
#include "graphics/graphics_ramp.h"
#include "graphics/graphics_rotation.h"
#include "graphics/graphics_sec_to_hms.h"
#include "graphics/graphics_skin.h"
#include "graphics/graphics_text_index.h"
#include "graphics/graphics_translation.h"
#include "graphics/graphics_wheel.h"
#include "graphics/graphics_yawstring.h"
#include "graphics/hingedbodygraphics.h"
#include "graphics/linkagegraphics.h"
#include "graphics/movinggraphics.h"
#include "graphics/propellerbladegraphics.h"
#include "graphics/propellergraphics.h"
#include "graphics/ribbongraphics.h"
#include "graphics/rigidbodygraphics.h"
#include "graphics/ropegraphics.h"
#include "graphics/rotatingbodygraphics.h"
#include "graphics/rotorbladegraphics.h"
#include "graphics/rotorgraphics.h"
#include "graphics/smokegraphics.h"
#include "graphics/torsionlinkgraphics.h"
#include "physics/visual/qzgraphics.h"

void qzgraphics_RegisterTypes()
{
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
[[maybe_unused]] const bool kRegistered = (qzgraphics_RegisterTypes(), true);
} // namespace
