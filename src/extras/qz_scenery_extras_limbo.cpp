/*
 * Sets up a limbo course: the parts of its geometry file turned and moved into place, a bar loaded
 * as a model of its own, and two gates facing opposite ways under that bar. The frame and the
 * position come first because the placements are built from them, and the gates use the same
 * position. Missing geometry or a missing bar is logged and does not stop the rest of the setup.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_limbo.h"
#include "extras/qz_scenery_placedobject.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_loadmodel.h"
#include "sim/qzsim_players.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"

#include <memory>
#include <string_view>

namespace
{
constexpr char kLimboModule[] = "qz_scenery_extras";
// The file's own bar: the contest moves a model of the bar instead.
constexpr std::string_view kLimboFileBar = "limbo_stange";
constexpr std::string_view kLimboHelper = "helper";
constexpr std::string_view kLimboHelperBox = "helperbox";
// Wide enough that flying back round the bar anywhere counts as going round it.
constexpr double kLimboWideBand = 10000.0; // m

// The view borrows the string's bytes and copies nothing, so it must not outlive the string.
std::string_view LimboName(const qzstring_u8& name)
{
    return {reinterpret_cast<const char*>(name.GetData()), size_t(name.GetLength())};
}

// Only A to Z are folded; other bytes, those of UTF-8 sequences included, have to match exactly.
// An empty part is found in every text.
bool LimboContainsNoCase(std::string_view text, std::string_view part)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t start = 0; start + part.size() <= text.size(); ++start)
    {
        size_t i = 0;
        while (i < part.size() && lower(text[start + i]) == lower(part[i]))
        {
            ++i;
        }
        if (i == part.size())
        {
            return true;
        }
    }
    return false;
}

qz_scenery_gate LimboGate(const qz_scenery_limbo& course, double heading)
{
    qz_scenery_gate gate(course.limbo_position, heading, course.limbo_width, course.limbo_height, "other_contest", 0.0);
    gate.wide_minimum = -kLimboWideBand;
    gate.wide_maximum = kLimboWideBand;
    return gate;
}
} // namespace

void qz_scenery_extras::LoadLimboGeometry(qz_scenery_limbo& course)
{
    // The pointer is set before loading and stays set when loading fails, so a second call neither
    // retries the file nor adds the parts and the bar again.
    if (course.course_geometry != nullptr)
    {
        return;
    }
    course.frame = qz_scenery_gate::HeadingRotation(course.limbo_direction);
    qz_scenery_placedobject::ResolveGroundMarker(course.limbo_position);

    qzsysdebug::Debug(false, kLimboModule, "loading limbo geometry '%s'\n", course.geometry_path);
    course.course_geometry = std::make_unique<qzxglscene>();
    qzxglscene& scene = *course.course_geometry;
    if (!qzsim::LoadObjectGeometry(course.geometry_path, scene, true))
    {
        qzsysdebug::Debug(true, kLimboModule, "(limbo geometry '%s' not found or empty)\n", course.geometry_path);
    }
    for (qzxglgeometry_base* base : scene.geometries)
    {
        auto* geometry = static_cast<qzxglgeometry*>(base);
        const std::string_view name = LimboName(geometry->GetName());
        if (name == kLimboFileBar)
        {
            continue;
        }
        // The prefix test minds the case, the box test does not: "helperBox1" becomes a helper
        // box, "helper_arrow" is left out, and "Helperbox" is placed as an ordinary part.
        const bool helper = name.substr(0, kLimboHelper.size()) == kLimboHelper;
        if (helper && !LimboContainsNoCase(name, kLimboHelperBox))
        {
            continue;
        }
        qzmatrix4d placement;
        // The part is turned before it is shifted; the other way round, the course's position
        // would be turned about the scenery's origin as well.
        qzmatrix4d::MultiplyMatrix3d(course.frame, geometry->matrix, placement);
        placement.m[12] += course.limbo_position.x;
        placement.m[13] += course.limbo_position.y;
        placement.m[14] += course.limbo_position.z;
        qz_scenery_placedobject placed;
        if (!placed.Place(geometry, placement, true))
        {
            continue;
        }
        if (helper)
        {
            course.helper_boxes.PushBack(std::move(placed));
            continue;
        }
        placed.AddToCollisionWorld();
        course.course_objects.PushBack(std::move(placed));
    }

    qzstring folder("objects/");
    folder.Append(course.folder_name);
    const int32_t id = qzsim::LoadStaticObject(course.physics_name, course.physics_name, folder, qzstring("sound/"));
    // Ids of 0 and below are stored as 0, so one value stands for a course without a bar.
    course.bar_model_id = id > 0 ? id : 0;
    if (course.bar_model_id == 0)
    {
        qzsysdebug::Debug(true, kLimboModule, "Limbo: Load of .qzd file failed. filename: %s/%s\n", course.folder_name,
                          course.physics_name);
    }
    else if (qzsim_followedmodel* bar = qzsim::FindSceneModel(course.bar_model_id))
    {
        bar->SetVisible(false);
    }

    // With a limbo_direction of 90 the gates head 90 and 270, one for each way of flying under the
    // bar. Position, width and height are copied into them here, so they have to be settled by
    // now.
    course.gate_a = LimboGate(course, course.limbo_direction);
    course.gate_b = LimboGate(course, course.limbo_direction + 180.0);
    // Neither gate is the entry or the exit yet, so both pointers start out null.
    course.entry_gate = nullptr;
    course.exit_gate = nullptr;
    qzsysdebug::Debug(false, kLimboModule, "Positioned Limbo with h = %.2f, w = %.2f\n", course.limbo_height,
                      course.limbo_width);
}
