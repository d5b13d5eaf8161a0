/*
 * Tests the main settings record as a whole: its key list, its defaults, deep copying, moving and
 * the choice of model path. Part of the record has no key in its table, and the copy and move
 * tests include such fields, so they show that Assign and MoveAssign carry more than the keyed
 * values. Two helpers build presets and read their names back in order, which lets the tests
 * compare whole lists at once. Assign leaves two independent records, while MoveAssign empties the
 * source's texts and leaves it with the lists the target had before.
 */
#include "core/strings/qzstring_u8.h"
#include "sim/settings/qzsettings_simulator.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using key_list = std::vector<std::pair<std::string, std::string>>;

// Sets two fields and leaves the rest of the conditions at their defaults; the wind speed serves
// the copy test as a number to tell presets apart.
qzsceneryconditions Preset(const char* name, double windSpeed)
{
    qzsceneryconditions preset;
    preset.name = qzstring::ConstructFromChars(64, name);
    preset.wind_speed = windSpeed;
    return preset;
}

// Keeps the list order, so comparing the result with a vector checks length, order and text in one
// step.
std::vector<std::string> PresetNames(const qzsettings_simulator& settings)
{
    std::vector<std::string> names;
    for (const qzsceneryconditions& preset : settings.condition_presets)
    {
        names.push_back(qztest_Narrow(preset.name));
    }
    return names;
}
} // namespace

TEST(qzsettings_simulator, KeysAreRegisteredInFileOrder)
{
    // clang-format off
    const key_list expected = {
        {"model_settings0", "qzsettings_model"}, {"model_settings1", "qzsettings_model"}, {"scenery", "string8"},
        {"splitscreen", "int32"}, {"show_windfield", "bool"}, {"show_controller_warning", "bool"},
        {"show_mouse_steering_position", "bool"}, {"show_smoke", "bool"}, {"show_virtualgrid", "bool"},
        {"show_f3agrid", "bool"}, {"show_position_guideline", "bool"}, {"music_on", "bool"},
        {"music_volume", "float32"}, {"extras_volume", "float32"}, {"vario_volume", "float32"},
        {"music_restart_after_crash", "bool"}, {"music_play_mode", "int32"}, {"music_list", "list_string8"},
        {"use_modeleditor", "bool"}, {"use_multiplayer", "bool"}, {"network_mp_delta_time", "float64"},
        {"network_myserver_session_name", "string8"}, {"network_myserver_ip_port", "uint32"},
        {"network_myserver_max_players", "uint32"}, {"network_myserver_vc_enabled", "bool"},
        {"network_server_ip_address", "array_uint32"}, {"network_server_ip_port", "uint32"},
        {"network_vc_server_keypair", "string8"}, {"network_vc_identity", "string8"},
        {"network_vc_password", "string8"},
        {"network_vc_playback_volume_rel", "float32"}, {"network_vc_speaking_volume_rel", "float32"},
        {"network_central_server_host", "string8"}, {"network_central_server_port", "uint32"},
        {"network_lan_broadcast_address", "string8"}, {"network_scenery_download_address", "string8"},
        {"usb_cable_pulse_min", "int32"},
        {"usb_cable_pulse_max", "int32"}, {"usb_cable_pulse_mul", "int32"}, {"usb_cable_pulse_len", "int32"},
        {"usb_padlink_min", "int32"}, {"usb_padlink_max", "int32"}, {"usb_padlink_mul", "int32"}};
    // clang-format on
    EXPECT_EQ(expected.size(), 43u);
    EXPECT_EQ(qztest_Keys(qzsettings_simulator::GetType()), expected);
}

TEST(qzsettings_simulator, InMemoryFieldsAreNotKeysAndUnknownKeysAreNotFound)
{
    // The first six are real fields of the record without a key in this table; time_of_day and
    // hiscores are keys of config_scenery instead. The last one stands for a plain unknown name.
    const char* const names[] = {"network_myserver_password",
                                 "user_folder",
                                 "time_of_day",
                                 "hiscores",
                                 "mouse_factors",
                                 "conditions",
                                 "no_such_key"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzsettings_simulator::GetType().FindProperty(qzstring_u8::ConstructFromCString(name)), nullptr);
    }
}

