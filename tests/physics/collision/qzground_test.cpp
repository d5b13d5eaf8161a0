#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/collision/qzground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
// What the test loaders hand out; a plain function pointer cannot carry it.
qzground_image g_Image;
bool g_LoaderSucceeds = true;
std::string g_RequestedName;

bool FixtureLoader(const char* name, qzground_image& image)
{
    g_RequestedName = name;
    if (!g_LoaderSucceeds)
    {
        return false;
    }
    image.width = g_Image.width;
    image.height = g_Image.height;
    image.components = g_Image.components;
    image.pixels = g_Image.pixels;
    return true;
}

// An image whose texel (row v, column u) holds fill(u, v, component) at bytesPerComponent bytes each.
void MakeImage(uint32_t width, uint32_t height, uint32_t components,
               const std::function<uint8_t(uint32_t, uint32_t, uint32_t)>& fill, uint32_t bytesPerComponent = 1)
{
    g_Image.width = width;
    g_Image.height = height;
    g_Image.components = components;
    g_Image.pixels = qzlist<uint8_t>(uint64_t(width) * height * components * bytesPerComponent);
    for (uint32_t v = 0; v < height; ++v)
    {
        for (uint32_t u = 0; u < width; ++u)
        {
            for (uint32_t c = 0; c < components; ++c)
            {
                g_Image.pixels[((uint64_t(v) * width + u) * components + c) * bytesPerComponent] = fill(u, v, c);
            }
        }
    }
}

// Installs the fixture loader for the test and takes the previous one back afterwards.
class ground_loader
{
public:
    ground_loader()
        : m_Previous(qzground::GetImageLoader())
    {
        g_LoaderSucceeds = true;
        qzground::SetImageLoader(&FixtureLoader);
    }

    ~ground_loader() { qzground::SetImageLoader(m_Previous); }

private:
    qzground::ImageLoader m_Previous;
};

// A pattern in which no two neighbouring texels agree: green from the column and row, red apart from it.
uint8_t Pattern(uint32_t u, uint32_t v, uint32_t c)
{
    switch (c)
    {
    case 0:
        return uint8_t(255 - u);
    case 1:
        return uint8_t((u * 7 + v * 13) & 255);
    default:
        return uint8_t(c * 50);
    }
}

double Green(uint32_t u, uint32_t v)
{
    return Pattern(u & 255, v & 255, 1) / 255.0;
}

bool AllZero(const qzground& ground)
{
    for (uint8_t byte : ground.GetBytes())
    {
        if (byte != 0)
        {
            return false;
        }
    }
    return true;
}
} // namespace

TEST(qzground, ConstantSecondComponentGivesConstantDip)
{
    ground_loader loader;
    const std::pair<uint8_t, double> cases[] = {{255, 1.0}, {0, 0.0}};
    for (const auto& [green, expected] : cases)
    {
        SCOPED_TRACE(int(green));
        // The other components differ, so that only the second one decides.
        MakeImage(256, 256, 4, [green](uint32_t, uint32_t, uint32_t c) { return c == 1 ? green : uint8_t(200); });
        qzground ground;
        EXPECT_EQ(g_RequestedName, "texture/ground");
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {3.71, -8.2}, {-9999.9, 9999.9}, {1234.56, 0.03125}})
        {
            EXPECT_DOUBLE_EQ(ground.GetDip(x, y), expected) << x << " " << y;
        }
        // Bytes 0 and 1 of each texel are the image's first two components.
        EXPECT_EQ(ground.GetBytes().GetCount(), qzground::kBytes);
        EXPECT_EQ(ground.GetBytes()[0], 200);
        EXPECT_EQ(ground.GetBytes()[qzground::kBytes - 1], green);
    }
}

