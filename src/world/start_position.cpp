/*
 * Decodes one start position from its block in a scenery file and registers its fields with the
 * type system. Read works in stages that build on each other: defaults, then the aircraft's own
 * values, then the launch helpers, which may replace the radius and fall back on the aircraft's
 * heading. Keys that cannot be read are passed over silently, so the defaults have to be in place
 * first.
 */
#include "world/start_position.h"

#include "core/strings/qzstring_view.h"
#include "core/types/qzmember_declare.h"
#include "file/qzfile.h"
#include "world/qzscenery_chunktypes.h"
#include "world/qzscenery_rotation.h"

#include <numbers>

namespace
{
// A launch helper's orientation: its own heading first (a heading of another value type counts as 0), then
// its angles, else the fallback.
qzmatrix3d ReadOrientation(qzfile& file, qztree_node* block, const qzmatrix3d& fallback)
{
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();
    if (qztree_node* angle = file.FindChild(block, qzscenery_Key("angle")))
    {
        double degrees = 0.0;
        // The value is untyped, so its type id and the null test must pass before the cast may
        // read it as a double.
        if (angle->data->m_TypeId == types.float64 && angle->data->m_Value != nullptr)
        {
            degrees = *static_cast<const double*>(angle->data->m_Value);
        }
        // Returns even when the value was unreadable, so xyz_angles count only in a block with no
        // angle key at all.
        return qzscenery_RotationFromHeading(degrees);
    }
    qzvector3d angles;
    if (file.GetValue(block, qzscenery_Key("xyz_angles"), types.vector3d, angles))
    {
        return qzscenery_RotationFromXyzAngles(angles);
    }
    return fallback;
}

bool ContainsWord(const qzstring& text, const qzstring& word)
{
    return text.FindNoCase(word) >= 0;
}
} // namespace

