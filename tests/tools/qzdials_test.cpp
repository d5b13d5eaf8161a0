/*
 * Draws the dial pictures afresh and holds them against the bitmaps kept under data/menu, byte for
 * byte, so a change to the drawing code fails until the stored files are made again. The pictures
 * go to a temporary folder first, because the comparison is between written files rather than
 * pixels in memory. A second test reads the pixels directly: it samples a circle on the needle
 * picture to find which way the needle points, and scans two dial faces for white that could be
 * mistaken for it.
 */
#include "qzdials.h"
#include "sim/gui/qzguiviewwindow_needles.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const std::string kDialSource = QZ_SOURCE_DIR;
} // namespace

TEST(qzdials, RegeneratingTheDialsChangesNothing)
{
    qztest_tempfolder folder("qzdials");
    const std::vector<qzguiart::Atlas> dials = qzdials::DrawDials();
    const char* names[] = {
        "compass",     "compass_arrow",  "compass_airplane",      "vario",          "vario_us",   "vario_scale",
        "speedometer", "speedometer_us", "speedometer_indicator", "radar_airplane", "radar_arrow"};
    ASSERT_EQ(dials.size(), std::size(names));
    std::string error;
    ASSERT_TRUE(qzguiart::WritePictures(dials, folder.File("menu"), error)) << error;
    for (size_t i = 0; i < dials.size(); ++i)
    {
        EXPECT_EQ(dials[i].name, names[i]);
        EXPECT_EQ(dials[i].width, 256);
        EXPECT_EQ(dials[i].height, 256);
        for (const std::string& name : {dials[i].name + ".bmp", dials[i].name + "_trans.bmp"})
        {
            const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File("menu/") + name);
            // Two empty reads would compare equal, so the freshly written file must hold bytes
            // before the next check means anything.
            EXPECT_FALSE(made.empty()) << name;
            EXPECT_TRUE(made == qztest_tempfolder::Read(kDialSource + "/data/menu/" + name)) << name;
        }
    }
}

// The needle picture: white along +x from the centre and nowhere else on a circle around it; the dials hold no
// pure white, so that a capture finds the needle alone.
TEST(qzdials, NeedleIsTheOnlyWhiteAndPointsAlongPlusX)
{
    const std::vector<qzguiart::Atlas> dials = qzdials::DrawDials();
    const auto white = [](const qzguiart::Atlas& picture, int x, int y)
    {
        // Four bytes to a pixel, rows from the top: x 10, y 2 starts at byte (2 * 256 + 10) * 4 =
        // 2088.
        const uint8_t* p = &picture.rgba[(size_t(y) * 256 + size_t(x)) * 4];
        return p[3] > 200 && p[0] > 245 && p[1] > 245 && p[2] > 245;
    };
    // Dials are picked by position, in the order of the name list in the test above: 8 is
    // speedometer_indicator, 6 and 7 are the two speedometer faces.
    const qzguiart::Atlas& needle = dials[8];
    double sumAngle = 0.0;
    int found = 0;
    for (int step = 0; step < 720; ++step)
    {
        const double a = step * 3.14159265358979323846 / 360.0;
        // Half-degree steps on a circle of radius 56.32 pixels. Step 0 lands on (184, 128); y is
        // subtracted because picture rows run downwards.
        const int x = int(128.0 + std::cos(a) * 0.22 * 256.0);
        const int y = int(128.0 - std::sin(a) * 0.22 * 256.0);
        if (white(needle, x, y))
        {
            // Folds the angle to lie around zero, so that step 719 adds -0.0087 and not 6.2745.
            // Without it, white just below the axis would pull the mean far from zero.
            sumAngle += std::remainder(a, 2.0 * 3.14159265358979323846);
            ++found;
        }
    }
    ASSERT_GT(found, 0);
    EXPECT_NEAR(sumAngle / found, 0.0, 0.02);
    for (const int dial : {6, 7})
    {
        for (int y = 0; y < 256; ++y)
        {
            for (int x = 0; x < 256; ++x)
            {
                ASSERT_FALSE(white(dials[size_t(dial)], x, y)) << dials[size_t(dial)].name << " " << x << " " << y;
            }
        }
    }
}