TEST(qzsettings_simulator, FreshRecordHoldsTheDefaults)
{
    const qzsettings_simulator s;
    const std::pair<std::string, std::string> texts[] = {
        {qztest_Narrow(s.model_settings0.model_path), "aircraft/"},
        {qztest_Narrow(s.model_settings0.model), "trainer40"},
        {qztest_Narrow(s.model_settings0.model_geometry), "trainer40"},
        {qztest_Narrow(s.scenery), "default-field"},
        {qztest_Narrow(s.network_myserver_session_name), "rcsim Multiplayer Session"},
        {qztest_Narrow(s.network_lan_broadcast_address), "255.255.255.255"},
        {qztest_Narrow(s.network_vc_password), ""}};
    for (const auto& [actual, expected] : texts)
    {
        EXPECT_EQ(actual, expected);
    }
    // The first model's model_display starts empty although its model is "trainer40": a fresh
    // record has not been through Normalize, which would fill an empty display with the model
    // name.
    const qzstring* empty[] = {&s.model_settings0.model_config,  &s.model_settings0.model_paint,
                               &s.model_settings0.model_display, &s.model_settings1.model_path,
                               &s.model_settings1.model,         &s.model_settings1.model_geometry,
                               &s.model_settings1.model_config,  &s.model_settings1.model_paint,
                               &s.model_settings1.model_display, &s.network_myserver_password,
                               &s.network_vc_identity,           &s.network_vc_server_keypair,
                               &s.network_central_server_host,   &s.user_folder};
    for (const qzstring* text : empty)
    {
        EXPECT_TRUE(text->IsEmpty()) << qztest_Narrow(*text);
    }

    // clang-format off
    const std::pair<const char*, std::pair<double, double>> numbers[] = {
        {"splitscreen", {s.splitscreen, 0}},
        {"music_volume", {s.music_volume, 0.25}},
        {"extras_volume", {s.extras_volume, 0.75}},
        {"vario_volume", {s.vario_volume, 0.75}},
        {"music_on", {s.music_on, 1}},
        {"music_restart_after_crash", {s.music_restart_after_crash, 1}},
        {"music_play_mode", {s.music_play_mode, 0}},
        {"network_mp_delta_time", {s.network_mp_delta_time, 0.25}},
        {"network_myserver_ip_port", {s.network_myserver_ip_port, 51000}},
        {"network_myserver_max_players", {s.network_myserver_max_players, 8}},
        {"network_myserver_vc_enabled", {s.network_myserver_vc_enabled, 1}},
        {"network_server_ip_address[0]", {s.network_server_ip_address[0], 127}},
        {"network_server_ip_address[1]", {s.network_server_ip_address[1], 0}},
        {"network_server_ip_address[2]", {s.network_server_ip_address[2], 0}},
        {"network_server_ip_address[3]", {s.network_server_ip_address[3], 1}},
        {"network_server_ip_port", {s.network_server_ip_port, 51000}},
        {"network_central_server_port", {s.network_central_server_port, 51000}},
        {"network_vc_playback_volume_rel", {s.network_vc_playback_volume_rel, 0.75}},
        {"network_vc_speaking_volume_rel", {s.network_vc_speaking_volume_rel, 0}},
        {"show_windfield", {s.show_windfield, 0}},
        {"show_smoke", {s.show_smoke, 1}},
        {"show_mouse_steering_position", {s.show_mouse_steering_position, 1}},
        {"show_virtualgrid", {s.show_virtualgrid, 0}},
        {"show_f3agrid", {s.show_f3agrid, 0}},
        {"show_position_guideline", {s.show_position_guideline, 0}},
        {"use_modeleditor", {s.use_modeleditor, 1}},
        {"use_multiplayer", {s.use_multiplayer, 1}},
        {"time_of_day", {s.time_of_day, 0}},
        {"mouse_factors[0]", {s.mouse_factors[0], 15}},
        {"mouse_factors[1]", {s.mouse_factors[1], 15}},
        {"mouse_factors[2]", {s.mouse_factors[2], 2}},
        {"mouse_factors[3]", {s.mouse_factors[3], 0}},
        {"mouse_factors[4]", {s.mouse_factors[4], 10}},
        {"mouse_factors[5]", {s.mouse_factors[5], 10}},
        {"mouse_factors[6]", {s.mouse_factors[6], 100}},
        {"mouse_factors[7]", {s.mouse_factors[7], 15}},
        {"show_controller_warning", {s.show_controller_warning, 1}},
        {"usb_cable_pulse_min", {s.usb_cable_pulse_min, 4000}},
        {"usb_cable_pulse_max", {s.usb_cable_pulse_max, 12000}},
        {"usb_cable_pulse_mul", {s.usb_cable_pulse_mul, 8}},
        {"usb_cable_pulse_len", {s.usb_cable_pulse_len, 55}},
        {"usb_padlink_min", {s.usb_padlink_min, 0}},
        {"usb_padlink_max", {s.usb_padlink_max, 32760}},
        {"usb_padlink_mul", {s.usb_padlink_mul, 2}}};
    // clang-format on
    for (const auto& [field, values] : numbers)
    {
        // Fields of different types meet as double here. Float defaults such as 0.25 and 0.75 are
        // exact sums of powers of two, so widening them changes nothing and exact equality holds;
        // a float default like 0.1 would fail against the double 0.1.
        EXPECT_EQ(values.first, values.second) << field;
    }

    EXPECT_EQ(s.hiscores.GetCount(), 64u);
    EXPECT_EQ(s.hiscores_heli_precision.GetCount(), 64u);
    // The lists have their full length from the start, so a score can be stored by index without
    // growing the list first.
    for (uint64_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(s.hiscores[i], 0.0);
        EXPECT_EQ(s.hiscores_heli_precision[i], 0.0);
    }
    EXPECT_TRUE(s.music_list.IsEmpty());
    EXPECT_TRUE(s.condition_presets.IsEmpty());
    EXPECT_EQ(s.conditions.visibility, 1.0);
    EXPECT_EQ(s.conditions.wind_thermal_max_height, 4000.0);
}

