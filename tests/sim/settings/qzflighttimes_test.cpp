/*
 * Covers how flight time is summed per name in qzflighttimes: AddTime lowers the name it is given,
 * looks for an entry with exactly that text and either adds to it or appends a new one. The tests
 * read the list back in order as plain pairs. They also fix the key tables and the growth of the
 * list's storage.
 */
#include "sim/settings/qzflighttimes.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<std::string, double>> Entries(const qzflighttimes& times)
{
    std::vector<std::pair<std::string, double>> entries;
    for (const qzflighttime& entry : times.flight_times)
    {
        entries.emplace_back(qztest_Narrow(entry.name), entry.flight_time);
    }
    return entries;
}

qzstring FlightTimesText(const char* text)
{
    return qzstring::ConstructFromChars(256, text);
}
} // namespace

TEST(qzflighttimes, KeysAreRegisteredInFileOrder)
{
    EXPECT_EQ(qztest_Keys(qzflighttimes::GetType()),
              (std::vector<std::pair<std::string, std::string>>{{"flight_times", "list_qzflighttime"}}));
    EXPECT_EQ(qztest_Keys(qzflighttime::GetType()),
              (std::vector<std::pair<std::string, std::string>>{{"name", "string8"}, {"flight_time", "float64"}}));
}

TEST(qzflighttimes, AddTimeLowersTheNameAndSumsIntoOneEntry)
{
    qzflighttimes times;
    times.AddTime(FlightTimesText("Trainer40"), 10.0);
    EXPECT_EQ(Entries(times), (std::vector<std::pair<std::string, double>>{{"trainer40", 10.0}}));
    times.AddTime(FlightTimesText("trainer40"), 5.0);
    EXPECT_EQ(Entries(times), (std::vector<std::pair<std::string, double>>{{"trainer40", 15.0}}));
    times.AddTime(FlightTimesText("TRAINER40"), 0.5);
    times.AddTime(FlightTimesText("Glider-2"), 1.0);
    // Only "A" to "Z" are lowered; other letters stay as they are.
    times.AddTime(FlightTimesText("\xC4rger"), 2.0);
    EXPECT_EQ(Entries(times),
              (std::vector<std::pair<std::string, double>>{{"trainer40", 15.5}, {"glider-2", 1.0}, {"\xC4rger", 2.0}}));
}

// Only the name passed in is lowered, not the stored one. Both calls look for "trainer40", which
// does not equal the stored "Trainer40", so the first appends an entry with 10.0, the second
// raises it to 15.0, and the 100.0 stays alone.
TEST(qzflighttimes, EntryStoredWithCapitalsIsNeverMatched)
{
    qzflighttimes times;
    qzflighttime* stored = times.flight_times.EmplaceBack();
    stored->name = FlightTimesText("Trainer40");
    stored->flight_time = 100.0;
    times.AddTime(FlightTimesText("Trainer40"), 10.0);
    times.AddTime(FlightTimesText("trainer40"), 5.0);
    EXPECT_EQ(Entries(times), (std::vector<std::pair<std::string, double>>{{"Trainer40", 100.0}, {"trainer40", 15.0}}));
}

TEST(qzflighttimes, ListGrowsByHalfPlusFour)
{
    qzflighttimes times;
    std::vector<uint64_t> capacities;
    // The number names differ from each other, so each call appends one entry.
    for (int i = 0; i < 20; ++i)
    {
        times.AddTime(FlightTimesText(std::to_string(i).c_str()), 1.0);
        if (capacities.empty() || capacities.back() != times.flight_times.GetCapacity())
        {
            capacities.push_back(times.flight_times.GetCapacity());
        }
    }
    // A full list goes from c to c + c / 2 + 4 in whole numbers: 0 to 4, 4 to 10, 10 to 19, 19 to
    // 32, which holds the 20 entries.
    EXPECT_EQ(capacities, (std::vector<uint64_t>{4, 10, 19, 32}));
}