TEST(qzground, TexelLayoutFollowsRowsAlongYAndColumnsAlongX)
{
    ground_loader loader;
    MakeImage(256, 256, 4, Pattern);
    qzground ground;
    // Texel (v, u) at 2 × (256 v + u): red then green.
    EXPECT_EQ(ground.GetBytes()[2 * (256 * 9 + 5)], Pattern(5, 9, 0));
    EXPECT_EQ(ground.GetBytes()[2 * (256 * 9 + 5) + 1], Pattern(5, 9, 1));
    // 160000 texels of offset are 625 tiles, so the origin is texel (0, 0); one texel is 1/16 m.
    EXPECT_DOUBLE_EQ(ground.GetDip(0.0, 0.0), Green(0, 0));
    EXPECT_DOUBLE_EQ(ground.GetDip(5.0 / 16.0, 9.0 / 16.0), Green(5, 9));
    // Halfway between four texels: their mean.
    const double mean = (Green(5, 9) + Green(6, 9) + Green(5, 10) + Green(6, 10)) / 4.0;
    EXPECT_NEAR(ground.GetDip(5.5 / 16.0, 9.5 / 16.0), mean, 1e-12);
}

TEST(qzground, IntegralTexelPositionTakesThatColumnAlone)
{
    ground_loader loader;
    MakeImage(256, 256, 4, Pattern);
    qzground ground;
    // fx integral, fy a quarter into the row: a blend of rows 3 and 4 in column 40 only.
    const double expected = Green(40, 3) * 0.75 + Green(40, 4) * 0.25;
    EXPECT_NEAR(ground.GetDip(40.0 / 16.0, 3.25 / 16.0), expected, 1e-12);
    // The last column blends with column 0 of the next tile.
    EXPECT_NEAR(ground.GetDip(255.5 / 16.0, 0.0), (Green(255, 0) + Green(0, 0)) / 2.0, 1e-12);
}

TEST(qzground, PositionsSixteenMetresApartAgree)
{
    ground_loader loader;
    MakeImage(256, 256, 4, Pattern);
    qzground ground;
    const std::pair<double, double> positions[] = {{0.3, 0.7}, {-4.123, 7.77}, {9983.5, -9990.25}, {-0.01, -15.99}};
    for (const auto& [x, y] : positions)
    {
        SCOPED_TRACE(testing::Message() << x << " " << y);
        const double value = ground.GetDip(x, y);
        EXPECT_NEAR(ground.GetDip(x + 16.0, y), value, 1e-9);
        EXPECT_NEAR(ground.GetDip(x, y - 16.0), value, 1e-9);
        EXPECT_NEAR(ground.GetDip(x - 160.0, y + 320.0), value, 1e-9);
    }
    // Dyadic positions shift exactly.
    EXPECT_EQ(ground.GetDip(1.28125, 2.5), ground.GetDip(17.28125, -13.5));
}

TEST(qzground, BelowMinusTenThousandMetresTheWeightsStayWithinOneTile)
{
    ground_loader loader;
    MakeImage(256, 256, 4, Pattern);
    qzground ground;
    // Beyond the offset the floor keeps the blend a proper one: the same value as a whole number of tiles
    // further in, between 0 and 1.
    const std::pair<double, double> positions[] = {{-10000.03, 0.3}, {0.3, -12345.67}, {-20000.01, -30000.02}};
    for (const auto& [x, y] : positions)
    {
        SCOPED_TRACE(testing::Message() << x << " " << y);
        const double value = ground.GetDip(x, y);
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 1.0);
        EXPECT_NEAR(value, ground.GetDip(x + 16.0 * 2000.0, y + 16.0 * 2000.0), 1e-9);
    }
    // Numbers that are no positions give no dip rather than a wild read.
    EXPECT_EQ(ground.GetDip(NAN, 0.0), 0.0);
    EXPECT_EQ(ground.GetDip(0.0, INFINITY), 0.0);
    EXPECT_GE(ground.GetDip(1e300, -1e300), 0.0);
}

TEST(qzground, RefusedImagesGiveTheErrorLineAndZeros)
{
    ground_loader loader;

    struct refused
    {
        const char* label;
        uint32_t width;
        uint32_t height;
        uint32_t components;
        uint32_t bytesPerComponent;
        const char* line;
    };

    const refused cases[] = {
        {"512 x 512", 512, 512, 4, 1, "(ground material invalid (512x512 4)\n"},
        {"three components", 256, 256, 3, 1, "(ground material invalid (256x256 3)\n"},
        {"float texels", 256, 256, 4, 4, "(ground material invalid (256x256 4)\n"},
        {"256 x 128", 256, 128, 4, 1, "(ground material invalid (256x128 4)\n"},
    };
    for (const refused& c : cases)
    {
        SCOPED_TRACE(c.label);
        MakeImage(
            c.width, c.height, c.components, [](uint32_t, uint32_t, uint32_t) { return uint8_t(255); },
            c.bytesPerComponent);
        qzcollision_logcapture log;
        qzground ground;
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_EQ(log.Count("qzground"), 1);
        EXPECT_EQ(ground.GetBytes().GetCount(), qzground::kBytes);
        EXPECT_TRUE(AllZero(ground));
        EXPECT_EQ(ground.GetDip(1.0, 2.0), 0.0);
    }
}

