/*
 * Checks the configuration that keeps one settings record in memory and stores it as base.mcf in a
 * folder. Load fills the record from the file over the defaults, the accessors and the Read and
 * Write callbacks work on it in memory, and Save writes it out as text. The tests go through these
 * steps in a temporary folder and compare the file's text, the returned values or the captured
 * log. A mutex passed in by one test checks that files and log are left alone while the record is
 * locked, and the last test uses the record from several threads.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qztype.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "shell/module_config.h"
#include "shell/qzshell_frontend.h"
#include "shell/qzstring_u8_tostd.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
qzstring ToText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// The base file a default record saves to: every key in order, by hand.
const char kDefaultBaseFile[] = R"(<[file][][]
    <[qzsettings_sim][][]
        <[bool][window_fullscreen][false]>
        <[int32][window_fullscreen_width][0]>
        <[int32][window_fullscreen_height][0]>
        <[int32][window_fullscreen_frequency][0]>
        <[int32][window_fullscreen_monitor_id][0]>
        <[array_int32][window_frame][0 0 0 0 ]>
        <[bool][invert_view_controls][false]>
        <[string8][view_name][]>
        <[list_qzsettings_view][view_list][]
        >
        <[float64][view_fixed_autozoom][0]>
        <[float64][view_fixed_height_dependence][0.75]>
        <[int32][graphics_frame_rate][120]>
        <[int32][graphics_quality][1]>
        <[bool][graphics_use_custom_settings][false]>
        <[int32][graphics_quality_texture][1]>
        <[int32][graphics_quality_terrain_mesh][1]>
        <[int32][graphics_quality_terrain_images][1]>
        <[int32][graphics_quality_shadow][1]>
        <[int32][graphics_quality_map_resolution][1]>
        <[int32][graphics_quality_obj_density][1]>
        <[int32][graphics_quality_msaa][2]>
        <[bool][graphics_trees_enabled][true]>
        <[int32][graphics_quality_tree][1]>
        <[int32][graphics_quality_water][1]>
        <[vector2_float64][graphics_glass_transparency][0.1 0.75]>
        <[bool][graphics_hdr_enabled][false]>
        <[float64][graphics_hdr_strength][0.3]>
        <[float64][graphics_content_scale_factor][1]>
        <[bool][graphics_use_vulkan][false]>
        <[bool][graphics_vulkan_mt_display][true]>
        <[bool][graphics_vulkan_mt_smr][false]>
        <[bool][graphics_show_fps][false]>
        <[bool][sound_on][true]>
        <[float64][sound_volume][0.4]>
        <[float64][simulation_speed][1]>
        <[float64][crash_restart_delay][3]>
        <[float64][transmitter_reliability][1]>
        <[float64][rope_length][20]>
        <[float64][drag_speed_ratio][1]>
        <[int32][units][0]>
        <[float64][vr_scale_factor][0]>
        <[float64][vr_size_factor][1]>
        <[float64][vr_render_scale_factor][1]>
        <[float64][vr_model_enlargement][0.333]>
        <[bool][vr_show_lens_flare][true]>
        <[float64][vr_hands_alpha][0.5]>
        <[bool][vr_render_native_view_on_screen][false]>
        <[bool][vr_use_openvr][false]>
        <[bool][vr_force_interleaved_reprojection][false]>
        <[bool][vr_do_post_anti_aliasing][false]>
        <[bool][vr_dev_screenshot_with_button_a][false]>
        <[bool][debug_show_log][false]>
        <[bool][debug_show_stats][false]>
        <[bool][debug_show_developer_fps][false]>
        <[string8u][language][en]>
        <[string8u][info_page_address][]>
        <[string8u][support_page_address][]>
        <[string8u][update_host][]>
        <[string8u][update_path][/version.txt]>
        <[int32][update_port][443]>
        <[string8u][update_ca_file][]>
        <[string8u][update_cipher_key][afe753c151a18d2c41772c907f481ed49dd592d7fccd9b5f3a01d7998f7e6833]>
        <[string8u][update_cipher_iv][c56a1380f63dfe7f79da924ce297fefd]>
    >
>
)";

// A temporary configuration folder and the chores on its base.mcf.
class config_files
{
public:
    std::string FilePath() const { return m_Folder.File("base.mcf"); }

    // The slash at the end lets folder and file name join to the same path as FilePath gives.
    qzstring Folder() const { return ToText(m_Folder.GetPath().string() + "/"); }

    void WriteFile(const std::string& text) const
    {
        qztest_tempfolder::Write(FilePath(), std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Supplies the outer file and record lines, so a caller passes just the keys, indented and
    // with their line breaks.
    void WriteRecordLines(const std::string& lines) const
    {
        WriteFile("<[file][][]\n    <[qzsettings_sim][][]\n" + lines + "    >\n>\n");
    }

    std::string ReadFile() const
    {
        const std::vector<uint8_t> bytes = qztest_tempfolder::Read(FilePath());
        return std::string(bytes.begin(), bytes.end());
    }

    // The text a record saves to, through a configuration of its own.
    std::string SavedText(const qzsettings_sim& settings) const
    {
        // A second folder keeps the base.mcf of this object untouched. Comparing two saved texts
        // compares all the stored keys at once, without an equality operator for the record.
        qztest_tempfolder folder("module_config_saved");
        module_config config(ToText(folder.GetPath().string() + "/"), "base.mcf");
        config.Write([&](qzsettings_sim& s) { s.Assign(settings); });
        EXPECT_TRUE(config.Save());
        const std::vector<uint8_t> bytes = qztest_tempfolder::Read(folder.File("base.mcf"));
        return std::string(bytes.begin(), bytes.end());
    }

    qztest_tempfolder m_Folder{"module_config"};
};

// Renames base.mcf away while the settings are locked and watches the log: a read under the lock finds no
// file, a write under the lock leaves one behind, a log line under the lock lengthens the log.
class checking_mutex final : public module_config::settings_mutex
{
public:
    explicit checking_mutex(std::string path)
        : m_Path(std::move(path))
    {
    }

    void lock() override
    {
        // A second lock by the same thread would block for ever on an ordinary mutex, so it is
        // reported as a failure instead. The flag is read before the lock is taken, which suits a
        // test on one thread.
        if (m_Held)
        {
            ADD_FAILURE() << "the settings mutex was taken twice";
            return;
        }
        settings_mutex::lock();
        m_Held = true;
        ++m_Locks;
        m_LogLength = m_Log.GetText().size();
        // The error_code overloads do not throw when there is no file, which is normal before the
        // first save.
        std::error_code ignored;
        m_Moved = std::filesystem::exists(m_Path, ignored);
        if (m_Moved)
        {
            std::filesystem::rename(m_Path, m_Path + ".held", ignored);
        }
    }

    void unlock() override
    {
        std::error_code ignored;
        // Has to come before the rename back, which would itself put a file at this path.
        EXPECT_FALSE(std::filesystem::exists(m_Path, ignored)) << "base.mcf was written under the settings mutex";
        if (m_Moved)
        {
            std::filesystem::rename(m_Path + ".held", m_Path, ignored);
        }
        EXPECT_EQ(m_Log.GetText().size(), m_LogLength) << "a log line was written under the settings mutex";
        m_Held = false;
        // Released last, so the file is back in place before the next holder can look for it.
        settings_mutex::unlock();
    }

    int GetLocks() const { return m_Locks; }

private:
    std::string m_Path;
    // Captures from the mutex's construction on, so the log grows across several locks and a
    // length is compared instead of an empty text.
    qztest_logcapture m_Log;
    bool m_Held = false;
    bool m_Moved = false;
    size_t m_LogLength = 0;
    int m_Locks = 0;
};
} // namespace

TEST(module_config, DefaultRecordSavesTheBaseFileKeyForKey)
{
    const config_files files;
    module_config config(files.Folder(), "base.mcf");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(files.ReadFile(), kDefaultBaseFile);
}

TEST(module_config, FirstStartWithoutFileKeepsTheDefaultsWithTheLanguage)
{
    const config_files files;
    qztest_logcapture log;
    module_config config(files.Folder(), "base.mcf");
    // Without a file Load returns false, yet the language handed to it is stored; the volume keeps
    // its default of 0.4.
    EXPECT_FALSE(config.Load("de"));
    EXPECT_TRUE(log.Contains("loading config file '" + files.FilePath() + "' = ")) << log.GetText();
    EXPECT_TRUE(log.Contains("not found\n"));
    EXPECT_TRUE(config.IsDefaultsOnly());
    EXPECT_TRUE(config.GetWindowSettings().defaults_only);
    config.Read(
        [](const qzsettings_sim& s)
        {
            EXPECT_EQ(ToStd(s.language), "de");
            EXPECT_EQ(s.sound_volume, 0.4);
        });
}

TEST(module_config, OneKeyLoadsOverTheDefaultsAndTheSaveWritesEveryKey)
{
    const config_files files;
    files.WriteRecordLines("        <[float64][sound_volume][0.8]>\n");
    qztest_logcapture log;
    module_config config(files.Folder(), "base.mcf");
    ASSERT_TRUE(config.Load("en"));
    EXPECT_TRUE(log.Contains("ok\n"));
    EXPECT_FALSE(config.IsDefaultsOnly());
    EXPECT_EQ(config.GetSoundVolume(), 0.8);

    ASSERT_TRUE(config.Save());
    std::string expected = kDefaultBaseFile;
    const std::string defaultVolume = "[sound_volume][0.4]";
    // One value differs from the default text. If that text ever changes its volume, find returns
    // npos and replace throws, so the string searched for has to follow kDefaultBaseFile.
    expected.replace(expected.find(defaultVolume), defaultVolume.size(), "[sound_volume][0.8]");
    EXPECT_EQ(files.ReadFile(), expected);
}

TEST(module_config, RecordRoundTripsThroughEveryFormTheLoaderAccepts)
{
    const config_files files;
    qzsettings_sim settings;
    settings.window_fullscreen = true;
    // Sets the first and, on the next line, the last of the four elements, so a shortened or
    // shifted array shows.
    settings.window_frame[0] = -12;
    settings.window_frame[3] = 1040;
    settings.view_name = "chase";
    settings.view_list.PushBack(qzsettings_view::Construct("chase", 0.7, {1.5, -2.0, 3.25}, qzmatrix3d()));
    // Sets a quarter turn about the third axis. The 1 and the -1 sit at mirrored places, so a
    // matrix read with rows and columns swapped gives a different text.
    qzmatrix3d turned;
    turned.m[0] = 0.0;
    turned.m[1] = 1.0;
    turned.m[3] = -1.0;
    turned.m[4] = 0.0;
    settings.view_list.PushBack(qzsettings_view::Construct("cockpit", 1.25, {}, turned));
    settings.graphics_glass_transparency = {0.2, 0.5};
    settings.sound_volume = 0.65;
    settings.language = "fr";
    // The reference goes through the same saving code as the results, so the comparison tests what
    // loading preserves and not the format itself, which DefaultRecordSavesTheBaseFileKeyForKey
    // pins.
    const std::string expected = files.SavedText(settings);

    qzlist<uint8_t> binary;
    qz2file::WriteBinary(binary, qztyped_pointer{&qztype::Get<qzsettings_sim>(), &settings});
    qzlist<uint8_t> record;
    qz2file::WriteObjectRecord(record, qztyped_pointer{&qztype::Get<qzsettings_sim>(), &settings});
    qzstring text;
    qz2file::WriteText(text, qztyped_pointer{&qztype::Get<qzsettings_sim>(), &settings});
    qzlist<uint8_t> textBytes;
    // The text has 16-bit units and the file has bytes. The cast keeps the low eight bits, which
    // is enough because everything in this record is ASCII.
    for (char16_t unit : text)
    {
        textBytes.PushBack(static_cast<uint8_t>(unit));
    }

    const qzstring_path path = qzstring_path::ConstructFromChars(files.FilePath().size(), files.FilePath().c_str());

    struct form
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };

    const form forms[] = {
        {"text", std::vector<uint8_t>(textBytes.begin(), textBytes.end())},
        {"binary", std::vector<uint8_t>(binary.begin(), binary.end())},
        {"compressed record", {}},
        {"compressed text", {}},
    };
    for (const form& f : forms)
    {
        SCOPED_TRACE(f.name);
        // Without this, a form whose file was not written could load the file of the form before
        // it and pass.
        std::filesystem::remove(files.FilePath());
        if (std::string(f.name) == "compressed record")
        {
            ASSERT_TRUE(qz2file::SaveCompressed(path, record));
        }
        else if (std::string(f.name) == "compressed text")
        {
            ASSERT_TRUE(qz2file::SaveCompressed(path, textBytes));
        }
        else
        {
            qztest_tempfolder::Write(files.FilePath(), f.bytes);
        }
        module_config config(files.Folder(), "base.mcf");
        ASSERT_TRUE(config.Load("en"));
        qzsettings_sim loaded;
        config.Read([&](const qzsettings_sim& s) { loaded.Assign(s); });
        EXPECT_EQ(files.SavedText(loaded), expected);
    }
}

TEST(module_config, DamagedFilesLogAndKeepWhatWasApplied)
{
    const config_files files;
    qzsettings_sim source;
    source.sound_volume = 0.9;
    qzlist<uint8_t> binary;
    qz2file::WriteBinary(binary, qztyped_pointer{&qztype::Get<qzsettings_sim>(), &source});
    const std::vector<uint8_t> whole(binary.begin(), binary.end());

    const std::string header = "<[file][][]\n    <[qzsettings_sim][][]\n";

    struct damaged_case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
        const char* logged;
        double volume; // after the load
    };

    auto bytesOf = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    // Half the binary file: the load fails and the volume stays at the default 0.4, not the 0.9 of
    // the source record.
    std::vector<uint8_t> cutBinary(whole.begin(), whole.begin() + whole.size() / 2);
    std::vector<uint8_t> badRecord = whole;
    // Flipping all bits is sure to change the byte. The damage lies 20 bytes from the end, behind
    // the volume, which therefore survives as 0.9 in the last check.
    badRecord[whole.size() - 20] ^= 0xFF; // inside the last record's header or payload
    std::vector<uint8_t> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        // Computed rather than random, so a failure can be repeated with the same 4096 bytes.
        garbage[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    }
    // The first two text cases put a good volume line before the damage. It is applied as it is
    // read, so 0.7 and 0.6 stay although Load returns false; the others end with the default 0.4.
    const damaged_case cases[] = {
        // A cut text fails the read (the reader logs it); what came before the cut stays applied.
        {"truncated text", bytesOf(header + "        <[float64][sound_volume][0.7]>\n        <[int32][uni"), false,
         "fail\n", 0.7},
        {"mistyped value", bytesOf(header + "        <[float64][sound_volume][0.6]>\n        <[bool][units][[[>\n"),
         false, "fail\n", 0.6},
        {"cut binary", cutBinary, false, "fail\n", 0.4},
        {"binary garbage", garbage, false, "fail\n", 0.4},
        {"too short", bytesOf("<[fi"), false, "fail\n", 0.4},
    };
    for (const damaged_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_tempfolder::Write(files.FilePath(), c.bytes);
        qztest_logcapture log;
        module_config config(files.Folder(), "base.mcf");
        EXPECT_EQ(config.Load("en"), c.loads);
        EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
        // A failed load still counts as defaults only, even where a key such as the 0.7 was
        // applied.
        EXPECT_EQ(config.IsDefaultsOnly(), !c.loads);
        EXPECT_EQ(config.GetSoundVolume(), c.volume);
        config.Read([](const qzsettings_sim& s) { EXPECT_EQ(ToStd(s.language), "en"); });
    }
    // A damaged record late in a binary file: the keys before it stay applied.
    qztest_tempfolder::Write(files.FilePath(), badRecord);
    module_config config(files.Folder(), "base.mcf");
    config.Load("en");
    EXPECT_EQ(config.GetSoundVolume(), 0.9);
}

TEST(module_config, SoundVolumeIsReadAndStoredClamped)
{
    const config_files files;
    // Both limits, a value beyond each, one between, and NaN, for which all ordered comparisons
    // are false: a plain clamp by comparison could let it through, but 0 is expected.
    const std::pair<double, double> cases[] = {
        {1.7, 1.0}, {-0.2, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}, {0.0, 0.0}, {1.0, 1.0}, {0.55, 0.55},
    };
    module_config config(files.Folder(), "base.mcf");
    for (const auto& [stored, read] : cases)
    {
        SCOPED_TRACE(stored);
        // Write puts the raw value in the record, past the setter, so the getter has to clamp on
        // its own. The setter is then tested by reading the record directly, without the getter.
        config.Write([&](qzsettings_sim& s) { s.sound_volume = stored; });
        EXPECT_EQ(config.GetSoundVolume(), read);
        config.SetSoundVolume(stored);
        config.Read([&](const qzsettings_sim& s) { EXPECT_EQ(s.sound_volume, read); });
    }
    config.SetSoundVolume(2.0);
    config.Read([](const qzsettings_sim& s) { EXPECT_EQ(s.sound_volume, 1.0); });
}

TEST(module_config, MultisamplingLevelOutsideTheKnownOnesReadsTwo)
{
    const config_files files;
    // 0 to 3 pass through. The values outside read as 2, the same as the default, on both sides of
    // the range: 4 and -1 both give 2.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {-1, 2}, {1000, 2}};
    module_config config(files.Folder(), "base.mcf");
    for (const auto& [stored, read] : cases)
    {
        SCOPED_TRACE(stored);
        config.Write([&](qzsettings_sim& s) { s.graphics_quality_msaa = stored; });
        EXPECT_EQ(config.GetGraphicsQualityMsaa(), read);
    }
}

TEST(module_config, WindowRequestsAreRefusedWhileVrOwnsTheWindow)
{
    const config_files files;

    struct vr_case
    {
        bool running;
        bool nativeView;
        bool stores;
    };

    // A request is refused in one combination, VR running without the native view on the screen.
    // The native view flag changes nothing while VR is off.
    const vr_case cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
    for (const bool windowed : {false, true})
    {
        for (const vr_case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << (windowed ? "windowed" : "full screen") << " vr " << c.running
                                            << " native " << c.nativeView);
            // A new configuration per case starts from the defaults again. The Save below leaves a
            // base.mcf behind, but nothing loads it.
            module_config config(files.Folder(), "base.mcf");
            config.Write(
                [&](qzsettings_sim& s)
                {
                    // Starts in the state opposite to the request, so that an accepted one is a
                    // visible change and a refused one leaves the old value to be seen.
                    s.window_fullscreen = windowed;
                    s.vr_running = c.running;
                    s.vr_render_native_view_on_screen = c.nativeView;
                });
            // Write marks the record as changed, and IsChanged below must report the request
            // alone.
            config.Save(); // clears the changed mark
            if (windowed)
            {
                config.SetWindowed();
                EXPECT_EQ(config.IsChanged(), c.stores);
                EXPECT_EQ(config.GetWindowSettings().window_fullscreen, !c.stores);
                continue;
            }
            config.SetFullscreenMode(1920, 1080, 144, 2);
            EXPECT_EQ(config.IsChanged(), c.stores);
            const qzshell_windowsettings window = config.GetWindowSettings();
            EXPECT_EQ(window.window_fullscreen, c.stores);
            EXPECT_EQ(window.window_fullscreen_width, c.stores ? 1920 : 0);
            EXPECT_EQ(window.window_fullscreen_height, c.stores ? 1080 : 0);
            EXPECT_EQ(window.window_fullscreen_frequency, c.stores ? 144 : 0);
            EXPECT_EQ(window.window_fullscreen_monitor_id, c.stores ? 2 : 0);
        }
    }
}

TEST(module_config, ViewListAppendsMissingNamesAndTouchesTheFirstOfEqualNames)
{
    const config_files files;
    module_config config(files.Folder(), "base.mcf");
    EXPECT_EQ(config.GetViewListValue("pilot", 0.5), 0.5);
    // Setting one property of an unknown name appends a whole entry with the rest filled in: fov
    // 1.0 and an identity direction.
    config.SetViewPosition("pilot", {1.0, 2.0, 3.0});
    config.Read(
        [](const qzsettings_sim& s)
        {
            ASSERT_EQ(s.view_list.GetCount(), 1u);
            EXPECT_EQ(s.view_list[0].fov, 1.0);
            EXPECT_EQ(s.view_list[0].direction.m[0], 1.0);
            EXPECT_EQ(s.view_list[0].direction.m[1], 0.0);
            EXPECT_EQ(s.view_list[0].direction.m[8], 1.0);
        });
    // The entry exists by now, so the value replaces its fov and the position set before stays.
    config.SetViewListValue("pilot", 0.3);
    EXPECT_EQ(config.GetViewListValue("pilot", 0.5), 0.3);
    EXPECT_EQ(config.GetViewPosition("pilot").y, 2.0);

    qzmatrix3d turned;
    turned.m[0] = -1.0;
    config.SetViewDirection("tower", turned);
    config.SetViewListValue("chase", 0.8);
    config.Read(
        [](const qzsettings_sim& s)
        {
            ASSERT_EQ(s.view_list.GetCount(), 3u);
            EXPECT_EQ(s.view_list[1].fov, 1.0);
            EXPECT_EQ(s.view_list[1].direction.m[0], -1.0);
            EXPECT_EQ(s.view_list[2].fov, 0.8);
            EXPECT_EQ(s.view_list[2].position.x, 0.0);
        });
    EXPECT_EQ(config.GetViewDirection("tower").m[0], -1.0);
    // Without a fallback argument, an unknown name gives a direction whose m[0] is 1 and a
    // position whose x is 0.
    EXPECT_EQ(config.GetViewDirection("nowhere").m[0], 1.0);
    EXPECT_EQ(config.GetViewPosition("nowhere").x, 0.0);

    config.Write(
        [](qzsettings_sim& s)
        {
            // The setters update a name they find, so the pair of equal names is added to the list
            // directly.
            s.view_list.PushBack(qzsettings_view::Construct("twin", 2.0, {}, qzmatrix3d()));
            s.view_list.PushBack(qzsettings_view::Construct("twin", 3.0, {}, qzmatrix3d()));
        });
    // The first of the two answers and takes the changes; the second keeps fov 3.0 and position 0.
    EXPECT_EQ(config.GetViewListValue("twin", 0.0), 2.0);
    config.SetViewListValue("twin", 4.0);
    config.SetViewPosition("twin", {5.0, 0.0, 0.0});
    config.Read(
        [](const qzsettings_sim& s)
        {
            EXPECT_EQ(s.view_list[3].fov, 4.0);
            EXPECT_EQ(s.view_list[3].position.x, 5.0);
            EXPECT_EQ(s.view_list[4].fov, 3.0);
            EXPECT_EQ(s.view_list[4].position.x, 0.0);
        });
    // Names compare unit for unit: case matters.
    EXPECT_EQ(config.GetViewListValue("TWIN", -1.0), -1.0);
}

// A configuration that cannot be written (its folder is gone) says so in the log, naming the file.
TEST(module_config, FailedSaveIsLogged)
{
    const config_files files;
    const std::string base = files.FilePath();
    // Cuts the file name off the path, keeps the slash and adds a folder that was never created.
    const std::string folder = base.substr(0, base.size() - std::string("base.mcf").size()) + "gone/";
    module_config config(ToText(folder), "base.mcf");
    config.SetSoundVolume(0.3);
    const qztest_logcapture log;
    EXPECT_FALSE(config.Save());
    EXPECT_EQ(log.Count("(cannot save config file '" + folder + "base.mcf')\n"), 1) << log.GetText();
    EXPECT_EQ(log.Count("ERROR"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(module_config, NoFileAccessOrLoggingUnderTheMutex)
{
    const config_files files;
    files.WriteRecordLines("        <[float64][sound_volume][0.8]>\n");
    // Stands outside the block, so it outlives the configuration that is given its address. The
    // file exists by then, which gives the first lock something to move away.
    checking_mutex mutex(files.FilePath());
    {
        module_config config(files.Folder(), "base.mcf", &mutex);
        ASSERT_TRUE(config.Load("en"));
        EXPECT_EQ(config.GetSoundVolume(), 0.8);
        config.SetSoundVolume(0.2);
        config.SetViewListValue("pilot", 0.9);
        config.SetFullscreenMode(800, 600, 60, 0);
        int32_t frame[4] = {};
        config.GetWindowFrame(frame[0], frame[1], frame[2], frame[3]);
        config.GetWindowSettings();
        ASSERT_TRUE(config.Save());
    }
    // Eight calls are made on the configuration above, from Load to Save, so at least one lock per
    // call is expected; this shows that the mutex passed in is really used.
    EXPECT_GE(mutex.GetLocks(), 8);
    // Reads without the checking mutex, which proves that the file was put back and holds the
    // changes.
    module_config reread(files.Folder(), "base.mcf");
    ASSERT_TRUE(reread.Load("en"));
    EXPECT_EQ(reread.GetSoundVolume(), 0.2);
    EXPECT_EQ(reread.GetViewListValue("pilot", 0.0), 0.9);
}

// Runs under ThreadSanitizer too: accessors on four threads while another saves.
TEST(module_config, AccessorsOnFourThreadsWhileSaving)
{
    const config_files files;
    module_config config(files.Folder(), "base.mcf");
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    constexpr int kRounds = 300;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&config, &finished, t]
            {
                // Each thread has a view name and a window_frame element to itself, so its last
                // value is known at the end. Volume and full screen mode are shared; which thread
                // writes them last is open, and they are not checked.
                const qzstring name = ToText("view" + std::to_string(t));
                for (int i = 0; i < kRounds; ++i)
                {
                    config.SetViewListValue(name, i);
                    config.SetViewPosition(name, {static_cast<double>(t), 0.0, 0.0});
                    config.SetSoundVolume(0.25 * t);
                    config.GetSoundVolume();
                    config.GetGraphicsQualityMsaa();
                    config.SetFullscreenMode(640 + t, 480, 60, 0);
                    config.Write([&](qzsettings_sim& s) { s.window_frame[t] = i; });
                }
                // Counted after the last round, so the saving loop runs on until all four threads
                // are done writing.
                ++finished;
            });
    }
    bool saved = true;
    while (finished.load() < 4)
    {
        // Save stands first so that it runs in each pass; with the operands swapped, one failure
        // would stop all further saves.
        saved = config.Save() && saved;
    }
    for (std::thread& thread : threads)
    {
        // The counter says that the rounds are over, not that the threads have ended; they must be
        // joined before the vector is destroyed, or the program terminates.
        thread.join();
    }
    EXPECT_TRUE(saved);
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(config.GetViewListValue(ToText("view" + std::to_string(t)), -1.0), kRounds - 1);
        EXPECT_EQ(config.GetViewPosition(ToText("view" + std::to_string(t))).x, t);
    }
    int32_t frame[4] = {};
    config.GetWindowFrame(frame[0], frame[1], frame[2], frame[3]);
    EXPECT_EQ(frame[0], kRounds - 1);
    EXPECT_EQ(frame[3], kRounds - 1);
    // The last Save in the loop may have run before the final writes, so the record is saved once
    // more before the file is read back.
    ASSERT_TRUE(config.Save());
    module_config reread(files.Folder(), "base.mcf");
    ASSERT_TRUE(reread.Load("en"));
    EXPECT_EQ(reread.GetViewListValue("view2", -1.0), kRounds - 1);
}
