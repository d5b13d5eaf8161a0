/*
 * Turns the records of a scenery chunk file into the runways, landing pads, races, limbo courses
 * and balloon fields held by qz_scenery_extras. The Read methods go through ForEachRecord, which
 * finds the records of one kind and hands each to a callback with an extras_recordreader. The
 * callback creates an object with its defaults, lets the reader overwrite the fields whose keys
 * are usable, and then derives what depends on several fields. Derived steps therefore come after
 * the reads they use. For contests, the first object in the list becomes the current one once the
 * records are read.
 */
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_limbo.h"
#include "extras/qz_scenery_race.h"
#include "extras/qz_scenery_runway.h"
#include "file/qzfile.h"
#include "world/qzscenery_chunktypes.h"
#include "world/qzscenery_path.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr char kExtrasModule[] = "qz_scenery_extras";
// Directions and positions shorter than this count as not given.
constexpr double kExtrasLeastLength = 0.001; // m
// Derived overview: behind the start by one pylon height and up by this many.
constexpr double kOverviewRise = 20.0;

// One bad component is enough to refuse the whole vector; callers never take part of one.
bool ExtrasFiniteVector(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

qzvector3d ExtrasSum(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The gate kinds are plain ASCII names: any other unit can only fail to match, so it becomes one that never does.
std::string NarrowKindName(const qzstring& name)
{
    std::string narrow;
    narrow.reserve(name.GetLength());
    for (char16_t unit : name)
    {
        // One character per unit, so the narrowed name keeps its length and cannot shrink into a
        // valid kind.
        narrow.push_back(unit < 0x80 ? char(unit) : '?');
    }
    return narrow;
}

// Reads the keys of one contest record into their fields. A key is the first child of its name and chunk type; a
// missing or mistyped key, and a value the program cannot use (not a number, an unsafe path, a count out of range),
// keeps the field's default and counts one error in the chunk file. The scenery file is outside input: every value
// refused for another reason than its absence is also logged, naming the record and the key.
class extras_recordreader
{
public:
    // Keeps references to the file and the record and only a view of the kind name, so a reader
    // must not outlive any of them. It is meant to live on the stack while one record is read.
    extras_recordreader(qzfile& file, qztree_node* record, const qzstring_view& kindName)
        : m_File(file)
        , m_Record(record)
        , m_Kind(kindName)
        , m_Types(qzscenery_chunktypes::Get())
    {
        // The record's own value is its display name.
        const qzfile_chunk* chunk = record->data;
        // The value is untyped, so the type id must match before the cast below is valid.
        if (chunk != nullptr && chunk->m_TypeId == m_Types.string8 && chunk->m_Value != nullptr)
        {
            m_Name = *static_cast<const qzstring*>(chunk->m_Value);
        }
        else
        {
            // A record without a usable name is still read; its name stays empty and one error is
            // counted.
            m_File.AddError();
        }
    }

    const qzstring& GetName() const { return m_Name; }

    // Reads into a local first, so that a refused value never reaches the field. Whatever the
    // caller put in the field beforehand acts as the default.
    void Number(const qzstring_view& key, double& value)
    {
        double read = 0.0;
        if (m_File.GetValue(m_Record, key.GetHash().value, m_Types.float64, read))
        {
            KeepNumber(key, std::isfinite(read), "is not a finite number", read, value);
        }
    }

    // A value that is not positive would divide by zero where it is used.
    void Positive(const qzstring_view& key, double& value)
    {
        double read = 0.0;
        if (m_File.GetValue(m_Record, key.GetHash().value, m_Types.float64, read))
        {
            // Zero is refused as well, since 0.0 > 0.0 is false, and so is infinity, which is
            // positive but not finite. The field then keeps its earlier value.
            KeepNumber(key, std::isfinite(read) && read > 0.0, "is not a positive number", read, value);
        }
    }

    void Vector(const qzstring_view& key, qzvector3d& value)
    {
        qzvector3d read;
        if (m_File.GetValue(m_Record, key.GetHash().value, m_Types.vector3d, read))
        {
            // All or nothing: (1, NaN, 3) leaves the three old components in place.
            if (ExtrasFiniteVector(read))
            {
                value = read;
                return;
            }
            m_File.AddError();
            qzsysdebug::Debug(true, kExtrasModule, "(%s '%s': \"%s\" %.3f is not three finite numbers)\n", m_Kind,
                              m_Name, key, read);
        }
    }

    // Takes the number as it stands, without a range check. A number that sets how much is built
    // belongs in Count, which has a limit.
    void Integer(const qzstring_view& key, int32_t& value)
    {
        m_File.GetValue(m_Record, key.GetHash().value, m_Types.int32, value);
    }

    // Counts beyond the limit would make the object unbounded; they are held at the limit.
    void Count(const qzstring_view& key, int32_t& value, int32_t limit)
    {
        int32_t read = 0;
        if (!m_File.GetValue(m_Record, key.GetHash().value, m_Types.int32, read))
        {
            return;
        }
        value = read;
        // Only the upper end is limited; lower values pass as read. With a limit of 10, a read of
        // 12 counts one error and gives 10, while 0 stays 0, which for laps means that the course
        // does not lead back to its start.
        if (read > limit)
        {
            m_File.AddError();
            qzsysdebug::Debug(true, kExtrasModule, "(%s '%s': \"%s\" %d is above %d; %d is taken)\n", m_Kind, m_Name,
                              key, read, limit, limit);
            value = limit;
        }
    }

    void Flag(const qzstring_view& key, bool& value)
    {
        m_File.GetValue(m_Record, key.GetHash().value, m_Types.boolean, value);
    }

    // Takes the string as written. A string that will become part of a file path must be read with
    // Path or Paths instead.
    void Text(const qzstring_view& key, qzstring& value)
    {
        m_File.GetValue(m_Record, key.GetHash().value, m_Types.string8, value);
    }

    // A file or folder name that becomes part of a path under the data folder: an absolute name or one with ".."
    // could reach outside it. Folders written with "\" are taken as "/".
    void Path(const qzstring_view& key, qzstring& value)
    {
        qzstring read;
        if (m_File.GetValue(m_Record, key.GetHash().value, m_Types.string8, read))
        {
            KeepPath(key, read, value);
        }
    }

    // Every child of the key's name and type in order, each a path as above; mistyped children count as errors.
    void Paths(const qzstring_view& key, qzlist<qzstring>& values)
    {
        // Unlike the single-value reads, which take the first child of a name, this visits them
        // all. A bad child is skipped and the walk goes on, so the list can end up shorter than
        // the number of keys, or empty.
        for (qztree_node* node = m_File.FindChild(m_Record, key.GetHash().value); node != nullptr;
             node = m_File.FindNextSibling(node))
        {
            const qzfile_chunk* chunk = node->data;
            if (chunk == nullptr || chunk->m_TypeId != m_Types.string8 || chunk->m_Value == nullptr)
            {
                m_File.AddError();
                continue;
            }
            qzstring name;
            // The result matters here: a refused name must not be added as an empty entry. Path
            // can ignore it, because its field simply keeps the default.
            if (KeepPath(key, *static_cast<const qzstring*>(chunk->m_Value), name))
            {
                values.PushBack(name);
            }
        }
    }

    // Counts and logs, but changes no field: the caller has to set the fallback value itself, as
    // ReadRunways does for its two float32 keys.
    void Refuse(const qzstring_view& key, const char* why)
    {
        m_File.AddError();
        qzsysdebug::Debug(true, kExtrasModule, "(%s '%s': \"%s\" %s)\n", m_Kind, m_Name, key, why);
    }

private:
    // The common end of Number and Positive. They differ only in the test they pass as usable and
    // in the words for the log.
    void KeepNumber(const qzstring_view& key, bool usable, const char* why, double read, double& value)
    {
        if (usable)
        {
            value = read;
            return;
        }
        m_File.AddError();
        qzsysdebug::Debug(true, kExtrasModule, "(%s '%s': \"%s\" %.3f %s)\n", m_Kind, m_Name, key, read, why);
    }

    bool KeepPath(const qzstring_view& key, const qzstring& read, qzstring& value)
    {
        // Slashes are unified before the checks, so that the name tested is the same one that is
        // stored.
        const qzstring name = qzscenery_WithSlashes(read);
        // An empty name passes and is stored as empty. Find gives the position of the first match,
        // so any result from 0 up means that \"..\" occurs: \"sub/../x\" gives 4. A name such as
        // \"a..b\" is refused as well.
        if (name.GetLength() > 0 && (!qzscenery_IsInsideFolder(name) || name.Find(qzstring("..")) >= 0))
        {
            m_File.AddError();
            // Logs the name as it was read, before the slashes were changed, so it can be found
            // again in the scenery file.
            qzsysdebug::Debug(true, kExtrasModule,
                              "(%s '%s': \"%s\" '%s' is refused: not a name inside the data folder)\n", m_Kind, m_Name,
                              key, read);
            return false;
        }
        value = name;
        return true;
    }

    qzfile& m_File;
    qztree_node* m_Record;
    qzstring_view m_Kind; // the record's kind name, for the log
    const qzscenery_chunktypes& m_Types;
    // A copy of the record's name, used in the log and as the display name; empty if the record
    // has none.
    qzstring m_Name;
};

// The root's records of that kind name, in file order.
template <typename Read> void ForEachRecord(const qzfile_chunkref& file, const qzstring_view& kindName, Read read)
{
    // Without a file or a root node the callback is never called, and the Read method goes on with
    // its list as it stands.
    if (file.file == nullptr || file.node == nullptr)
    {
        return;
    }
    for (qztree_node* node = file.file->FindChild(file.node, kindName.GetHash().value); node != nullptr;
         node = file.file->FindNextSibling(node))
    {
        // A fresh reader for each record. The callback gets it by reference and must not keep it,
        // as it ends with this turn of the loop.
        extras_recordreader reader(*file.file, node, kindName);
        read(reader, node);
    }
}

// Below this a runway record's length is taken as not given: the pivots' spacing stands instead.
constexpr double kRunwayLeastLength = 0.1; // m

// The distance in space, so a height difference between the two ends counts too: (0, 0, 0) and
// (300, 400, 0) are 500 apart.
double RunwayDistance(const qzvector3d& a, const qzvector3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Every child of the key's name that is a qzvector3f, in file order, as doubles. A child of another type, or one
// that is not three finite numbers, counts an error and is left out.
qzlist<qzvector3d> RunwayPoints(qzfile& file, qztree_node* record, const qzstring_view& key, const qzstring& name)
{
    // Looked up by name on the first call and kept for later ones.
    static const uint64_t vector3f = qzfile::GetTypeId(qzstring("qzvector3f"));
    qzlist<qzvector3d> points;
    for (qztree_node* node = file.FindChild(record, key.GetHash().value); node != nullptr;
         node = file.FindNextSibling(node))
    {
        const qzfile_chunk* chunk = node->data;
        if (chunk == nullptr || chunk->m_TypeId != vector3f || chunk->m_Value == nullptr)
        {
            file.AddError();
            continue;
        }
        const qzvector3f& read = *static_cast<const qzvector3f*>(chunk->m_Value);
        const qzvector3d point = {read.x, read.y, read.z};
        // Widening to double keeps NaN and infinity as they are, so testing the doubles is enough.
        if (!ExtrasFiniteVector(point))
        {
            file.AddError();
            qzsysdebug::Debug(true, kExtrasModule, "(runway '%s': \"%s\" is not three finite numbers)\n", name, key);
            continue;
        }
        points.PushBack(point);
    }
    return points;
}

// The list owns its objects, so they are deleted before the pointers are dropped. The matching
// current pointer may still point to a deleted object until the Read method sets it again at its
// end.
template <typename T> void ClearContests(qzlist<T*>& list)
{
    for (T* object : list)
    {
        delete object;
    }
    list.Clear();
}

// Gives a borrowed pointer: the list stays the owner. Null for an empty list means that there is
// no contest of this kind.
template <typename T> T* FirstOf(const qzlist<T*>& list)
{
    return list.IsEmpty() ? nullptr : list[0];
}
} // namespace

// One record can give several runways: one for each pivot that has a direction, all with the same
// name, corners and grounding.
void qz_scenery_extras::ReadRunways(const qzfile_chunkref& file)
{
    runways.Clear();
    static const uint64_t float32 = qzfile::GetTypeId(qzstring("float32"));
    ForEachRecord(file, "runway",
                  [&](extras_recordreader& reader, qztree_node* record)
                  {
                      qzfile& chunks = *file.file;
                      qzlist<qzvector3d> corners = RunwayPoints(chunks, record, "corner", reader.GetName());
                      const qzlist<qzvector3d> pivots = RunwayPoints(chunks, record, "pivot", reader.GetName());
                      const qzlist<qzvector3d> directions = RunwayPoints(chunks, record, "direction", reader.GetName());
                      bool grounding = true;
                      reader.Flag("grounding", grounding);
                      // These two keys are stored as float32, while the reader's Number asks for
                      // float64. They are therefore read directly and tested for finiteness here.
                      // A missing length stays 0, which is below the least length and so selects
                      // the pivots' spacing.
                      float descentTan = 0.1f;
                      float length = 0.0f;
                      chunks.GetValue(record, qzscenery_Key("descent_tan"), float32, descentTan);
                      chunks.GetValue(record, qzscenery_Key("length"), float32, length);
                      if (!std::isfinite(descentTan))
                      {
                          reader.Refuse("descent_tan", "is not a finite number; 0.1 is taken");
                          descentTan = 0.1f;
                      }
                      if (!std::isfinite(length))
                      {
                          reader.Refuse("length", "is not a finite number; the pivots' spacing is taken");
                          length = 0.0f;
                      }
                      // Four corners outline the surface; the first again closes it for the edge walk.
                      if (corners.GetCount() == 4)
                      {
                          // The explicit copy keeps the argument independent of the list's
                          // storage, which may move as the list grows. Corners A, B, C, D become
                          // A, B, C, D, A; any other number of corners is left unchanged.
                          corners.PushBack(qzvector3d(corners[0]));
                      }
                      // Only logged: the count below becomes 0 and the record adds no runway.
                      if (pivots.IsEmpty())
                      {
                          qzsysdebug::Debug(true, kExtrasModule, "runway without pivot\n");
                      }
                      if (pivots.GetCount() != directions.GetCount())
                      {
                          qzsysdebug::Debug(true, kExtrasModule, "number of pivots must match number of directions\n");
                      }
                      // A pivot without a direction of its own has no way to be landed on: it gets no entry.
                      const uint64_t count = std::min(pivots.GetCount(), directions.GetCount());
                      // Declared outside the loop, so a length given in the record or found for
                      // one pivot also serves the following ones.
                      double runwayLength = length;
                      for (uint64_t i = 0; i < count; ++i)
                      {
                          // The two pivots of a strip are its two ends: their spacing is its length, kept for the rest.
                          if (runwayLength < kRunwayLeastLength)
                          {
                              if (i % 2 == 1)
                              {
                                  runwayLength = RunwayDistance(pivots[i], pivots[i - 1]);
                              }
                              else if (i + 1 < pivots.GetCount())
                              {
                                  // Tests against the number of pivots, not of pairs: a second
                                  // pivot without a direction still gives the first its length.
                                  // With no length in the record and pivots 800 m apart, i = 0
                                  // finds 800 and i = 1 reuses it. A lone pivot keeps the short
                                  // length.
                                  runwayLength = RunwayDistance(pivots[i + 1], pivots[i]);
                              }
                          }
                          qzsysdebug::Debug(
                              false, kExtrasModule,
                              "found runway %s:  %u corners  pivot=%.2f  dir=%.2f  length=%.2f  grounding=%u\n",
                              reader.GetName(), corners.GetCount(), pivots[i], directions[i], runwayLength,
                              uint32_t(grounding ? 1 : 0));
                          qz_scenery_runway* runway = runways.EmplaceBack();
                          runway->name = reader.GetName();
                          runway->corners = corners;
                          runway->Build(pivots[i], directions[i], grounding, runwayLength, descentTan);
                      }
                  });
}

void qz_scenery_extras::ReadSpotLandings(const qzfile_chunkref& file)
{
    ReadLandingPads(file, false);
}

void qz_scenery_extras::ReadAutorotLandings(const qzfile_chunkref& file)
{
    ReadLandingPads(file, true);
}

// Both kinds of pad share the same keys and type. The flag selects the list, the record name, the
// helper object, the default height and whether the keys for width and mode are read.
void qz_scenery_extras::ReadLandingPads(const qzfile_chunkref& file, bool autorotation)
{
    qzlist<qz_scenery_landingpad*>& list = autorotation ? autorot_landings : spot_landings;
    ForEachRecord(file, autorotation ? qzstring_view("autorot_landing") : qzstring_view("spot_landing"),
                  [&](extras_recordreader& reader, qztree_node*)
                  {
                      auto* pad = new qz_scenery_landingpad();
                      pad->display_name = reader.GetName();
                      pad->helper_name =
                          autorotation ? qzstring("helpers/helpercylinder") : qzstring("helpers/helperplane");
                      if (autorotation)
                      {
                          // Set before the keys are read, so a required_height in the record
                          // replaces it and 20 stands only without one.
                          pad->required_height = 20.0;
                      }
                      reader.Text("decal_name", pad->decal_name);
                      reader.Number("decal_offset", pad->decal_offset);
                      reader.Path("geometry_name", pad->geometry_name);
                      reader.Vector("landing_pivot", pad->landing_pivot);
                      reader.Vector("landing_direction", pad->landing_direction);
                      reader.Number("angle", pad->angle);
                      reader.Positive("landing_range", pad->landing_range);
                      if (!autorotation)
                      {
                          reader.Positive("landing_width", pad->landing_width);
                          // The mode used when the key is missing. It goes through KindFromMode
                          // like any other, so the kind is always set from a mode name here.
                          qzstring mode("linear");
                          reader.Text("landing_mode", mode);
                          pad->kind = qz_scenery_landingpad::KindFromMode(mode);
                      }
                      reader.Number("available_time", pad->available_time);
                      reader.Vector("viewer_position", pad->viewer_position);
                      reader.Integer("pano", pad->pano);
                      reader.Integer("penalty_for_damage", pad->penalty_for_damage);
                      reader.Number("required_height", pad->required_height);
                      reader.Number("full_score_range", pad->full_score_range);
                      reader.Flag("autoposition", pad->autoposition);
                      // Called only after all keys have been read, so it works with the record's
                      // direction and angle and not with the defaults.
                      pad->DeriveDirection(autorotation);
                      list.PushBack(pad);
                  });
    (autorotation ? current_autorot_landing : current_spot_landing) = FirstOf(list);
}

void qz_scenery_extras::ReadPylonRaces(const qzfile_chunkref& file)
{
    ReadRaces(file, false);
}

void qz_scenery_extras::ReadAirRaces(const qzfile_chunkref& file)
{
    ReadRaces(file, true);
}

// Reads both kinds of race, which differ only in their record name, list and current pointer.
// Gates are children of the race record and are added in file order, which is the order in which
// they are later joined by guide arrows.
void qz_scenery_extras::ReadRaces(const qzfile_chunkref& file, bool airRace)
{
    qzlist<qz_scenery_race*>& list = airRace ? air_races : pylon_races;
    ClearContests(list);
    ForEachRecord(
        file, airRace ? qzstring_view("air_race") : qzstring_view("pylon_race"),
        [&](extras_recordreader& reader, qztree_node* record)
        {
            auto* race = new qz_scenery_race();
            race->display_name = reader.GetName();
            // Moves the whole course: it is added to the start, overview, viewer and gate
            // positions, so the record can give them relative to a common origin.
            qzvector3d offset;
            reader.Vector("race_global_offset", offset);
            reader.Vector("race_start_position", race->race_start_position);
            reader.Vector("overview_position", race->overview_position);
            reader.Number("race_start_direction", race->race_start_direction);
            reader.Text("race_type", race->race_type);
            // Stands if the key is missing or its name is refused; the path then becomes
            // \"objects/no_geometry.qzb\".
            qzstring geometryName("no_geometry");
            reader.Path("geometry_name", geometryName);
            reader.Number("pylon_height", race->pylon_height);
            reader.Number("penalty_for_miss", race->penalty_for_miss);
            reader.Count("number_of_laps", race->number_of_laps, qz_scenery_race::kMaxLaps);
            reader.Vector("viewer_position", race->viewer_position);
            reader.Integer("pano", race->pano);

            const qzvector3d& o = race->overview_position;
            // Derived before the offset is added, since the sums below shift start and overview
            // alike; deriving it afterwards would add the offset twice. A start at (100, 50, 0)
            // with pylon height 20 gives (80, 50, 400).
            if (std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) < kExtrasLeastLength)
            {
                const qzvector3d& s = race->race_start_position;
                race->overview_position = {s.x - race->pylon_height, s.y, s.z + kOverviewRise * race->pylon_height};
            }
            race->race_start_position = ExtrasSum(race->race_start_position, offset);
            race->overview_position = ExtrasSum(race->overview_position, offset);
            race->viewer_position = ExtrasSum(race->viewer_position, offset);

            qzfile& chunks = *file.file;
            // Set at the first gate that does not fit. The later gates are still read, so their
            // faulty keys are counted, but they are no longer added and the refusal is logged only
            // once.
            bool refusedGates = false;
            for (qztree_node* node = chunks.FindChild(record, qzscenery_Key("airgate")); node != nullptr;
                 node = chunks.FindNextSibling(node))
            {
                // A gate is a record of its own, and its value, which the reader calls the name,
                // is the gate's kind.
                extras_recordreader gate(chunks, node, "airgate");
                qzvector3d position;
                double direction = 0.0;
                double tilt = 0.0;
                // A gate without its own height takes that of the race, which is why pylon_height
                // has to be read before the gates.
                double height = race->pylon_height;
                double relativeWidth = 1.0;
                double chicaneAngle = 90.0;
                int32_t pylonNumber = 90;
                gate.Vector("airgate_position", position);
                gate.Number("airgate_direction", direction);
                gate.Number("airgate_tilt", tilt);
                gate.Number("airgate_height", height);
                gate.Number("relative_width", relativeWidth);
                gate.Number("chicane_angle", chicaneAngle);
                gate.Count("pylon_number", pylonNumber, qz_scenery_race::kMaxPylons);
                // The width is given as a multiple of the height: 1.5 with height 20 makes 30. The
                // offset is added here because gate positions are stored in the course already
                // shifted.
                if (!refusedGates &&
                    !race->AddGate(ExtrasSum(position, offset), direction, relativeWidth * height, height,
                                   NarrowKindName(gate.GetName()), chicaneAngle, pylonNumber, tilt))
                {
                    refusedGates = true;
                    reader.Refuse("airgate", "makes more gates than a course holds; the rest are left out");
                }
            }
            // Called after the last gate was added, with the number of laps already held at its
            // limit.
            race->BuildLapList(race->number_of_laps);
            race->geometry_path = qzstring("objects/");
            race->geometry_path.Append(geometryName);
            // The 4 is the length of the extension and must change with it. LoadRaceGeometry later
            // opens the finished path.
            race->geometry_path.AppendChars(4, ".qzb");
            list.PushBack(race);
        });
    (airRace ? current_air_race : current_pylon_race) = FirstOf(list);
}

void qz_scenery_extras::ReadLimboCourses(const qzfile_chunkref& file)
{
    // Reading again replaces the courses of an earlier scenery instead of adding to them.
    ClearContests(limbo_courses);
    ForEachRecord(file, "limbo_contest",
                  [&](extras_recordreader& reader, qztree_node*)
                  {
                      auto* limbo = new qz_scenery_limbo();
                      limbo->display_name = reader.GetName();
                      qzstring geometryName("no_geometry");
                      reader.Path("geometry_name", geometryName);
                      reader.Path("folder_name", limbo->folder_name);
                      reader.Path("physics_name", limbo->physics_name);
                      reader.Number("limbo_height", limbo->limbo_height);
                      reader.Number("limbo_heightstep", limbo->limbo_heightstep);
                      reader.Number("limbo_width", limbo->limbo_width);
                      reader.Vector("limbo_position", limbo->limbo_position);
                      reader.Number("limbo_direction", limbo->limbo_direction);
                      reader.Integer("number_of_turns", limbo->number_of_turns);
                      reader.Number("available_time", limbo->available_time);
                      reader.Integer("penalty_for_damage", limbo->penalty_for_damage);
                      reader.Integer("torque_required", limbo->torque_required);
                      reader.Vector("viewer_position", limbo->viewer_position);
                      reader.Integer("pano", limbo->pano);
                      // Joined only now, because it needs both the folder and the geometry name,
                      // whichever defaults or read values they ended up with.
                      limbo->geometry_path = qz_scenery_limbo::MakeGeometryPath(limbo->folder_name, geometryName);
                      limbo_courses.PushBack(limbo);
                  });
    current_limbo_course = FirstOf(limbo_courses);
}

void qz_scenery_extras::ReadBalloonFields(const qzfile_chunkref& file)
{
    ClearContests(balloon_fields);
    ForEachRecord(file, "balloon_pop",
                  [&](extras_recordreader& reader, qztree_node*)
                  {
                      auto* field = new qz_scenery_balloonfield();
                      field->display_name = reader.GetName();
                      reader.Path("geometry_name", field->geometry_name);
                      reader.Vector("contest_position", field->contest_position);
                      reader.Vector("viewer_position", field->viewer_position);
                      reader.Integer("pano", field->pano);
                      reader.Vector("contest_size", field->contest_size);
                      reader.Vector("start_position", field->start_position);
                      reader.Number("contest_rotation", field->contest_rotation);
                      reader.Integer("number_of_balloons", field->number_of_balloons);
                      reader.Number("available_time", field->available_time);
                      reader.Integer("penalty_for_damage", field->penalty_for_damage);
                      // The key may occur several times, once for each physics file; the usable
                      // names are kept in file order.
                      reader.Paths("physics_name", field->physics_names);
                      // Must follow the reads above, so that it sees the record's own start
                      // position and the contest's place, size and rotation.
                      field->DeriveStartPosition();
                      balloon_fields.PushBack(field);
                  });
    // Also replaces the pointer to a field deleted at the start of this method; it becomes null if
    // the file has no balloon_pop record.
    current_balloon_field = FirstOf(balloon_fields);
}
