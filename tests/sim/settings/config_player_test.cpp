/*
 * Checks the settings table and the record behind config_player. The key tests compare the
 * registered names and types with a fixed ordered list, then confirm that a key reaches its value
 * in the one staging record, whichever object is handed in. The other two work on records of their
 * own: one comes from the type's factory and must hold the defaults, the other is filled with
 * different values and copied with Assign. The staging record is used here only for its addresses,
 * so these tests need no particular order.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "sim/settings/config_player.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
bool IsIdentity(const double* m, int n)
{
    for (int row = 0; row < n; ++row)
    {
        for (int column = 0; column < n; ++column)
        {
            if (m[row * n + column] != (row == column ? 1.0 : 0.0))
            {
                return false;
            }
        }
    }
    return true;
}
} // namespace

TEST(config_player, KeysAreRegisteredInFileOrder)
{
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"network_name", "string8"}, {"startpos_special_mode", "int32"},
        {"startpos_aircraft_world_matrix", "vector3_float64"}, {"startpos_aircraft_orientation", "float64"},
        {"startpos_viewer_world_matrix", "matrix4_float64"}, {"startpos_winch_position", "vector3_float64"},
        {"startpos_winch_orientation", "matrix3_float64"}, {"startpos_pulley_position", "vector3_float64"},
        {"startpos_pulley_orientation", "matrix3_float64"}, {"unique_controller_id", "string8"},
        {"show_flightinfo", "bool"}, {"show_aircraft", "bool"}, {"show_wind", "bool"}, {"show_vario", "bool"},
        {"vario_sound", "bool"}, {"show_speed", "bool"}, {"show_radar", "bool"}, {"show_radio", "bool"},
        {"show_modelfunctions", "bool"}, {"show_multiplayer_info", "bool"}, {"show_chat", "bool"},
        {"show_player_tags", "bool"}, {"window_pos_flightinfo", "window_position"},
        {"window_pos_aircraft", "window_position"}, {"window_pos_wind", "window_position"},
        {"window_pos_vario", "window_position"}, {"window_pos_speed", "window_position"},
        {"window_pos_radar", "window_position"}, {"window_pos_radio", "window_position"},
        {"window_pos_modelfunctions", "window_position"}, {"window_pos_multiplayer", "window_position"}};
    // clang-format on
    EXPECT_EQ(expected.size(), 31u);
    EXPECT_EQ(config_player::GetType().GetName().GetText(), std::string("config_player"));
    // Vectors compare element by element, so a key that moves, changes its type or is added in the
    // middle fails as surely as one that is gone.
    EXPECT_EQ(qztest_Keys(config_player::GetType()), expected);
    const std::vector<std::pair<std::string, std::string>> window = {
        {"x1", "int32"}, {"y1", "int32"}, {"x2", "int32"}, {"y2", "int32"}};
    EXPECT_EQ(qztest_Keys(window_position::GetType()), window);
}

TEST(config_player, KeysAddressTheStagingRecord)
{
    config_player& staging = config_player::GetStaging().record;
    const start_position& p = staging.special_start_position;
    // The first and last of the nine window_pos keys are tied to indices 0 and 8, which catches an
    // array binding shifted at either end.
    const std::pair<const char*, const void*> bindings[] = {{"network_name", &staging.network_name},
                                                            {"startpos_special_mode", &p.special_mode},
                                                            {"startpos_aircraft_world_matrix", &p.acft_position},
                                                            {"startpos_aircraft_orientation", &p.acft_angle},
                                                            {"startpos_viewer_world_matrix", &p.viewer_matrix},
                                                            {"startpos_pulley_orientation", &p.pulley_orientation},
                                                            {"show_player_tags", &staging.show_player_tags},
                                                            {"window_pos_flightinfo", &staging.window_positions[0]},
                                                            {"window_pos_multiplayer", &staging.window_positions[8]}};
    // A second slot that must not be used: a member that added an offset to the object it was
    // given would return an address inside this one and fail the comparison below.
    config_player_slot other;
    for (const auto& [name, address] : bindings)
    {
        const qzmemberbase* member = config_player::GetType().FindProperty(qzstring_u8::ConstructFromCString(name));
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(member->GetAddress(&other), address) << name;
    }
    // The first two are fields of the record and the third is built from the field acft_radius,
    // yet none is a key. x1 is a key of window_position, so finding it here would mean the lookup
    // descends into nested types.
    for (const char* unknown : {"show_further_info", "aerobatic_grid", "startpos_acft_radius", "x1"})
    {
        EXPECT_EQ(config_player::GetType().FindProperty(qzstring_u8::ConstructFromCString(unknown)), nullptr)
            << unknown;
    }
}

TEST(config_player, FreshRecordHoldsTheDefaults)
{
    void* object = config_player::GetType().CreateInstance();
    ASSERT_NE(object, nullptr);
    // The factory hands back an untyped pointer to a whole config_player_slot, with the record
    // inside it, so the cast has to name the slot and not config_player.
    config_player_slot* slot = static_cast<config_player_slot*>(object);
    EXPECT_EQ(slot->owner, nullptr);
    const config_player& r = slot->record;
    const start_position& p = r.special_start_position;

    // clang-format off
    const std::pair<const char*, std::pair<double, double>> values[] = {
        {"type_all", {p.type_all, 1}}, {"type_airplane", {p.type_airplane, 0}}, {"type_heli", {p.type_heli, 0}},
        {"type_glider", {p.type_glider, 0}}, {"type_floatplane", {p.type_floatplane, 0}},
        {"sphere", {p.sphere, 0}}, {"acft_radius", {p.acft_radius, 8}}, {"acft_angle", {p.acft_angle, 0}},
        {"acft_position.x", {p.acft_position.x, 0}}, {"acft_position.z", {p.acft_position.z, 0}},
        {"acft_velocity.y", {p.acft_velocity.y, 0}}, {"winch_position.x", {p.winch_position.x, 0}},
        {"pulley_position.z", {p.pulley_position.z, 0}}, {"special_mode", {p.special_mode, 0}},
        {"aerobatic_grid[0]", {r.aerobatic_grid[0], 0}}, {"aerobatic_grid[1]", {r.aerobatic_grid[1], 0}},
        {"show_flightinfo", {r.show_flightinfo, 0}}, {"show_aircraft", {r.show_aircraft, 0}},
        {"show_wind", {r.show_wind, 0}}, {"show_vario", {r.show_vario, 0}}, {"show_speed", {r.show_speed, 0}},
        {"show_radar", {r.show_radar, 0}}, {"show_radio", {r.show_radio, 0}},
        {"show_modelfunctions", {r.show_modelfunctions, 1}}, {"show_player_tags", {r.show_player_tags, 1}},
        {"show_chat", {r.show_chat, 1}}, {"show_further_info", {r.show_further_info, 1}},
        {"show_multiplayer_info", {r.show_multiplayer_info, 1}}, {"vario_sound", {r.vario_sound, 1}}};
    // clang-format on
    for (const auto& [name, pair] : values)
    {
        // Flags and integers were widened to double when the table was built, so true reads as 1
        // and false as 0. The numbers used are small whole ones, which makes exact equality valid.
        EXPECT_EQ(pair.first, pair.second) << name;
    }
    EXPECT_TRUE(IsIdentity(p.viewer_matrix.m, 4));
    EXPECT_TRUE(IsIdentity(p.acft_orientation.m, 3));
    EXPECT_TRUE(IsIdentity(p.winch_orientation.m, 3));
    EXPECT_TRUE(IsIdentity(p.pulley_orientation.m, 3));
    EXPECT_TRUE(p.modes.IsEmpty());
    EXPECT_TRUE(p.dynamic_soaring_name.IsEmpty());
    EXPECT_TRUE(p.runway_name.IsEmpty());
    EXPECT_TRUE(r.network_name.IsEmpty());
    EXPECT_TRUE(r.unique_controller_id.IsEmpty());
    for (const window_position& w : r.window_positions)
    {
        EXPECT_EQ(w.x1, -1);
        EXPECT_EQ(w.y1, -1);
        EXPECT_EQ(w.x2, -1);
        EXPECT_EQ(w.y2, -1);
    }
    // The instance belongs to the caller, and the typed pointer is passed because a void pointer
    // would not tell which destructor to run.
    qzmemory_Destroy(slot);
}

TEST(config_player, AssignCopiesEveryFieldDeeply)
{
    config_player source;
    // Each value set on the source differs from the default, so a field that Assign leaves out
    // shows up as a default in the copy. This name is too long for inline storage, which puts its
    // text on the heap.
    source.network_name = qzstring("a pilot whose name is longer than the inline text buffer");
    source.aerobatic_grid[1] = true;
    source.special_start_position.acft_position = {10.0, -4.0, 2.0};
    source.special_start_position.special_mode = 3;
    source.special_start_position.modes.PushBack(qzstring("winch"));
    source.special_start_position.runway_name = qzstring("runway 27");
    source.special_start_position.type_all = false;
    source.unique_controller_id = qzstring("usb-1234");
    source.show_radar = true;
    source.show_further_info = false;
    source.vario_sound = false;
    source.window_positions[config_player::kRadio] = {1, 2, 3, 4};

    config_player copy;
    copy.Assign(source);
    // Changing the source after the copy separates a deep copy from a shallow one: had the two
    // shared text or list storage, the copy would now read "changed".
    source.network_name = qzstring("changed");
    source.special_start_position.modes[0] = qzstring("changed");
    source.special_start_position.runway_name = qzstring("changed");

    EXPECT_EQ(qztest_Narrow(copy.network_name), "a pilot whose name is longer than the inline text buffer");
    EXPECT_TRUE(copy.aerobatic_grid[1]);
    EXPECT_EQ(copy.special_start_position.acft_position.x, 10.0);
    EXPECT_EQ(copy.special_start_position.special_mode, 3);
    ASSERT_EQ(copy.special_start_position.modes.GetCount(), 1u);
    EXPECT_EQ(qztest_Narrow(copy.special_start_position.modes[0]), "winch");
    EXPECT_EQ(qztest_Narrow(copy.special_start_position.runway_name), "runway 27");
    EXPECT_FALSE(copy.special_start_position.type_all);
    EXPECT_EQ(qztest_Narrow(copy.unique_controller_id), "usb-1234");
    EXPECT_TRUE(copy.show_radar);
    EXPECT_FALSE(copy.show_further_info);
    EXPECT_FALSE(copy.vario_sound);
    EXPECT_EQ(copy.window_positions[config_player::kRadio].x2, 3);
    // kRadar was not touched in the source, so it must still hold the default -1. For kRadio
    // above, x2 is the third of {1, 2, 3, 4}.
    EXPECT_EQ(copy.window_positions[config_player::kRadar].x2, -1);
}
