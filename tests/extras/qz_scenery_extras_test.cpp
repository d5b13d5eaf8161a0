/*
 * Checks how contest records in a scenery file become the objects of a qz_scenery_extras
 * container, and how best scores travel between that container and the settings. Text is written
 * to a temporary file and loaded into chunks, and CreateFromDefinition turns the root chunk into
 * one list per kind, with the first object of a kind as the current one. Reading errors are
 * counted in the file and summed up in the log. Register copies bests from a flat score table into
 * the objects, and Unregister writes them back. GetCurrent follows the living container, so the
 * tests keep only one at a time.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/numerics/qzvector3d.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_landingpad.h"
#include "extras/qz_scenery_limbo.h"
#include "extras/qz_scenery_race.h"
#include "file/qzfile.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_records.h"
#include "support/qztest_sceneryhost.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz_scenery_extras_testing
{
const std::string kContestsPath = std::string(QZ_SOURCE_DIR) + "/tests/extras/data/contests.tsc";

// Returns a fresh copy of the whole file, which a test may alter before it is written elsewhere;
// the file in the source tree is only read.
std::string ReadContests()
{
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(kContestsPath);
    return std::string(bytes.begin(), bytes.end());
}

qzstring ExtrasText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

void ExtrasWrite(const std::string& path, const std::string& text)
{
    qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The text with its one occurrence of from replaced by to.
std::string ExtrasReplaced(std::string text, const std::string& from, const std::string& to)
{
    // If the text isn't found, at + 1 wraps round to 0 and the second search covers the whole text
    // again without a hit. Only the first expectation fails then, and the text comes back
    // unchanged.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A scenery file from its text, read by the contest readers as the scenery load reads it.
class contest_file
{
public:
    // The types have to be registered before LoadText, and the text has to be on disk, because the
    // loader takes a path. A file that can't be loaded is reported here, not in Read.
    explicit contest_file(const std::string& text)
    {
        qzfile::RegisterTypes();
        const std::string path = m_Folder.File("contests.tsc");
        ExtrasWrite(path, text);
        root = file.LoadText(ExtrasText(path));
        EXPECT_NE(root.node, nullptr);
    }

    // Takes ownership of the raw pointer from the readers. It can be called again on the same
    // file, as the round-trip test does, once the earlier container is gone.
    std::unique_ptr<qz_scenery_extras> Read()
    {
        return std::unique_ptr<qz_scenery_extras>(qz_scenery_extras::CreateFromDefinition(root));
    }

    // Declared first, so the folder exists while the file is loaded and is destroyed after it.
    qztest_tempfolder m_Folder{"qz_scenery_extras"};
    qzfile file;
    // Refers to a node of the loaded file, so it is of use only as long as this object lives.
    qzfile_chunkref root;
};

// count records of the kind, each without keys, named "<name> 1", "<name> 2", ...
std::string ExtrasRecords(const std::string& kind, int count, const std::string& name)
{
    // Numbers start at 1, while the lists start at 0: "Pylon 2" becomes pylon_races[1].
    std::string text;
    for (int i = 1; i <= count; ++i)
    {
        text += "    <[string8][" + kind + "][" + name + " " + std::to_string(i) + "]>\n";
    }
    return text;
}

// Supplies the root chunk that the readers expect around the records.
std::string ExtrasFile(const std::string& records)
{
    return "<[file][][]\n" + records + ">\n";
}

// Compares exactly, without a tolerance. An expected value that comes from a sum has to be written
// as the same sum in the same order, or rounding can make it differ in the last bit.
void ExpectExtrasVector(const qzvector3d& v, double x, double y, double z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// The scenery host of the program as far as the contest objects go: the container from the readers. Notes which
// container was current when the load asked for a new one.
class contest_host : public qztest_sceneryhost
{
public:
    qzscenery_extension* CreateContestObjects(const qzfile_chunkref& definition) override
    {
        // Has to come before the readers run, because a new container makes itself the current
        // one.
        current_when_asked.push_back(qz_scenery_extras::GetCurrent());
        return qz_scenery_extras::CreateFromDefinition(definition);
    }

    std::vector<qz_scenery_extras*> current_when_asked;
};
} // namespace qz_scenery_extras_testing

using qz_scenery_extras_testing::contest_file;
using qz_scenery_extras_testing::contest_host;
using qz_scenery_extras_testing::ExpectExtrasVector;
using qz_scenery_extras_testing::ExtrasFile;
using qz_scenery_extras_testing::ExtrasRecords;
using qz_scenery_extras_testing::ExtrasReplaced;
using qz_scenery_extras_testing::ExtrasText;
using qz_scenery_extras_testing::ExtrasWrite;
using qz_scenery_extras_testing::ReadContests;

TEST(qz_scenery_extras, ReadsEveryFieldOfOneRecordOfEachKind)
{
    contest_file contests(ReadContests());
    // Started after the file is loaded, so the log holds only what the contest readers write.
    qztest_logcapture log;
    const std::unique_ptr<qz_scenery_extras> extras = contests.Read();
    EXPECT_TRUE(log.Contains("contest objects: 1 spot landings, 1 autorotation pads, 1 pylon races, 1 air races, "
                             "1 limbo courses, 1 balloon fields, 0 errors\n"))
        << log.GetText();
    EXPECT_EQ(contests.file.GetErrorCount(), 0);
    EXPECT_EQ(qz_scenery_extras::GetCurrent(), extras.get());

    ASSERT_EQ(extras->spot_landings.GetCount(), 1u);
    const qz_scenery_landingpad& spot = *extras->spot_landings[0];
    EXPECT_EQ(extras->current_spot_landing, &spot);
    EXPECT_EQ(qztest_Narrow(spot.display_name), "Spot pad");
    EXPECT_EQ(qztest_Narrow(spot.decal_name), "decal_spot");
    EXPECT_EQ(spot.decal_offset, 0.02);
    EXPECT_EQ(qztest_Narrow(spot.geometry_name), "contest/pad_spot");
    ExpectExtrasVector(spot.landing_pivot, 160.0, -120.0, 0.5);
    // A heading of 0 points along y and 90 along x, so the direction (0, -1, 0) gives the angle
    // 180 expected below.
    ExpectExtrasVector(spot.landing_direction, 0.0, -1.0, 0.0); // made unit; it replaces the heading read
    EXPECT_EQ(spot.angle, 180.0);
    EXPECT_EQ(spot.landing_range, 6.0);
    EXPECT_EQ(spot.landing_width, 4.0);
    EXPECT_EQ(spot.available_time, 75.0);
    EXPECT_EQ(spot.kind, qz_scenery_landingpad::kCircular);
    ExpectExtrasVector(spot.viewer_position, 150.0, -100.0, 1.7);
    EXPECT_EQ(spot.pano, 2);
    EXPECT_EQ(spot.penalty_for_damage, 50);
    EXPECT_EQ(spot.required_height, 3.0);
    EXPECT_EQ(spot.full_score_range, 0.5);
    EXPECT_TRUE(spot.autoposition);
    EXPECT_EQ(qztest_Narrow(spot.helper_name), "helpers/helperplane");
    // The right-hand side when facing along -y. The autorotation pad keeps a zero side axis.
    ExpectExtrasVector(spot.side_axis, -1.0, 0.0, 0.0);
    EXPECT_EQ(spot.best, 0.0);

    ASSERT_EQ(extras->autorot_landings.GetCount(), 1u);
    const qz_scenery_landingpad& autorot = *extras->autorot_landings[0];
    EXPECT_EQ(extras->current_autorot_landing, &autorot);
    EXPECT_EQ(qztest_Narrow(autorot.display_name), "Autorotation pad");
    EXPECT_EQ(qztest_Narrow(autorot.decal_name), "decal_auto");
    EXPECT_EQ(autorot.decal_offset, 0.01);
    EXPECT_EQ(qztest_Narrow(autorot.geometry_name), "contest/pad_circle");
    ExpectExtrasVector(autorot.landing_pivot, 160.0, -150.0, 0.0);
    EXPECT_EQ(autorot.landing_direction.x, 1.0); // from the heading: the direction read is zero
    // The cosine of 90 degrees isn't exactly zero in floating point, hence the tolerance here,
    // while the sine gives exactly 1.
    EXPECT_NEAR(autorot.landing_direction.y, 0.0, 1e-15);
    EXPECT_EQ(autorot.angle, 90.0);
    EXPECT_EQ(autorot.landing_range, 7.0);
    EXPECT_EQ(autorot.landing_width, 7.0);
    EXPECT_EQ(autorot.available_time, 60.0);
    EXPECT_EQ(autorot.kind, qz_scenery_landingpad::kAutorotation);
    ExpectExtrasVector(autorot.viewer_position, 140.0, -130.0, 1.7);
    EXPECT_EQ(autorot.pano, 1);
    EXPECT_EQ(autorot.penalty_for_damage, 30);
    EXPECT_EQ(autorot.required_height, 15.0);
    EXPECT_EQ(autorot.full_score_range, 0.3);
    EXPECT_TRUE(autorot.autoposition);
    EXPECT_EQ(qztest_Narrow(autorot.helper_name), "helpers/helpercylinder");
    ExpectExtrasVector(autorot.side_axis, 0.0, 0.0, 0.0);

    // The pylon race has a global offset of (10, 20, 1) and no overview: the overview comes from the start as read,
    // one pylon height (15) back along x and twenty up, and the offset is added to it afterwards.
    ASSERT_EQ(extras->pylon_races.GetCount(), 1u);
    const qz_scenery_race& pylon = *extras->pylon_races[0];
    EXPECT_EQ(extras->current_pylon_race, &pylon);
    EXPECT_EQ(qztest_Narrow(pylon.display_name), "Triangle");
    EXPECT_EQ(qztest_Narrow(pylon.race_type), "F5D");
    EXPECT_EQ(qztest_Narrow(pylon.geometry_path), "objects/contest/race_course.qzb");
    // The start is read as (0, 0, 0.2), and the offset moves it to (10, 20, 1.2).
    ExpectExtrasVector(pylon.race_start_position, 10.0, 20.0, 0.2 + 1.0);
    // Worked through: x is 0 - 15 + 10 = -5, y is 0 + 20, and z is 0.2 + 300 + 1 = 301.2. Had the
    // offset gone in before the overview was derived, it would count twice.
    ExpectExtrasVector(pylon.overview_position, -15.0 + 10.0, 20.0, (0.2 + 20.0 * 15.0) + 1.0);
    ExpectExtrasVector(pylon.viewer_position, 15.0, 25.0, 1.7 + 1.0);
    EXPECT_EQ(pylon.race_start_direction, 90.0);
    EXPECT_EQ(pylon.penalty_for_miss, 5.5);
    EXPECT_EQ(pylon.number_of_laps, 2);
    EXPECT_EQ(pylon.pylon_height, 15.0);
    EXPECT_EQ(pylon.pano, 3);
    ASSERT_EQ(pylon.gates.GetCount(), 3u);
    const qz_scenery_gate& turn = *pylon.gates[0];
    EXPECT_EQ(turn.kind, qz_scenery_gate::kTurnLeft);
    ExpectExtrasVector(turn.position, 110.0, 20.0, 1.0);
    EXPECT_NEAR(turn.forward.x, 1.0, 1e-15);
    EXPECT_EQ(turn.tilt, 5.0);
    EXPECT_EQ(turn.height, 100.0 * 12.0); // a turn pylon is open upwards
    EXPECT_EQ(turn.wide_minimum, -3.0 * 12.0);
    // A start line uses up no number: it carries that of the gate after it, so the three gates are
    // numbered 1, 2, 2.
    EXPECT_EQ(turn.number, 1);
    EXPECT_EQ(pylon.gates[1]->kind, qz_scenery_gate::kStartLine);
    ExpectExtrasVector(pylon.gates[1]->position, 160.0, -30.0, 1.0);
    EXPECT_EQ(pylon.gates[1]->number, 2);
    EXPECT_EQ(pylon.gates[2]->kind, qz_scenery_gate::kTurnRight);
    ExpectExtrasVector(pylon.gates[2]->position, 210.0, -80.0, 1.0);
    EXPECT_EQ(pylon.gates[2]->number, 2);
    // The list holds each gate once per lap and one closing entry: 2 laps * 3 gates + 1 = 7.
    EXPECT_EQ(pylon.lap_list.GetCount(), 7u);

    ASSERT_EQ(extras->air_races.GetCount(), 1u);
    const qz_scenery_race& air = *extras->air_races[0];
    EXPECT_EQ(extras->current_air_race, &air);
    EXPECT_EQ(qztest_Narrow(air.display_name), "Line");
    EXPECT_EQ(qztest_Narrow(air.race_type), "air");
    ExpectExtrasVector(air.race_start_position, -30.0, -380.0, 0.2);
    // This record gives its own overview, so nothing is derived from the start position.
    ExpectExtrasVector(air.overview_position, -50.0, -350.0, 60.0);
    ExpectExtrasVector(air.viewer_position, 120.0, -360.0, 1.7);
    EXPECT_EQ(air.penalty_for_miss, 2.0);
    EXPECT_EQ(air.number_of_laps, 1);
    EXPECT_EQ(air.pylon_height, 10.0);
    EXPECT_EQ(air.pano, 0);
    // A standard gate 1.5 times as wide as its 8 m, then a chicane of four pylons: three gates 10 m apart.
    ASSERT_EQ(air.gates.GetCount(), 4u);
    EXPECT_EQ(air.gates[0]->height, 8.0);
    // Half the width: 0.5 * 1.5 * 8 = 6.
    EXPECT_EQ(air.gates[0]->lateral_maximum, 6.0);
    for (uint64_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(air.gates[i]->kind, qz_scenery_gate::kChicane);
        // Neighbouring pylons form a gate, so four pylons give three, at x = 200, 210 and 220,
        // numbered 2 to 4 after the standard gate.
        EXPECT_NEAR(air.gates[i]->position.x, 200.0 + 10.0 * double(i - 1), 1e-12);
        EXPECT_EQ(air.gates[i]->number, int32_t(i + 1));
    }
    // One lap of four gates and the closing entry.
    EXPECT_EQ(air.lap_list.GetCount(), 5u);

    ASSERT_EQ(extras->limbo_courses.GetCount(), 1u);
    const qz_scenery_limbo& limbo = *extras->limbo_courses[0];
    EXPECT_EQ(extras->current_limbo_course, &limbo);
    EXPECT_EQ(qztest_Narrow(limbo.display_name), "Limbo");
    // Put together from the folder name limbo; a case of the next test shows the path with that
    // name left empty.
    EXPECT_EQ(qztest_Narrow(limbo.geometry_path), "objects/limbo/limbo_course.qzb");
    EXPECT_EQ(qztest_Narrow(limbo.folder_name), "limbo");
    EXPECT_EQ(qztest_Narrow(limbo.physics_name), "limbo_bar");
    EXPECT_EQ(limbo.limbo_height, 2.5);
    EXPECT_EQ(limbo.limbo_heightstep, 0.2);
    EXPECT_EQ(limbo.limbo_width, 10.0);
    ExpectExtrasVector(limbo.limbo_position, 220.0, -165.0, 0.0);
    EXPECT_EQ(limbo.limbo_direction, 90.0);
    EXPECT_EQ(limbo.number_of_turns, 3);
    EXPECT_EQ(limbo.available_time, 100.0);
    EXPECT_EQ(limbo.penalty_for_damage, 15);
    EXPECT_EQ(limbo.torque_required, 1);
    ExpectExtrasVector(limbo.viewer_position, 200.0, -140.0, 1.7);
    EXPECT_EQ(limbo.pano, 4);

    ASSERT_EQ(extras->balloon_fields.GetCount(), 1u);
    const qz_scenery_balloonfield& field = *extras->balloon_fields[0];
    EXPECT_EQ(extras->current_balloon_field, &field);
    EXPECT_EQ(qztest_Narrow(field.display_name), "Balloons");
    EXPECT_EQ(qztest_Narrow(field.geometry_name), "balloons");
    EXPECT_EQ(qztest_Narrow(field.folder), "balloon_pop");
    ExpectExtrasVector(field.contest_position, 100.0, -180.0, 2.0);
    ExpectExtrasVector(field.viewer_position, 90.0, -140.0, 1.7);
    EXPECT_EQ(field.pano, 5);
    ExpectExtrasVector(field.contest_size, 40.0, 40.0, 20.0);
    EXPECT_EQ(field.contest_rotation, 30.0);
    EXPECT_EQ(field.number_of_balloons, 16);
    EXPECT_EQ(field.available_time, 150.0);
    EXPECT_EQ(field.penalty_for_damage, 25);
    // The key physics_name is repeated in the record, and the names keep the order of the file.
    ASSERT_EQ(field.physics_names.GetCount(), 3u);
    EXPECT_EQ(qztest_Narrow(field.physics_names[0]), "balloon_red");
    EXPECT_EQ(qztest_Narrow(field.physics_names[1]), "balloon_yellow");
    EXPECT_EQ(qztest_Narrow(field.physics_names[2]), "balloon_white");
    // The start lies half the field's depth, 40 / 2 = 20, back from the centre against the
    // rotation of 30 degrees: about (90, -197.32), at the height of the field.
    EXPECT_NEAR(field.start_position.x, 100.0 - 20.0 * 0.5, 1e-12); // sin 30 degrees
    EXPECT_NEAR(field.start_position.y, -180.0 - 20.0 * 0.8660254037844386, 1e-12);
    EXPECT_EQ(field.start_position.z, 2.0);
}

// Changes one value of contests.tsc per case and expects one error, the other records untouched
// and a usable value in its place. A wrong type is treated like a missing key, while a value of
// the right type that can't be used is also named in the log.
TEST(qz_scenery_extras, AMissingMistypedOrUnusableValueKeepsItsDefaultAndCountsOneError)
{
    struct value_case
    {
        const char* what;
        // Has to occur exactly once in the file, since ExtrasReplaced fails otherwise.
        const char* line; // of contests.tsc
        const char* replacement;
        const char* logged; // an error line naming the key, or null for none
        // Tests the value the object ends up with. For the two limits on pylons and laps that is
        // the highest number allowed, not a default.
        std::function<bool(const qz_scenery_extras&)> has_default;
    };

    // These accessors take element 0 without a check, which is why the loop asserts the number of
    // objects before it calls has_default.
    const auto spot = [](const qz_scenery_extras& e) -> const qz_scenery_landingpad& { return *e.spot_landings[0]; };
    const auto pylon = [](const qz_scenery_extras& e) -> const qz_scenery_race& { return *e.pylon_races[0]; };
    const auto air = [](const qz_scenery_extras& e) -> const qz_scenery_race& { return *e.air_races[0]; };
    const auto limbo = [](const qz_scenery_extras& e) -> const qz_scenery_limbo& { return *e.limbo_courses[0]; };
    const auto field = [](const qz_scenery_extras& e) -> const qz_scenery_balloonfield&
    { return *e.balloon_fields[0]; };

    // The missing-bool case matches on into the start of the next record, because both landing
    // pads have autoposition set and the line alone would occur twice. For 5000 pylons the count
    // is capped at kMaxPylons, which gives one gate fewer than pylons, plus the standard gate. For
    // a million laps the three gates of the pylon race give 3 * 100 + 1 = 301 entries.
    const value_case cases[] = {
        {"missing float64", "<[float64][landing_range][6]>", "", nullptr,
         [&](const qz_scenery_extras& e) { return spot(e).landing_range == 5.0; }},
        {"float64 as float32", "<[float64][available_time][75]>", "<[float32][available_time][75]>", nullptr,
         [&](const qz_scenery_extras& e) { return spot(e).available_time == 90.0; }},
        {"string8 as int32", "<[string8][landing_mode][circular]>", "<[int32][landing_mode][2]>", nullptr,
         [&](const qz_scenery_extras& e) { return spot(e).kind == qz_scenery_landingpad::kLinear; }},
        {"missing bool", "<[bool][autoposition][true]>\n    >\n    <[string8][autorot_landing]",
         "\n    >\n"
         "    <[string8][autorot_landing]",
         nullptr, [&](const qz_scenery_extras& e) { return !spot(e).autoposition; }},
        {"missing autorotation height", "<[float64][required_height][15]>", "", nullptr,
         [](const qz_scenery_extras& e) { return e.autorot_landings[0]->required_height == 20.0; }},
        {"int32 as float64", "<[int32][number_of_laps][2]>", "<[float64][number_of_laps][2]>", nullptr,
         [&](const qz_scenery_extras& e) { return pylon(e).number_of_laps == 0 && pylon(e).lap_list.IsEmpty(); }},
        {"vector as qzvector3f", "<[qzvector3d][contest_size][40 40 20]>", "<[qzvector3f][contest_size][40 40 20]>",
         nullptr,
         [&](const qz_scenery_extras& e) {
             // The file says 40 40 20, so 20 20 10 can only be the default: a vector of another
             // type isn't converted.
             return field(e).contest_size.x == 20.0 && field(e).contest_size.y == 20.0 &&
                    field(e).contest_size.z == 10.0;
         }},
        {"airgate without height", "<[float64][airgate_height][8]>", "", nullptr,
         [&](const qz_scenery_extras& e)
         { return air(e).gates[0]->height == 10.0 && air(e).gates[0]->lateral_maximum == 0.5 * 1.5 * 10.0; }},
        {"record named by an int32", "<[string8][limbo_contest][Limbo]", "<[int32][limbo_contest][7]", nullptr,
         [&](const qz_scenery_extras& e)
         { return limbo(e).display_name.GetLength() == 0 && limbo(e).limbo_width == 10.0; }},
        {"not a number", "<[float64][landing_width][4]>", "<[float64][landing_width][nan]>", "\"landing_width\"",
         [&](const qz_scenery_extras& e) { return spot(e).landing_width == 5.0; }},
        {"infinite position", "<[qzvector3d][limbo_position][220 -165 0]>", "<[qzvector3d][limbo_position][220 inf 0]>",
         "\"limbo_position\"", [&](const qz_scenery_extras& e) { return limbo(e).limbo_position.y == 0.0; }},
        {"non-positive range", "<[float64][landing_range][6]>", "<[float64][landing_range][-1]>", "\"landing_range\"",
         [&](const qz_scenery_extras& e) { return spot(e).landing_range == 5.0; }},
        {"zero width", "<[float64][landing_width][4]>", "<[float64][landing_width][0]>", "\"landing_width\"",
         [&](const qz_scenery_extras& e) { return spot(e).landing_width == 5.0; }},
        {"absolute geometry", "<[string8][geometry_name][contest/pad_spot]>", "<[string8][geometry_name][/etc/pad]>",
         "\"geometry_name\" '/etc/pad' is refused",
         [&](const qz_scenery_extras& e) { return spot(e).geometry_name.GetLength() == 0; }},
        {"folder climbing up", "<[string8][folder_name][limbo]>", "<[string8][folder_name][limbo/../../x]>",
         "\"folder_name\"",
         [&](const qz_scenery_extras& e) {
             // The refused folder name counts as empty, and the path built from it afterwards
             // keeps both slashes. A path taken from the text as read would still climb out of the
             // folder.
             return limbo(e).folder_name.GetLength() == 0 &&
                    limbo(e).geometry_path == qzstring("objects//limbo_course.qzb");
         }},
        {"balloon model outside", "<[string8][physics_name][balloon_yellow]>", "<[string8][physics_name][..\\red]>",
         "\"physics_name\"", [&](const qz_scenery_extras& e) { return field(e).physics_names.GetCount() == 2; }},
        {"too many pylons", "<[int32][pylon_number][4]>", "<[int32][pylon_number][5000]>", "\"pylon_number\"",
         [&](const qz_scenery_extras& e)
         { return air(e).gates.GetCount() == 1 + uint64_t(qz_scenery_race::kMaxPylons - 1); }},
        {"too many laps", "<[int32][number_of_laps][2]>", "<[int32][number_of_laps][1000000]>", "\"number_of_laps\"",
         [&](const qz_scenery_extras& e)
         { return pylon(e).number_of_laps == qz_scenery_race::kMaxLaps && pylon(e).lap_list.GetCount() == 301; }},
    };
    for (const value_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the unaltered text and its own file, so errors don't add up from
        // case to case.
        contest_file contests(ExtrasReplaced(ReadContests(), c.line, c.replacement));
        qztest_logcapture log;
        const std::unique_ptr<qz_scenery_extras> extras = contests.Read();
        // Counts both loading and reading. The unaltered file gives 0 in the test above, so this
        // one error belongs to the replaced line.
        EXPECT_EQ(contests.file.GetErrorCount(), 1);
        EXPECT_TRUE(log.Contains("1 balloon fields, 1 errors\n")) << log.GetText();
        // An ASSERT, because has_default would reach into an empty list if a record had been
        // dropped.
        ASSERT_EQ(extras->spot_landings.GetCount() + extras->autorot_landings.GetCount() +
                      extras->pylon_races.GetCount() + extras->air_races.GetCount() + extras->limbo_courses.GetCount() +
                      extras->balloon_fields.GetCount(),
                  6u); // no record is rejected
        EXPECT_TRUE(c.has_default(*extras));
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
        }
    }
}

// A name is only a label: the second Twin neither replaces the first nor is merged with it, and
// the order of the file decides which is current.
TEST(qz_scenery_extras, TwoRecordsOfOneNameMakeTwoObjectsAndTheFirstIsCurrent)
{
    contest_file contests(
        ExtrasFile("    <[string8][spot_landing][Twin]\n        <[qzvector3d][landing_pivot][1 2 3]>\n    >\n"
                   "    <[string8][spot_landing][Twin]\n        <[qzvector3d][landing_pivot][4 5 6]>\n    >\n"));
    const std::unique_ptr<qz_scenery_extras> extras = contests.Read();
    ASSERT_EQ(extras->spot_landings.GetCount(), 2u);
    EXPECT_EQ(extras->current_spot_landing, extras->spot_landings[0]);
    EXPECT_EQ(extras->spot_landings[0]->landing_pivot.x, 1.0);
    EXPECT_EQ(extras->spot_landings[1]->landing_pivot.x, 4.0);
    // A scenery without records of the other kinds has empty lists and no current objects.
    EXPECT_EQ(extras->current_pylon_race, nullptr);
    EXPECT_EQ(extras->current_balloon_field, nullptr);
    EXPECT_EQ(extras->GetCount(qz_scenery_extras::kLimboCourses), 0u);
}

// Reads one scenery twice from a file that changes in between, as a reload does. The earlier
// container has to be destroyed before the next is made, so that its end can't clear a current
// reference that already belongs to the new one.
TEST(qz_scenery_extras, ASecondLoadDeletesTheEarlierObjectsAndClearsTheCurrentReference)
{
    // Declared before the scenery, so the host is still there when the scenery is destroyed.
    contest_host host;
    qzfile::RegisterTypes();
    qztest_tempfolder folder("qz_scenery_extras_load");
    const std::string definition = folder.File("contests.tsc");
    ExtrasWrite(definition, ExtrasFile(ExtrasRecords("spot_landing", 2, "Twin")));
    // The scenery named contests finds contests.tsc in this folder; the path is handed over with
    // its closing slash.
    qzscenery scenery(qzstring("contests"), ExtrasText(folder.GetPath().string() + "/"));

    ASSERT_TRUE(scenery.ReadDefinition());
    // The scenery knows its contest objects only as an extension, so the cast also checks that the
    // host's container arrived.
    auto* first = dynamic_cast<qz_scenery_extras*>(scenery.GetContestObjects());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qz_scenery_extras::GetCurrent(), first);
    EXPECT_EQ(first->spot_landings.GetCount(), 2u);

    ExtrasWrite(definition, ExtrasFile(ExtrasRecords("pylon_race", 1, "Course")));
    // From here on first points to a deleted object and must not be used. Its address isn't
    // compared with second either, since the memory may be given out again.
    ASSERT_TRUE(scenery.ReadDefinition());
    auto* second = dynamic_cast<qz_scenery_extras*>(scenery.GetContestObjects());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(host.current_when_asked.size(), 2u);
    // Entry 0 belongs to the first load and entry 1 to this one.
    EXPECT_EQ(host.current_when_asked[1], nullptr); // the earlier container was gone before the new one was read
    EXPECT_EQ(qz_scenery_extras::GetCurrent(), second);
    EXPECT_EQ(second->spot_landings.GetCount(), 0u);
    EXPECT_EQ(second->pylon_races.GetCount(), 1u);

    scenery.Unload();
    EXPECT_EQ(scenery.GetContestObjects(), nullptr);
    EXPECT_EQ(qz_scenery_extras::GetCurrent(), nullptr);
}

// The table is flat, with eight places per kind in the order of the lists: spot landings from 0,
// autorotation pads from 8, pylon races from 16, air races from 24, limbo courses from 32 and
// balloon fields from 40. An object's place is kind * 8 + index, so pylon race 1 is at 2 * 8 + 1 =
// 17.
TEST(qz_scenery_extras, RegisterRestoresBestsAndGivesAnUnflownRaceItsTimeToBeat)
{
    contest_file contests(ExtrasFile(ExtrasRecords("spot_landing", 1, "Pad") + ExtrasRecords("pylon_race", 2, "Pylon") +
                                     ExtrasRecords("air_race", 1, "Air") + ExtrasRecords("limbo_contest", 1, "Limbo") +
                                     ExtrasRecords("balloon_pop", 1, "Field")));
    const std::unique_ptr<qz_scenery_extras> extras = contests.Read();
    qzlist<double> hiscores(qzsettings_simulator::kHighScoreCount);
    hiscores[0] = 81.5;   // spot-landing pad 0
    hiscores[17] = 42.25; // pylon race 1; pylon race 0 and the air race stay 0
    hiscores[40] = 310.0; // balloon field 0
    extras->Register(hiscores);
    EXPECT_EQ(extras->spot_landings[0]->GetBest(), 81.5);
    // A stored 0 means that the race hasn't been flown. Since a lower time is better, it is
    // replaced by 600 seconds, which a first flight can beat.
    EXPECT_EQ(extras->pylon_races[0]->GetBest(), 600.0);
    EXPECT_EQ(extras->pylon_races[1]->GetBest(), 42.25);
    EXPECT_EQ(extras->air_races[0]->GetBest(), 600.0);
    EXPECT_EQ(extras->limbo_courses[0]->GetBest(), 0.0); // a limbo course keeps its 0
    EXPECT_EQ(extras->balloon_fields[0]->GetBest(), 310.0);

    // Alters one best between the two calls, to show that Unregister writes what the objects hold
    // now and not what was registered.
    ASSERT_TRUE(extras->limbo_courses[0]->TrySetBest(55.0));
    extras->Unregister(hiscores);
    EXPECT_EQ(hiscores[0], 81.5);
    // The time to beat is written back like a flown one, so the table holds 600 where it held 0.
    EXPECT_EQ(hiscores[16], 600.0);
    EXPECT_EQ(hiscores[17], 42.25);
    EXPECT_EQ(hiscores[18], 0.0); // no third pylon race
    EXPECT_EQ(hiscores[24], 600.0);
    EXPECT_EQ(hiscores[32], 55.0);
    EXPECT_EQ(hiscores[40], 310.0);
}

// The ninth pad would fall on place 0 * 8 + 8 = 8, which belongs to the first autorotation pad. It
// must be left out of both reading and writing.
TEST(qz_scenery_extras, ANinthObjectOfAKindKeepsItsBestInMemoryOnly)
{
    contest_file contests(
        ExtrasFile(ExtrasRecords("spot_landing", 9, "Pad") + ExtrasRecords("autorot_landing", 1, "Auto")));
    const std::unique_ptr<qz_scenery_extras> extras = contests.Read();
    qzlist<double> hiscores(qzsettings_simulator::kHighScoreCount);
    for (uint64_t i = 0; i < hiscores.GetCount(); ++i)
    {
        // Each place gets its own value, so a best shows which place it was read from: place 7
        // gives 8 and place 8 gives 9.
        hiscores[i] = double(i + 1);
    }
    extras->Register(hiscores);
    EXPECT_EQ(extras->spot_landings[7]->GetBest(), 8.0);
    // Not 9, which would be the best of the autorotation pad.
    EXPECT_EQ(extras->spot_landings[8]->GetBest(), 0.0);
    EXPECT_EQ(extras->autorot_landings[0]->GetBest(), 9.0);

    const double ninth = 77.0;
    // Set in the object directly, so that Unregister has a value it could wrongly write to place
    // 8.
    extras->spot_landings[8]->SetBest(&ninth);
    extras->Unregister(hiscores);
    EXPECT_EQ(hiscores[8], 9.0); // the autorotation pad's entry
    EXPECT_EQ(extras->spot_landings[8]->GetBest(), 77.0);

    // A table shorter than the slots is neither read nor written past its end.
    qzlist<double> shortTable;
    // Three entries cover spot landings 0 to 2 only.
    shortTable.AssignFill(3, 5.0);
    extras->Register(shortTable);
    extras->Unregister(shortTable);
    // Writing back must not make the table grow either.
    EXPECT_EQ(shortTable.GetCount(), 3u);
    // Place 3 is beyond the short table, so the pad keeps the 4 from the first Register.
    EXPECT_EQ(extras->spot_landings[3]->GetBest(), 4.0);
}

TEST(qz_scenery_extras, BestsRoundTripThroughTheSceneryFileBitForBit)
{
    // Set up before the settings calls, and destroyed after the other objects of the test.
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qz_scenery_extras_settings");
    const std::string user = folder.File("user");
    std::filesystem::create_directories(user);
    qzsim::CreateUserFolders(ExtrasText(user));
    qzsim::LoadMainSettings(ExtrasText(user + "/"), false, qzstring());
    qzsettings_simulator& settings = qzsim::GetSettings();
    // Names the scenery under which the scores are saved, so it must be the name that
    // LoadSceneryConditions is given further down.
    settings.scenery = qzstring("contests");

    contest_file contests(ReadContests());
    // In the order of the kinds. The values need up to 17 digits, as 0.1 + 0.2 is not the double
    // nearest to 0.3, so shortened text would show. The only zero stands at the limbo course,
    // because a race would turn it into 600.
    const double bests[] = {12.345678901234567, 0.1 + 0.2, 61.23456789012345, 45.678901234567891, 0.0, 987.6543210987654};
    {
        // The inner block ends the life of this container before the same file is read into a
        // second one.
        const std::unique_ptr<qz_scenery_extras> extras = contests.Read();
        for (int32_t kind = 0; kind < qz_scenery_extras::kListCount; ++kind)
        {
            extras->GetContest(kind, 0)->SetBest(&bests[kind]);
        }
        // Moves the bests into the settings; SaveSceneryConditions writes the settings, so the
        // order matters.
        extras->Unregister(settings.hiscores);
        qzsim::SaveSceneryConditions();
    }

    qzsim::LoadMainSettings(ExtrasText(user + "/"), false, qzstring());
    // Proves that the reload emptied the table in memory. What is compared later must therefore
    // come from the saved scenery file.
    EXPECT_EQ(settings.hiscores[0], 0.0);
    qzsim::LoadSceneryConditions(qzstring("contests"));
    const std::unique_ptr<qz_scenery_extras> extras = contests.Read();
    // Has to follow LoadSceneryConditions, since Register copies the values at the time of the
    // call.
    extras->Register(settings.hiscores);
    for (int32_t kind = 0; kind < qz_scenery_extras::kListCount; ++kind)
    {
        SCOPED_TRACE(kind);
        const double best = extras->GetContest(kind, 0)->GetBest();
        // Compares bytes, which is stricter than ==: 0.0 and -0.0 would be equal there but differ
        // here.
        EXPECT_EQ(std::memcmp(&best, &bests[kind], sizeof(double)), 0) << best;
    }
}