TEST(qzground, FailedOrMissingLoaderLeavesAValidZeroMap)
{
    ground_loader loader;
    MakeImage(256, 256, 4, Pattern);
    qzground ground;
    ASSERT_FALSE(AllZero(ground));

    g_LoaderSucceeds = false;
    qzcollision_logcapture log;
    EXPECT_FALSE(ground.Reload());
    EXPECT_TRUE(AllZero(ground));
    qzground::SetImageLoader(nullptr);
    qzground none;
    EXPECT_EQ(none.GetBytes().GetCount(), qzground::kBytes);
    EXPECT_TRUE(AllZero(none));
    EXPECT_EQ(log.Count("(ground material invalid (0x0 0)\n"), 2);
}

TEST(qzground, SharedMapIsMadeOnceAndReloadsInPlace)
{
    ground_loader loader;
    MakeImage(256, 256, 4, [](uint32_t, uint32_t, uint32_t) { return uint8_t(255); });
    qzground& shared = qzground::Get();
    EXPECT_EQ(&qzground::Get(), &shared);
    EXPECT_TRUE(shared.Reload());
    EXPECT_EQ(shared.GetDip(3.0, 4.0), 1.0);
    const int64_t allocations = qzmemory_GetAllocationCount();
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        sum += shared.GetDip(i * 0.37, i * -0.11);
    }
    EXPECT_EQ(sum, 1000.0);
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
    // Leave the shared map as a program without a texture would have it.
    MakeImage(256, 256, 4, [](uint32_t, uint32_t, uint32_t) { return uint8_t(0); });
    EXPECT_TRUE(shared.Reload());
}

// The project's own texture, data/texture/ground.bmp, made by scripts/make_ground_texture.py, through the BMP
// reader that the texture cache uses: 32 bits, delivered as R, G, B, A, the dip pattern in green.
TEST(qzground, ShippedTextureLoadsThroughTheBmpReader)
{
    const std::filesystem::path root = std::filesystem::path(QZ_SOURCE_DIR);
    const std::string path = (root / "data" / "texture" / "ground.bmp").string();
    qzimage image;
    ASSERT_EQ(qzimage::LoadBmp(image, qzstring::ConstructFromChars(path.size(), path.c_str()), true), 1) << path;
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 256);
    ASSERT_EQ(image.components, 4);
    ASSERT_EQ(image.bits_per_component, 8);
    // (column, row from the top, green) as the script prints them.
    const int samples[][3] = {{0, 0, 178}, {1, 0, 184}, {0, 1, 180}, {17, 200, 88}, {128, 64, 0}, {255, 255, 170}};
    for (const auto& [u, v, green] : samples)
    {
        SCOPED_TRACE(testing::Message() << u << " " << v);
        const uint8_t* texel = image.data.data + (uint64_t(v) * 256 + uint64_t(u)) * 4;
        EXPECT_EQ(texel[0], 0);
        EXPECT_EQ(texel[1], green);
        EXPECT_EQ(texel[2], 0);
        EXPECT_EQ(texel[3], 255);
    }

    // Handed on as the texture library does, the green bytes become the map's dip bytes.
    ground_loader loader;
    g_Image.width = 256;
    g_Image.height = 256;
    g_Image.components = 4;
    g_Image.pixels = image.data;
    qzground ground;
    EXPECT_EQ(ground.GetBytes()[2 * (256 * 200 + 17) + 1], 88);
    EXPECT_NEAR(ground.GetDip(17.0 / 16.0, 200.0 / 16.0), 88.0 / 255.0, 1e-12);
}
