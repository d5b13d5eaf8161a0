/*
 * Checks how the simulator settings are read from a text file, copied and created. The reading
 * tests wrap a few lines in a small base file in a temporary folder and load it into a settings
 * object that already holds values, so they see both what the file changes and what it leaves
 * alone. The other tests fill or create records directly and compare their fields.
 */
#include "core/strings/qzstring_path.h"
#include "core/types/qztype.h"
#include "core/types/qztyped_pointer.h"
#include "file/qz2file.h"
#include "shell/qzsettings_multi_language_string.h"
#include "shell/qzsettings_separate_3d_view.h"
#include "shell/qzsettings_sim.h"
#include "shell/qzsettings_view.h"
#include "support/qztest_tempfolder.h"
#include "world/qzsettings_clouds.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// Reads a text base file holding the given lines inside the record into settings.
bool LoadLines(qzsettings_sim& settings, const std::string& lines)
{
    qztest_tempfolder folder("qzsettings_sim");
    const std::string path = folder.File("base.mcf");
    const std::string text = "<[file][][]\n    <[qzsettings_sim][][]\n" + lines + "    >\n>\n";
    qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
    qz2file file;
    return file.LoadFile(ToPath(path), qztyped_pointer{&qztype::Get<qzsettings_sim>(), &settings});
}

// Makes the record in two ways, through its own Create and through its type object, and applies
// the same check to both. The check is a plain function pointer, so the lambdas passed in cannot
// capture anything.
template <typename T> void ExpectCreatesDefault(const char* name, bool (*isDefault)(const T&))
{
    SCOPED_TRACE(name);
    qztype& type = qztype::Get<T>();
    EXPECT_EQ(std::string(type.GetName().GetText(), type.GetName().GetLength()), name);
    T* made = T::Create();
    // Leaves only this helper when it fails, not the test that called it, so the remaining types
    // are still checked.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(isDefault(*made));
    // The created object belongs to the caller and has to be given back through qzmemory_Destroy.
    qzmemory_Destroy(made);
    T* byType = static_cast<T*>(type.CreateInstance());
    ASSERT_NE(byType, nullptr);
    EXPECT_TRUE(isDefault(*byType));
    qzmemory_Destroy(byType);
}
} // namespace

TEST(qzsettings_sim, WindowFrameTakesTheFirstFourTokensAndKeepsTheRest)
{
    struct frame_case
    {
        const char* value;
        std::array<int32_t, 4> expected;
    };

    // With "7 8" only two numbers are read and 3 and 4 remain from the preset; from six numbers
    // the last two are ignored; an empty value changes nothing.
    const frame_case cases[] = {
        {"7 8", {7, 8, 3, 4}},
        {"7 8 9 10 11 12 ", {7, 8, 9, 10}},
        {"", {1, 2, 3, 4}},
        {"-5 0 1920 1080 ", {-5, 0, 1920, 1080}},
    };
    for (const frame_case& c : cases)
    {
        SCOPED_TRACE(c.value);
        qzsettings_sim settings;
        // Four distinct numbers that differ from the file's at each position, so a slot that was
        // not written can be recognised.
        const int32_t preset[4] = {1, 2, 3, 4};
        std::copy(std::begin(preset), std::end(preset), settings.window_frame);
        ASSERT_TRUE(LoadLines(settings, std::string("        <[array_int32][window_frame][") + c.value + "]>\n"));
        EXPECT_EQ((std::array<int32_t, 4>{settings.window_frame[0], settings.window_frame[1], settings.window_frame[2],
                                          settings.window_frame[3]}),
                  c.expected);
    }
}

TEST(qzsettings_sim, LanguageUnitsAbove255BecomeQuestionMarks)
{
    qzsettings_sim settings;
    // "d", U+0100 and U+00E9 in UTF-8.
    ASSERT_TRUE(LoadLines(settings, "        <[string8u][language][d\xC4\x80\xC3\xA9]>\n"));
    // Five bytes of UTF-8 become three characters. U+0100 is 256, the first value that does not
    // fit in one byte, and turns into a question mark; U+00E9 is 233 and is kept as that single
    // byte.
    EXPECT_EQ(std::string(settings.language.GetData(), settings.language.GetLength()), "d?\xE9");
}

