/*
 * Checks the helpers that tie a settings control to a stored value and turn numbers into text.
 * Getter and Setter each wrap a small function on qzsettings_sim so that it runs under the
 * settings mutex, and a counting mutex handed to module_config shows how often that happens. A
 * setter may also mark the settings changed and run a follow-up once the mutex is free. The second
 * test covers the number formatting with its rounding and its limits.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "menu/menu_settings_option.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
// Counts lock and unlock pairs and whether it is held, so that a test sees what runs under it.
class counting_mutex final : public module_config::settings_mutex
{
public:
    // The check comes before the real lock, so taking the mutex twice is reported even if that
    // lock then blocks. The fields change only once the lock is held.
    void lock() override
    {
        EXPECT_FALSE(held) << "the settings mutex was taken twice";
        settings_mutex::lock();
        held = true;
        ++locks;
    }

    // The fields are updated before the base class lets go, while the mutex still guards them.
    void unlock() override
    {
        held = false;
        ++unlocks;
        settings_mutex::unlock();
    }

    bool held = false;
    int locks = 0;
    int unlocks = 0;
};

std::string OptionText(const qzstring& text)
{
    const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
    return std::string(bytes.GetData(), bytes.GetLength());
}
} // namespace

TEST(menu_settings_option, EachGetAndSetTakesTheMutexOnceAndMarksUnlessTold)
{
    qztest_tempfolder folder("menu_settings_option");
    counting_mutex mutex;
    module_config settings(qzstring::ConstructFromChars(4096, (folder.GetPath().string() + "/").c_str()), "base.mcf",
                           &mutex);
    settings.Save(); // a clean mark
    ASSERT_FALSE(settings.IsChanged());
    // Saving may use the mutex too, so the counts start again from zero here and after the later
    // Save.
    mutex.locks = mutex.unlocks = 0;

    const auto speed =
        menu_settings_option::Getter<double>(&settings, [](const qzsettings_sim& s) { return s.simulation_speed; });
    EXPECT_EQ(speed(), 1.0);
    EXPECT_EQ(mutex.locks, 1);

    double followed = 0.0;
    // Starts as true so that the check fails if the follow-up never runs.
    bool heldInFollowUp = true;
    const auto setSpeed = menu_settings_option::Setter<double>(
        &settings, [](qzsettings_sim& s, double value) { s.simulation_speed = value; },
        menu_settings_option::kMarkChanged,
        [&](double value)
        {
            followed = value;
            heldInFollowUp = mutex.held;
        });
    setSpeed(0.5);
    EXPECT_EQ(mutex.locks, 2);
    EXPECT_EQ(followed, 0.5);
    EXPECT_FALSE(heldInFollowUp);
    EXPECT_EQ(speed(), 0.5);
    EXPECT_EQ(mutex.locks, 3);
    const bool changed = settings.IsChanged();
    EXPECT_TRUE(changed);

    settings.Save();
    mutex.locks = mutex.unlocks = 0;
    const auto setUnits = menu_settings_option::Setter<int32_t>(
        &settings, [](qzsettings_sim& s, int32_t value) { s.units = value; }, menu_settings_option::kLeaveMark);
    setUnits(1);
    EXPECT_EQ(mutex.locks, 1);
    EXPECT_EQ(mutex.unlocks, 1);
    EXPECT_EQ(menu_settings_option::Getter<int32_t>(&settings, [](const qzsettings_sim& s) { return s.units; })(), 1);
    EXPECT_EQ(mutex.locks, 2);
    const bool unmarked = settings.IsChanged();
    EXPECT_FALSE(unmarked);
    EXPECT_EQ(mutex.locks, mutex.unlocks);

    // Without a holder: the value type's zero and nothing written.
    EXPECT_EQ(
        menu_settings_option::Getter<double>(nullptr, [](const qzsettings_sim& s) { return s.simulation_speed; })(),
        0.0);
    menu_settings_option::Setter<double>(nullptr,
                                         [](qzsettings_sim& s, double value) { s.simulation_speed = value; })(2.0);
}

TEST(menu_settings_option, ValueTextsAreFixedPointOrEmpty)
{
    struct format_case
    {
        double value;
        int32_t decimals;
        const char* text;
    };

    // 1.25 is exact in binary and lies halfway, so it rounds to the even digit and gives 1.2.
    // Numbers too long for the text, and decimal counts of -1 or 10, give an empty text instead of
    // a shortened one.
    const format_case cases[] = {
        {1.0, 0, "1"},
        {1.25, 1, "1.2"},
        {0.756, 2, "0.76"},
        {-3.0, 1, "-3.0"},
        {1e30, 0, "1000000000000000019884624838656"}, // 31 characters fit
        {1e32, 0, ""},                                // 33 do not
        {1e300, 2, ""},
        {0.5, -1, ""},
        {0.5, 10, ""},
    };
    for (const format_case& c : cases)
    {
        EXPECT_EQ(OptionText(menu_settings_option::FormatValue(c.value, c.decimals)), c.text)
            << c.value << " " << c.decimals;
    }
    // Not a number is no error here; it comes out as a word and not as an empty text.
    EXPECT_EQ(OptionText(menu_settings_option::FormatValue(std::nan(""), 1)), "nan");
}
