/*
 * Creates the models of a balloon field, one per balloon, and leaves them hidden. The count is
 * settled first; each model is then loaded by the aircraft host, added to the scene and handed to
 * the field, in that order, and the field hides them all together at the end.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "sim/qzsim_aircrafthost.h"

#include <algorithm>

namespace
{
constexpr char kBalloonModule[] = "qz_scenery_extras";
// The field's geometry name when its balloons bring their own geometry.
constexpr char kBalloonNoGeometry[] = "no_geometry";
} // namespace

void qz_scenery_extras::CreateBalloons(qz_scenery_balloonfield& field)
{
    const uint64_t names = field.physics_names.GetCount();
    int32_t count = field.number_of_balloons;
    if (count > qz_scenery_balloonfield::kMaxBalloons)
    {
        qzsysdebug::Debug(false, kBalloonModule, "WARNING: balloon field '%s' asks for %d balloons; %d are made\n",
                          field.display_name, count, qz_scenery_balloonfield::kMaxBalloons);
        count = qz_scenery_balloonfield::kMaxBalloons;
    }
    // With no names there is nothing to load, and the remainder in the loop would divide by zero.
    if (names == 0)
    {
        count = 0;
    }
    qzsim_aircrafthost& host = qzsim::GetAircraftHost();
    qzstring folder("objects/");
    folder.Append(field.folder);
    for (int32_t i = 0; i < count; ++i)
    {
        // With three names, balloons 0 to 4 take names 0, 1, 2, 0, 1. A failed load uses up its
        // turn and is not made up for: 12 asked for with 2 failures leave 10.
        const qzstring& name = field.physics_names[uint64_t(i) % names];
        qzsim_modelrequest request;
        // A field without a geometry of its own shows each balloon with its model's geometry.
        request.geometry = field.geometry_name.IsEmpty() || field.geometry_name == qzstring(kBalloonNoGeometry)
                               ? name
                               : field.geometry_name;
        request.configuration = name;
        request.search_folders.PushBack(folder);
        request.sound_folder = qzstring("sound/");
        const int32_t id = host.LoadModelWithCollision(request);
        if (id <= 0)
        {
            qzsysdebug::Debug(true, kBalloonModule, "BalloonPop: Load of .qzd file failed. filename: %s/%s\n",
                              field.folder, name);
            continue;
        }
        host.AddSceneModel(id, false, true, false, false);
        field.AddBalloon(id, name);
    }
    field.HideBalloons();
}