TEST(qzsettings_sim, UpdateServerKeysComeFromTheBaseFileOverTheirDefaults)
{
    // A fresh object shows the defaults and later serves as the reference for a key the file does
    // not mention.
    qzsettings_sim defaults;
    EXPECT_EQ(defaults.update_host.GetLength(), 0u) << "no update server unless the pilot sets one";
    EXPECT_EQ(std::string(defaults.update_path.GetData(), defaults.update_path.GetLength()), "/version.txt");
    EXPECT_EQ(defaults.update_port, 443);
    // Only the lengths of the two cipher defaults are checked here, not their contents.
    EXPECT_EQ(defaults.update_cipher_key.GetLength(), 64u);
    EXPECT_EQ(defaults.update_cipher_iv.GetLength(), 32u);

    qzsettings_sim settings;
    ASSERT_TRUE(LoadLines(settings, "        <[string8u][update_host][127.0.0.1]>\n"
                                    "        <[int32][update_port][8443]>\n"
                                    "        <[string8u][update_ca_file][/tmp/ca.pem]>\n"));
    EXPECT_EQ(std::string(settings.update_host.GetData(), settings.update_host.GetLength()), "127.0.0.1");
    EXPECT_EQ(settings.update_port, 8443);
    EXPECT_EQ(std::string(settings.update_ca_file.GetData(), settings.update_ca_file.GetLength()), "/tmp/ca.pem");
    // The file does not name this key, so loading must leave its default in place.
    EXPECT_TRUE(settings.update_cipher_key == defaults.update_cipher_key);
}

TEST(qzsettings_sim, AssignCopiesTheViewListAndTheUnsavedFields)
{
    qzsettings_sim source;
    source.view_list.PushBack(qzsettings_view::Construct("cockpit", 0.7, {1.0, 2.0, 3.0}, qzmatrix3d()));
    source.view_list.PushBack(qzsettings_view::Construct("chase", 1.2, {}, qzmatrix3d()));
    source.vr_running = true;
    source.vr_parameters[1][2] = 9.0;
    source.language = "de";
    source.window_frame[3] = 77;

    qzsettings_sim target;
    // The target starts with a view of its own, so the count of 2 below proves that the list is
    // replaced; appending would give 3.
    target.view_list.PushBack(qzsettings_view::Construct("old", 3.0, {}, qzmatrix3d()));
    target.Assign(source);

    ASSERT_EQ(target.view_list.GetCount(), 2u);
    EXPECT_TRUE(target.view_list[0].name == qzstring("cockpit"));
    EXPECT_EQ(target.view_list[0].position.z, 3.0);
    EXPECT_EQ(target.view_list[1].fov, 1.2);
    EXPECT_TRUE(target.vr_running);
    EXPECT_EQ(target.vr_parameters[1][2], 9.0);
    EXPECT_EQ(target.window_frame[3], 77);
    EXPECT_EQ(std::string(target.language.GetData(), target.language.GetLength()), "de");
    // Assigning an object to itself must not empty the list, as would happen if the target were
    // cleared before the source was read.
    target.Assign(target);
    EXPECT_EQ(target.view_list.GetCount(), 2u);
}

TEST(qzsettings_sim, FactoriesMakeDefaultRecordsOfEachType)
{
    ExpectCreatesDefault<qzsettings_sim>("qzsettings_sim",
                                         [](const qzsettings_sim& s)
                                         {
                                             // The values are compared exactly, which works
                                             // because the defaults are stored as given and not
                                             // calculated.
                                             return s.sound_volume == 0.4 && s.graphics_frame_rate == 120 &&
                                                    s.graphics_quality_msaa == 2 && s.view_list.GetCount() == 0 &&
                                                    s.language.GetLength() == 2 && s.vr_parameters[1][1] == 0.8 &&
                                                    !s.vr_running && s.graphics_glass_transparency.y == 0.75;
                                         });
    ExpectCreatesDefault<qzsettings_view>("qzsettings_view",
                                          [](const qzsettings_view& v)
                                          {
                                              // Position and field of view start at zero, but
                                              // direction does not: m[4] is 1, so a record that
                                              // was merely zeroed would fail.
                                              return v.name.GetLength() == 0 && v.fov == 0.0 && v.position.x == 0.0 &&
                                                     v.direction.m[4] == 1.0 && v.direction.m[1] == 0.0;
                                          });
    ExpectCreatesDefault<qzsettings_clouds>("qzsettings_clouds",
                                            [](const qzsettings_clouds& c)
                                            {
                                                return c.cumulus_density == 0.25 && c.cumulus_height == 0.3 &&
                                                       c.cumulus_mediocris_density == 0.15 &&
                                                       c.cumulus_mediocris_height == 0.6 && c.cirrus_height == 0.65 &&
                                                       c.cirrus_density == 0.8;
                                            });
    ExpectCreatesDefault<qzsettings_separate_3d_view>("qzsettings_separate_3d_view",
                                                      [](const qzsettings_separate_3d_view& v)
                                                      {
                                                          // Width, height and the field of view factor start
                                                          // at 1, not 0, so this check also tells a
                                                          // constructed record from zeroed memory.
                                                          return v.x == 0.0 && v.w == 1.0 && v.h == 1.0 &&
                                                                 v.field_of_view_factor == 1.0 && !v.is_main &&
                                                                 !v.is_fixed_default;
                                                      });
    ExpectCreatesDefault<qzsettings_multi_language_string>(
        "qzsettings_multi_language_string", [](const qzsettings_multi_language_string& s)
        { return s.language_identifier.GetLength() == 0 && s.text.GetLength() == 0; });
}