TEST(qzsettings_simulator, AssignCopiesPresetListsOfEveryLengthDeeply)
{
    // Source length comes first, then destination length. With 3 onto 1 the destination has to
    // grow by two, and with 1 onto 3 it shrinks by two. The pairs with 0 cover clearing a list and
    // filling an empty one, and 2 onto 2 keeps the length.
    const std::pair<int, int> lengths[] = {{3, 1}, {1, 3}, {0, 2}, {2, 0}, {2, 2}};
    for (const auto& [sourceCount, destinationCount] : lengths)
    {
        SCOPED_TRACE(std::to_string(sourceCount) + " onto " + std::to_string(destinationCount));
        qzsettings_simulator source;
        qzsettings_simulator destination;
        std::vector<std::string> expected;
        for (int i = 0; i < sourceCount; ++i)
        {
            // Long names live on the heap: a shallow copy would share them.
            const std::string name = "source preset with a name longer than the inline buffer " + std::to_string(i);
            // The index becomes the wind speed, which the check after the copy compares with the
            // position in the list.
            source.condition_presets.PushBack(Preset(name.c_str(), i));
            expected.push_back(name);
        }
        for (int i = 0; i < destinationCount; ++i)
        {
            // Neither this name nor this speed occurs in the source, so a preset left over from
            // before the copy is recognised.
            destination.condition_presets.PushBack(Preset("old", 99.0));
        }
        source.music_list.PushBack(qzstring("song.mp3"));
        // Not the first element, so copying only the head of the list would be noticed.
        source.hiscores[5] = 12.5;
        source.mouse_factors[6] = 3.0;
        // The password, user folder, mouse factors and conditions have no key in this table, so a
        // copy made by walking the registered keys would lose them.
        source.network_myserver_password = qzstring("secret");
        source.user_folder = qzstring("/home/pilot/rcsim/");
        source.conditions.name = qzstring("gusty");

        destination.Assign(source);
        EXPECT_EQ(PresetNames(destination), expected);

        // Edits the source's presets in place, within the same list storage, so a destination that
        // shared the list or the name buffers would change with it.
        for (qzsceneryconditions& preset : source.condition_presets)
        {
            preset.name = qzstring("changed");
            preset.wind_speed = -1.0;
        }
        source.hiscores[5] = 0.0;
        source.music_list[0] = qzstring("other.mp3");
        EXPECT_EQ(PresetNames(destination), expected);
        for (uint64_t i = 0; i < destination.condition_presets.GetCount(); ++i)
        {
            // The speeds must be 0, 1, 2 by position; 99.0 would mean an old preset survived, and
            // -1.0 that the source's storage is shared.
            EXPECT_EQ(destination.condition_presets[i].wind_speed, double(i));
        }
        EXPECT_EQ(destination.hiscores[5], 12.5);
        EXPECT_EQ(qztest_Narrow(destination.music_list[0]), "song.mp3");
        EXPECT_EQ(destination.mouse_factors[6], 3.0);
        EXPECT_EQ(qztest_Narrow(destination.network_myserver_password), "secret");
        EXPECT_EQ(qztest_Narrow(destination.user_folder), "/home/pilot/rcsim/");
        EXPECT_EQ(qztest_Narrow(destination.conditions.name), "gusty");
    }
}

