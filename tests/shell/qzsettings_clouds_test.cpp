/*
 * Checks when two cloud settings count as different, by changing one field at a time and comparing
 * in both directions.
 */
#include "shell/qzsettings_clouds.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

TEST(qzsettings_clouds, DiffersOnlyByMoreThanOneHundredth)
{
    // Pointers to members let one loop cover each field, so a field left out of the comparison
    // shows up under its index.
    double qzsettings_clouds::*const fields[] = {
        &qzsettings_clouds::cumulus_density,
        &qzsettings_clouds::cumulus_height,
        &qzsettings_clouds::cumulus_mediocris_density,
        &qzsettings_clouds::cumulus_mediocris_height,
        &qzsettings_clouds::cirrus_height,
        &qzsettings_clouds::cirrus_density,
    };
    // The limit itself is still equal: 0.01 is no difference, 0.0101 is, and the sign does not
    // matter.
    const std::pair<double, bool> deltas[] = {{0.01, false}, {-0.01, false}, {0.0101, true}, {-0.0101, true}};
    for (size_t f = 0; f < std::size(fields); ++f)
    {
        for (const auto& [delta, differs] : deltas)
        {
            SCOPED_TRACE(testing::Message() << "field " << f << " delta " << delta);
            qzsettings_clouds a;
            qzsettings_clouds b;
            // From 0 the difference is the delta exactly; 0.25 + 0.01 would not be.
            a.*fields[f] = 0.0;
            b.*fields[f] = delta;
            EXPECT_EQ(qzsettings_clouds::Differs(a, b), differs);
            EXPECT_EQ(qzsettings_clouds::Differs(b, a), differs);
        }
    }
    EXPECT_FALSE(qzsettings_clouds::Differs(qzsettings_clouds(), qzsettings_clouds()));
}