void start_position::Read(start_position& record, const qzfile_chunkref& block)
{
    // A full reset, so a reused record keeps no flags or positions from an earlier block.
    record = start_position();
    record.type_all = true;
    record.acft_radius = kRadius;
    if (block.node == nullptr || block.file == nullptr)
    {
        return;
    }
    qzfile& file = *block.file;
    qztree_node* node = block.node;
    const qzscenery_chunktypes& types = qzscenery_chunktypes::Get();

    file.GetValue(node, qzscenery_Key("aircraft"), types.vector3d, record.acft_position);
    qzvector3d viewer;
    file.GetValue(node, qzscenery_Key("viewer"), types.vector3d, viewer);
    // Only the translation is written; the rotation part keeps its reset value.
    record.viewer_matrix.m[12] = viewer.x;
    record.viewer_matrix.m[13] = viewer.y;
    record.viewer_matrix.m[14] = viewer.z;
    double angle = 0.0; // degrees, clockwise seen from above
    file.GetValue(node, qzscenery_Key("angle"), types.float64, angle);
    // Read as the signed type the file uses, then converted: −1 would become 4294967295.
    int32_t sphere = 0;
    file.GetValue(node, qzscenery_Key("sphere"), types.int32, sphere);
    record.sphere = uint32_t(sphere);
    // Lasts only without a winch or launcher: a radius of 20 read here becomes 7 with an ordinary
    // winch below.
    file.GetValue(node, qzscenery_Key("radius"), types.float64, record.acft_radius);
    qzstring kinds;
    file.GetValue(node, qzscenery_Key("typeflag"), types.string8, kinds);

    // The file's degrees run clockwise, acft_angle counter-clockwise in radians, hence the minus:
    // 90 becomes −π/2. The rotation below takes the degrees unconverted.
    record.acft_angle = -angle * std::numbers::pi / 180.0;
    record.acft_orientation = qzscenery_RotationFromHeading(angle);

    // Words anywhere in the text, so "helicopter" counts as "heli".
    struct kind_word
    {
        qzstring word;
        bool* flag;
    };

    const kind_word words[] = {{"airplane", &record.type_airplane},
                               {"heli", &record.type_heli},
                               {"glider", &record.type_glider},
                               {"floatplane", &record.type_floatplane}};
    // Several words may match, so "heli glider" sets two flags. One hit clears type_all; a text
    // with none of the words leaves it set.
    for (const kind_word& entry : words)
    {
        if (ContainsWord(kinds, entry.word))
        {
            *entry.flag = true;
            record.type_all = false;
        }
    }

    if (qztree_node* winch = file.FindChild(node, qzscenery_Key("winch")))
    {
        // Each bit is added at most once to a value that the reset made 0, so += acts like |=. A
        // large winch ends with 1 + 2 = 3.
        record.start_flags += kWinch;
        record.acft_radius = kRadiusLaunch;
        // Only the exact lower-case value names the large winch.
        if (winch->data->m_TypeId == types.string8 && winch->data->m_Value != nullptr &&
            *static_cast<const qzstring*>(winch->data->m_Value) == qzstring("winch_large"))
        {
            record.start_flags += kWinchLarge;
            record.acft_radius = kRadiusWinchLarge;
        }
        file.GetValue(winch, qzscenery_Key("position"), types.vector3d, record.winch_position);
        // Needs acft_orientation from above: a winch without a heading or angles of its own points
        // the way the aircraft does.
        record.winch_orientation = ReadOrientation(file, winch, record.acft_orientation);
    }
    if (qztree_node* pulley = file.FindChild(node, qzscenery_Key("pulley")))
    {
        record.start_flags += kPulley;
        file.GetValue(pulley, qzscenery_Key("position"), types.vector3d, record.pulley_position);
        // Without its own heading the pulley faces the aircraft.
        const qzmatrix3d facing = qzmatrix3d::FromAxisAngle(record.acft_angle - std::numbers::pi, {0.0, 0.0, 1.0});
        // For an aircraft heading of 90 the fallback angle is −π/2 − π = −3π/2, the same as +π/2
        // and so opposite to the aircraft.
        record.pulley_orientation = ReadOrientation(file, pulley, facing);
    }
    // Applied after the winch: a launcher start keeps the launcher's radius even beside a large winch.
    if (file.FindChild(node, qzscenery_Key("launcher")) != nullptr)
    {
        record.start_flags += kLauncher;
        record.acft_radius = kRadiusLaunch;
    }
    // The key's presence is enough, whatever its value; the radius stays as it is.
    if (file.FindChild(node, qzscenery_Key("tow")) != nullptr)
    {
        record.start_flags += kTow;
    }
    // Unlike the tow, this flag needs a readable text, because the name selects the wind setting.
    if (file.GetValue(node, qzscenery_Key("dynamic_soaring_wind"), types.string8, record.dynamic_soaring_name))
    {
        record.start_flags += kDynamicSoaring;
    }
    file.GetValue(node, qzscenery_Key("runway"), types.string8, record.runway_name);
}

// acft_angle is registered without acft_orientation, and nothing here ties them: a changed angle
// leaves the matrix as it was.
void start_position::DeclareMembers(qztype& type)
{
    using R = start_position;
    type.AddMember(qzmember_Declare("runway_name", &R::runway_name));
    type.AddMember(qzmember_Declare("sphere", &R::sphere));
    type.AddMember(qzmember_Declare("modes", &R::modes));
    type.AddMember(qzmember_Declare("type_all", &R::type_all));
    type.AddMember(qzmember_Declare("type_airplane", &R::type_airplane));
    type.AddMember(qzmember_Declare("type_heli", &R::type_heli));
    type.AddMember(qzmember_Declare("type_glider", &R::type_glider));
    type.AddMember(qzmember_Declare("type_floatplane", &R::type_floatplane));
    type.AddMember(qzmember_Declare("acft_position", &R::acft_position));
    type.AddMember(qzmember_Declare("acft_velocity", &R::acft_velocity));
    type.AddMember(qzmember_Declare("acft_angle", &R::acft_angle));
    type.AddMember(qzmember_Declare("acft_radius", &R::acft_radius));
    type.AddMember(qzmember_Declare("winch_position", &R::winch_position));
    type.AddMember(qzmember_Declare("winch_orientation", &R::winch_orientation));
    type.AddMember(qzmember_Declare("pulley_position", &R::pulley_position));
    type.AddMember(qzmember_Declare("pulley_orientation", &R::pulley_orientation));
    type.AddMember(qzmember_Declare("dynamic_soaring_name", &R::dynamic_soaring_name));
}

QZ_REGISTER_TYPE(start_position);