TEST(qzsettings_simulator, MoveAssignTakesOverAndLeavesTheSourceHoldingTheOldLists)
{
    qzsettings_simulator destination;
    destination.condition_presets.PushBack(Preset("old clear", 1.0));
    destination.music_list.PushBack(qzstring("old.mp3"));
    // Removes the 64 default scores so that the single 7.0 marks this list and can be recognised
    // in the source after the move.
    destination.hiscores.Clear();
    destination.hiscores.PushBack(7.0);
    destination.scenery = qzstring("a scenery name that does not fit into the inline buffer");
    // The source leaves this field at its default of 0, so the move has to overwrite a set value
    // with a default one.
    destination.splitscreen = 2;

    qzsettings_simulator source;
    source.condition_presets.PushBack(Preset("new fine", 2.0));
    source.condition_presets.PushBack(Preset("new rainy", 3.0));
    source.scenery = qzstring("another scenery name that does not fit into the inline buffer");
    source.network_vc_identity = qzstring("identity");
    source.model_settings1.model = qzstring("glider");
    source.conditions.name = qzstring("calm");
    source.time_of_day = 0.4;
    // What main.mcf says about the network reaches the current settings too.
    source.network_central_server_host = qzstring("central.example");
    source.network_central_server_port = 51001;
    source.network_lan_broadcast_address = qzstring("127.255.255.255");
    source.network_scenery_download_address = qzstring("downloads.example");

    // The argument is changed by the call: from here on source holds emptied texts and the former
    // lists of destination, and the two groups of checks below look at each side in turn.
    destination.MoveAssign(source);

    EXPECT_EQ(PresetNames(destination), (std::vector<std::string>{"new fine", "new rainy"}));
    EXPECT_EQ(qztest_Narrow(destination.scenery), "another scenery name that does not fit into the inline buffer");
    EXPECT_EQ(qztest_Narrow(destination.network_vc_identity), "identity");
    EXPECT_EQ(qztest_Narrow(destination.model_settings1.model), "glider");
    // The source never set this model, so its own default "trainer40" travels along. The checks
    // that follow show the same for splitscreen, the 64 scores and the empty music list, each
    // replacing what the destination held.
    EXPECT_EQ(qztest_Narrow(destination.model_settings0.model), "trainer40");
    EXPECT_EQ(qztest_Narrow(destination.conditions.name), "calm");
    EXPECT_EQ(destination.splitscreen, 0);
    EXPECT_EQ(destination.time_of_day, 0.4);
    EXPECT_EQ(destination.hiscores.GetCount(), 64u);
    EXPECT_TRUE(destination.music_list.IsEmpty());
    EXPECT_EQ(qztest_Narrow(destination.network_central_server_host), "central.example");
    EXPECT_EQ(destination.network_central_server_port, 51001u);
    EXPECT_EQ(qztest_Narrow(destination.network_lan_broadcast_address), "127.255.255.255");
    EXPECT_EQ(qztest_Narrow(destination.network_scenery_download_address), "downloads.example");

    // The source is valid: texts empty, lists holding what the destination held.
    EXPECT_TRUE(source.scenery.IsEmpty());
    EXPECT_TRUE(source.network_vc_identity.IsEmpty());
    EXPECT_TRUE(source.model_settings0.model.IsEmpty());
    EXPECT_TRUE(source.conditions.name.IsEmpty());
    // Lists are exchanged and not emptied: the target's old presets, songs and scores now belong
    // to the source.
    EXPECT_EQ(PresetNames(source), (std::vector<std::string>{"old clear"}));
    ASSERT_EQ(source.music_list.GetCount(), 1u);
    EXPECT_EQ(qztest_Narrow(source.music_list[0]), "old.mp3");
    ASSERT_EQ(source.hiscores.GetCount(), 1u);
    EXPECT_EQ(source.hiscores[0], 7.0);
    // Growing a list and setting a text that was emptied show that the source can go on being
    // used, not merely be destroyed.
    source.condition_presets.PushBack(Preset("still usable", 0.0));
    source.scenery = qzstring("x");
}

// The result is model_path followed directly by model, with nothing put between, so the folder
// text must end in its own slash: "aircraft/" and "pt40" give "aircraft/pt40". Slot 1 picks
// model_settings1; the other numbers tried, 2 and -1 among them, fall back to model_settings0 and
// are not rejected.
TEST(qzsettings_simulator, ModelPathIsTheSecondPilotsForSlot1AndTheFirstsOtherwise)
{
    qzsettings_simulator settings;
    settings.model_settings0.model_path = qzstring("aircraft/");
    settings.model_settings0.model = qzstring("pt40");
    settings.model_settings1.model_path = qzstring("/home/u/aircraft/");
    settings.model_settings1.model = qzstring("heli");
    const std::pair<int32_t, const char*> cases[] = {
        {0, "aircraft/pt40"}, {1, "/home/u/aircraft/heli"}, {2, "aircraft/pt40"}, {-1, "aircraft/pt40"}};
    for (const auto& [slot, path] : cases)
    {
        SCOPED_TRACE(slot);
        EXPECT_EQ(qztest_Narrow(settings.GetModelPath(slot)), path);
    }
}
