/*
 * Checks where the sky model puts the sun and moon, and the light, ambient and star brightness it
 * derives from them. Position tests go through a whole scene: UpdateSunAndMoon fills the
 * directions of scene.sky, which are compared with the astronomy routines and with a separate
 * solar calculation written here. Colour tests mostly use a bare sky object, setting its fields by
 * hand before ComputeSkyColours, UpdateLighting or UpdateAmbient reads them. Ambient updates have
 * two paths, told apart by the words they take from the global random generator: none for a full
 * integration, 20 for a blended refresh.
 */
#include "core/numerics/qzastronomy.h"
#include "core/numerics/qzrandom.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_sky.h"
#include "support/qztest_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr double kPi = std::numbers::pi;
// Radians per degree: multiply to get radians, divide to get degrees back.
constexpr double kDeg = kPi / 180.0;

struct Horizon
{
    double azimuth; // degrees from north toward east
    double elevation;
};

// NOAA's solar calculator equations (no refraction), written out independently of the code under test.
Horizon NoaaSun(const qz_time_utc& t, double longitude, double latitude)
{
    const int y = t.time_year;
    const int m = t.time_month;
    // Julian day at 0 h UTC. The inner floor is 1 from March on and 0 before, which accounts for
    // the leap day. 2000-01-01 gives 734000 - 3500 + 30 + 1 + 1721013.5 = 2451544.5.
    const double jd0 = 367.0 * y - std::floor(7.0 * (y + std::floor((m + 9) / 12.0)) / 4.0) +
                       std::floor(275.0 * m / 9.0) + t.time_day + 1721013.5;
    // Julian centuries since 2000-01-01 12 h, so the last row of SunTable gives exactly 0.
    const double jc = (jd0 + t.time_hours / 24.0 - 2451545.0) / 36525.0;
    const double l0 = std::fmod(280.46646 + jc * (36000.76983 + jc * 0.0003032), 360.0);
    const double ma = 357.52911 + jc * (35999.05029 - 0.0001537 * jc);
    const double ecc = 0.016708634 - jc * (0.000042037 + 0.0000001267 * jc);
    const double ctr = std::sin(ma * kDeg) * (1.914602 - jc * (0.004817 + 0.000014 * jc)) +
                       std::sin(2 * ma * kDeg) * (0.019993 - 0.000101 * jc) + std::sin(3 * ma * kDeg) * 0.000289;
    const double omega = (125.04 - 1934.136 * jc) * kDeg;
    const double appLong = l0 + ctr - 0.00569 - 0.00478 * std::sin(omega);
    const double obliq = 23.0 + (26.0 + (21.448 - jc * (46.815 + jc * (0.00059 - jc * 0.001813))) / 60.0) / 60.0 +
                         0.00256 * std::cos(omega);
    const double dec = std::asin(std::sin(obliq * kDeg) * std::sin(appLong * kDeg));
    const double yv = std::pow(std::tan(obliq * kDeg / 2.0), 2);
    // Equation of time in minutes: the bracket is in radians, and the sun takes 4 minutes for one
    // degree.
    const double eqTime = 4.0 / kDeg *
                          (yv * std::sin(2 * l0 * kDeg) - 2 * ecc * std::sin(ma * kDeg) +
                           4 * ecc * yv * std::sin(ma * kDeg) * std::cos(2 * l0 * kDeg) -
                           0.5 * yv * yv * std::sin(4 * l0 * kDeg) - 1.25 * ecc * ecc * std::sin(2 * ma * kDeg));
    // True solar time in minutes. A degree of longitude east adds 4 minutes, so 8 degrees add 32.
    // The extra 1440 keeps the sum positive, because fmod keeps the sign of its argument.
    const double tst = std::fmod(t.time_hours * 60.0 + eqTime + 4.0 * longitude + 1440.0, 1440.0);
    // Hour angle in degrees, negative before true noon: 720 minutes give 180 - 180 = 0.
    const double ha = tst / 4.0 < 0 ? tst / 4.0 + 180.0 : tst / 4.0 - 180.0;
    const double lat = latitude * kDeg;
    const double zen = std::acos(std::sin(lat) * std::sin(dec) + std::cos(lat) * std::cos(dec) * std::cos(ha * kDeg));
    // Rounding can push this cosine just past 1 when the sun is near the meridian, and acos would
    // then return NaN.
    const double c =
        std::clamp((std::sin(lat) * std::cos(zen) - std::sin(dec)) / (std::cos(lat) * std::sin(zen)), -1.0, 1.0);
    // acos gives the same angle for morning and afternoon, so the sign of the hour angle picks the
    // side: 49 degrees becomes 540 - 49 - 360 = 131 before noon and 49 + 180 = 229 after it.
    const double az =
        ha > 0 ? std::fmod(std::acos(c) / kDeg + 180.0, 360.0) : std::fmod(540.0 - std::acos(c) / kDeg, 360.0);
    return {az, 90.0 - zen / kDeg};
}

// Angle in degrees from the lengths of the cross and dot products. Unlike acos of the dot product
// it stays accurate for nearly parallel vectors, and the inputs need not have unit length.
double AngleBetween(const qzvector3d& a, const qzvector3d& b)
{
    const double d = a.x * b.x + a.y * b.y + a.z * b.z;
    const qzvector3d c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return std::atan2(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), d) / kDeg;
}

// Degrees above the horizon; v must have unit length, since only z is read.
double Elevation(const qzvector3d& v)
{
    return std::asin(v.z) / kDeg;
}

// Degrees from north (y) toward east (x). atan2 gives -180 to 180, and the added turn makes due
// west 270 instead of -90.
double Azimuth(const qzvector3d& v)
{
    return std::fmod(std::atan2(v.x, v.y) / kDeg + 360.0, 360.0);
}

// How many words of the global generator one call takes (up to 100).
template <typename F> int CountDraws(F&& call)
{
    // The generator is copied, not reset, so the call really runs and its effects on the sky and
    // on the generator stay.
    qzrandomgenerator before = qzrandom_generator;
    call();
    qzrandomgenerator after = qzrandom_generator;
    for (int n = 0; n <= 100; ++n)
    {
        qzrandomgenerator a = before;
        qzrandomgenerator b = after;
        bool same = true;
        // Four equal words in a row are asked for, so that one chance match is not taken for the
        // same state.
        for (int k = 0; k < 4; ++k)
        {
            same = same && a.Next() == b.Next();
        }
        if (same)
        {
            return n;
        }
        before.Next();
    }
    // More than 100 words were drawn; -1 differs from any count a test expects.
    return -1;
}

struct Place
{
    qz_time_utc date;
    double longitude;
    double latitude;
};

std::vector<Place> SunTable()
{
    std::vector<Place> places;
    // Steps of 2.0 are exact in a double, so 18.0 is included: seven rows from early morning to
    // evening.
    for (double hour = 6.0; hour <= 18.0; hour += 2.0)
    {
        places.push_back({qztest_Date(2011, 9, 7, hour), 8.0, 47.0});
    }
    // Both solstices in the southern hemisphere, where the noon sun stands in the north and the
    // azimuth passes through 0.
    for (double hour : {6.0, 10.0, 14.0})
    {
        places.push_back({qztest_Date(2021, 6, 21, hour), 18.4, -33.9});
        places.push_back({qztest_Date(2021, 12, 21, hour), 18.4, -33.9});
    }
    places.push_back({qztest_Date(2000, 1, 1, 12.0), 0.0, 0.0});
    return places;
}
} // namespace

TEST(qzscene_sky, SunDirectionFollowsTheSolarPositionAndNoaa)
{
    qzscene scene(nullptr);
    scene.InitSunAndMoon(nullptr);
    for (const Place& p : SunTable())
    {
        // Reads as date and hour in one number: 2011-09-07 at 6 h shows as 20110907.06.
        SCOPED_TRACE(p.date.time_year * 10000 + p.date.time_month * 100 + p.date.time_day + p.date.time_hours / 100);
        scene.UpdateSunAndMoon(p.date, p.longitude, p.latitude);
        qzastronomy::SunPlace sun;
        qzastronomy::SunPosition(sun, p.date, {p.longitude, p.latitude});
        // The astronomy routine gives the angle from the zenith; the vector below has x east, y
        // north and z up.
        const double el = (90.0 - sun.zenith) * kDeg;
        const qzvector3d expected{std::sin(sun.azimuth * kDeg) * std::cos(el),
                                  std::cos(sun.azimuth * kDeg) * std::cos(el), std::sin(el)};
        const qzvector3d& got = scene.sky->sun_direction;
        EXPECT_NEAR(got.x, expected.x, 1e-12);
        EXPECT_NEAR(got.y, expected.y, 1e-12);
        EXPECT_NEAR(got.z, expected.z, 1e-12);
        const Horizon noaa = NoaaSun(p.date, p.longitude, p.latitude);
        const qzvector3d reference{std::sin(noaa.azimuth * kDeg) * std::cos(noaa.elevation * kDeg),
                                   std::cos(noaa.azimuth * kDeg) * std::cos(noaa.elevation * kDeg),
                                   std::sin(noaa.elevation * kDeg)};
        // The reference uses other formulas, so it may differ by up to 0.05 degrees, while the
        // sky's own source had to match to 1e-12.
        EXPECT_LT(AngleBetween(got, reference), 0.05);
        EXPECT_EQ(scene.sky->sun_disc_direction.z, got.z);
        qzastronomy::MoonPlace moon;
        qzastronomy::MoonPosition(moon, p.date, {p.longitude, p.latitude});
        const qzvector3d moonExpected = qzscene_sky::DirectionFromAngles(moon.azimuth, moon.zenith);
        EXPECT_NEAR(scene.sky->moon_direction.x, moonExpected.x, 1e-12);
        EXPECT_NEAR(scene.sky->moon_direction.z, moonExpected.z, 1e-12);
        // Turning the vector back into an azimuth shows that DirectionFromAngles takes degrees and
        // uses the same axes as the sun.
        EXPECT_NEAR(Azimuth(moonExpected), moon.azimuth, 1e-9);
    }
}

// Longitude 8 puts noon 32 minutes before 12:00 UTC, and the equation of time takes off about 2
// more in early September, which leads to 11:26.
TEST(qzscene_sky, SunAtTheHomeFieldCulminatesAt1126AndStandsSouthEastAtNine)
{
    qzscene scene(nullptr);
    scene.InitSunAndMoon(nullptr);
    scene.UpdateSunAndMoon(qztest_Date(2011, 9, 7, 9.0), 8.0, 47.0);
    EXPECT_NEAR(Azimuth(scene.sky->sun_direction), 130.81, 0.05);
    EXPECT_NEAR(Elevation(scene.sky->sun_direction), 38.53, 0.05);
    double best = -90.0;
    double bestHour = 0.0;
    // Searches 10:00 to 13:00 UTC minute by minute. The strict comparison keeps the first of equal
    // heights, and the height changes so little near the top that the hour is allowed 1.5 minutes.
    for (double minute = 600; minute <= 780; minute += 1.0)
    {
        scene.UpdateSunAndMoon(qztest_Date(2011, 9, 7, minute / 60.0), 8.0, 47.0);
        if (Elevation(scene.sky->sun_direction) > best)
        {
            best = Elevation(scene.sky->sun_direction);
            bestHour = minute / 60.0;
        }
    }
    EXPECT_NEAR(bestHour, 11.0 + 26.0 / 60.0, 1.5 / 60.0);
    // Culmination height is 90 - latitude + declination (+6.10 degrees).
    EXPECT_NEAR(best, 90.0 - 47.0 + 6.10, 0.02);
}

// North of the sun the height is 90 - 47 + 23.44 = 66.44 in June. In the southern row latitude
// counts by its size and the June declination is taken off: 90 - 33.9 - 23.44 = 32.66.
TEST(qzscene_sky, NoonSunStandsAtNinetyMinusLatitudePlusDeclination)
{
    // Equinox: declination about 0; solstices: +-23.44 degrees. Noon height over a day's minutes at longitude 0.
    const struct
    {
        qz_time_utc date;
        double latitude;
        double height;
    } cases[] = {{qztest_Date(2021, 3, 20, 0), 47.0, 43.0},
                 {qztest_Date(2021, 6, 21, 0), 47.0, 66.44},
                 {qztest_Date(2021, 12, 21, 0), 47.0, 19.56},
                 {qztest_Date(2021, 6, 21, 0), -33.9, 32.66}};

    qzscene scene(nullptr);
    scene.InitSunAndMoon(nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        double best = -90.0;
        // 11:00 to 13:00 is wide enough at longitude 0, where true noon stays within about 17
        // minutes of 12:00.
        for (double minute = 660; minute <= 780; minute += 1.0)
        {
            qz_time_utc t = c.date;
            t.time_hours = minute / 60.0;
            scene.UpdateSunAndMoon(t, 0.0, c.latitude);
            best = std::max(best, Elevation(scene.sky->sun_direction));
        }
        EXPECT_NEAR(best, c.height, 0.3);
    }
}

// Metres from the earth's centre at height 0. The x axis points to longitude 0 and the z axis to
// the north pole, so y / x = 606472.91 / 4315278.99 is the tangent of 8 degrees.
TEST(qzscene_sky, EarthCentredPositionMatchesWgs84)
{
    const qzvector3d p = qzscene_sky::EarthCentredPosition(8.0, 47.0);
    EXPECT_NEAR(p.x, 4315278.99, 0.01);
    EXPECT_NEAR(p.y, 606472.91, 0.01);
    EXPECT_NEAR(p.z, 4641764.79, 0.01);
}

// With the same radiance l in all directions, the cosine-weighted integral over the upper half
// sphere is pi times l, which gives an exact answer to test the integration against.
TEST(qzscene_sky, UniformSkyIntegratesToPiTimesItsRadiance)
{
    qzscene_sky sky;
    sky.ComputeSkyColours({0.3, 0.4, 0.5}, 0.0);
    const qzvector3d l{1.0, 2.0, 3.0};
    // The computed colours are wiped, so that only the values set below reach GetRadiance.
    for (qzvector3d& c : sky.terms)
    {
        c = {};
    }
    for (qzvector3d& c : sky.dimmed)
    {
        c = {};
    }
    sky.dimmed[0] = l;
    for (int n = 5; n <= 8; ++n)
    {
        sky.terms[n] = l;
    }
    qzvector3d r;
    sky.GetRadiance(r, {0.6, 0.0, 0.8}, true);
    EXPECT_NEAR(r.y, 2.0, 1e-12);
    double weights = 0.0;
    for (double w : sky.ring_weights)
    {
        weights += w * qzscene_sky::kRingSamples;
    }
    // The rings leave out a share of 2e-4 of the half sphere. That lowers the full result by about
    // 6e-4 in x and 1.9e-3 in z, which the looser tolerances below allow for.
    EXPECT_NEAR(weights, kPi * (1.0 - 2.0e-4), 1e-5);
    qzvector3d full;
    sky.UpdateAmbient(full, false);
    EXPECT_NEAR(full.x, kPi, 1e-3);
    EXPECT_NEAR(full.z, 3.0 * kPi, 3e-3);
    sky.ambient_irradiance = {10.0, 20.0, 30.0};
    qzvector3d blended;
    // The refresh keeps 99 parts of the old ambient and adds 1 part new: x becomes 9.9 + 0.0314.
    // The new part must equal pi times l to 1e-12, without the gap of the ring sum.
    EXPECT_EQ(CountDraws([&] { sky.UpdateAmbient(blended, true); }), 20);
    EXPECT_NEAR(blended.x, 0.99 * 10.0 + 0.01 * kPi, 1e-12);
    EXPECT_NEAR(blended.z, 0.99 * 30.0 + 0.03 * kPi, 1e-12);
    EXPECT_EQ(sky.ambient_irradiance.z, blended.z);
}

TEST(qzscene_sky, SunJustBelowTheHorizonStillTakesTheDayTerms)
{
    qzscene_sky sky;
    sky.ComputeSkyColours({std::sqrt(1.0 - 0.05 * 0.05), 0.0, -0.05}, 0.0);
    // The test needs exactly 0 here, the edge of the day range; a height moved by rounding during
    // normalisation could land on the other side.
    ASSERT_EQ(sky.sun_normalised.z + 0.05, 0.0);
    // f = 1, r = 0, t = 0.025: every channel is b t.
    EXPECT_NEAR(sky.terms[0].x, 683.2 * 0.025, 1e-9);
    EXPECT_NEAR(sky.terms[3].z, 5000 * 0.025, 1e-9);
    EXPECT_NEAR(sky.terms[8].x, 27000 * 0.025, 1e-9);
    EXPECT_EQ(sky.terms[9].x, 0.0);
}

TEST(qzscene_sky, TwilightLightRisesLinearlyFromTheNightBoundary)
{
    qzscene_sky sky;
    // The disc directions are plain axes and differ from sun_direction and moon_direction, so a
    // light direction of exactly 1 in x or y shows which body lights and that its disc direction
    // was used.
    sky.moon_disc_direction = {0.0, 1.0, 0.0};
    sky.sun_disc_direction = {1.0, 0.0, 0.0};
    sky.moon_direction = {0.0, 0.6, 0.8};
    // No double height gives b = -0.025 exactly; walk up one unit in the last place at a time across it: the last
    // height at or below it is night, the first above it twilight with a light of almost 0.
    double z = -0.075 - 1e-15;
    // Starts above the boundary, so the ASSERT below fails if the walk never met a night height.
    double lastNight = 1.0;
    for (int i = 0; i < 1000; ++i)
    {
        sky.sun_direction = {std::sqrt(1.0 - z * z), 0.0, z};
        sky.UpdateLighting({});
        if (sky.sun_normalised.z + 0.05 > -0.025)
        {
            break;
        }
        lastNight = sky.sun_normalised.z + 0.05;
        EXPECT_EQ(sky.light_direction.y, 1.0); // night: the moon lights
        // Raises z by the smallest step a double allows, about 1.4e-17 here, so the 1e-15 head
        // start is used up after some 70 rounds.
        z = std::nextafter(z, 0.0);
    }
    ASSERT_LE(lastNight, -0.025);
    EXPECT_GT(lastNight, -0.025 - 1e-15);
    EXPECT_EQ(sky.light_direction.x, 1.0);
    EXPECT_NEAR(sky.light_colour.x, 0.0, 1e-14);
    EXPECT_GE(sky.light_colour.x, 0.0);
    // Takes b, the sun's height plus 0.05. From the boundary at -0.025, the value -0.01875 is
    // 0.00625 up and -0.0125 twice that, so the red light must double.
    const auto redAt = [&](double b)
    {
        const double h = b - 0.05;
        sky.sun_direction = {std::sqrt(1.0 - h * h), 0.0, h};
        sky.UpdateLighting({});
        EXPECT_EQ(sky.light_direction.x, 1.0);
        return sky.light_colour.x;
    };
    const double quarter = redAt(-0.01875);
    const double half = redAt(-0.0125);
    EXPECT_NEAR(half, 2.0 * quarter, 1e-9);
    EXPECT_EQ(sky.light_colour.w, 1.0);
}

TEST(qzscene_sky, ViewerOutsideTheAltitudeRangeCountsAsOneKilometre)
{
    qzscene_sky sky;
    sky.overcast = 0.5;
    sky.sun_direction = {0.6, 0.0, 0.8};
    sky.UpdateLighting({0.0, 0.0, 1000.0});
    const qzvector3d reference = sky.dimmed[0];
    const qzvector3d horizon = sky.horizon_toward;
    // Two heights below the range and two above it, all expected to give the very same numbers as
    // 1000 m.
    for (double z : {-1000.0, -5000.0, 1000000.0, 2e7})
    {
        SCOPED_TRACE(z);
        sky.UpdateLighting({0.0, 0.0, z});
        EXPECT_EQ(sky.dimmed[0].x, reference.x);
        EXPECT_EQ(sky.horizon_toward.z, horizon.z);
    }
    // A height inside the range must change the result; without this the equalities above would
    // also hold if altitude were ignored.
    sky.UpdateLighting({0.0, 0.0, 999.0});
    EXPECT_NE(sky.dimmed[0].x, reference.x);
}

TEST(qzscene_sky, OvercastReplacesTheTermsByItsOwnAtSeaLevel)
{
    const qzvector3d sun{0.6, 0.0, 0.8};
    const double e = 0.8 + 0.05;
    // For this sun e = 0.85, so k = 0.8875 * 3.5 = 3.10625 and the overcast green of terms[0] is
    // 5000 * k = 15531.25.
    const double k = (0.75 * e + 0.25) * (4.0 * e + 0.1);
    const double f = std::exp(-4.0 * e);
    const double t = e + 0.025;
    qzscene_sky sky;
    sky.ComputeSkyColours(sun, 0.0);
    // f blends two sets of constants: it is 1 when e is 0, leaving 683.2 as in the horizon test,
    // and about 0.033 here, so 408.4 dominates.
    EXPECT_NEAR(sky.terms[0].x, (408.4 * (1 - f) + 683.2 * f) * t, 1e-9);
    EXPECT_NEAR(sky.terms[6].z, (24793.9 * (1 - f) + 8763.8 * f) * t, 1e-9);
    sky.overcast = 1.0;
    sky.ComputeSkyColours(sun, 0.0);
    EXPECT_NEAR(sky.terms[0].y, 5000 * k, 1e-9);
    EXPECT_NEAR(sky.terms[1].z, -3000 * k, 1e-9);
    for (int n = 5; n <= 8; ++n)
    {
        EXPECT_NEAR(sky.terms[n].x, 2000 * k, 1e-9);
    }
    EXPECT_EQ(sky.terms[2].x, 0.0);
    EXPECT_EQ(sky.terms[4].z, 0.0);
}

TEST(qzscene_sky, StarBrightnessIsCappedAtOneAndAHalf)
{
    const struct
    {
        double z;
        // The values follow -6 z, held between 0 and 1.5: -0.1 gives 0.6, -0.25 just reaches the
        // cap, -0.6 would give 3.6, and a sun above the horizon gives none.
        double stars;
    } cases[] = {{-0.1, 0.6}, {-0.25, 1.5}, {-0.6, 1.5}, {0.3, 0.0}};

    qzscene_sky sky;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        sky.sun_direction = {std::sqrt(1.0 - c.z * c.z), 0.0, c.z};
        sky.UpdateLighting({});
        EXPECT_NEAR(sky.star_brightness, c.stars, 1e-12);
    }
}

TEST(qzscene_sky, SunAtTheZenithGivesFiniteLight)
{
    qzscene_sky sky;
    // This sun has no horizontal part, so a division by its horizontal length would produce NaN or
    // infinity.
    sky.ComputeSkyColours({0.0, 0.0, 1.0}, 0.0);
    qzvector3d ambient;
    // The full update comes first, as the blended one builds on the stored ambient.
    sky.UpdateAmbient(ambient, false);
    sky.UpdateAmbient(ambient, true);
    sky.UpdateLighting({});
    const double values[] = {
        ambient.x,           sky.light_colour.x,   sky.ambient_colour.y,          sky.exposure,
        sky.horizon_away.x,  sky.horizon_toward.z, sky.horizon_away_tonemapped.y, sky.light_direction.z,
        sky.light_specular.x};
    for (double v : values)
    {
        EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(qzscene_sky, AmbientRefreshBlendsOnlySmallStepsAtOnePlace)
{
    qzscene scene(nullptr);
    scene.InitSunAndMoon(nullptr);
    const qz_time_utc start = qztest_Date(2011, 9, 7, 10.0);
    // No draws means the first update integrates fully; the comparison with a fresh sky below
    // confirms that it did run.
    EXPECT_EQ(CountDraws([&] { scene.UpdateSunAndMoon(start, 8.0, 47.0); }), 0);
    qzscene_sky reference;
    reference.ComputeSkyColours(scene.sky->sun_direction, 0.0);
    qzvector3d full;
    reference.UpdateAmbient(full, false);
    EXPECT_EQ(scene.sky->ambient_irradiance.x, full.x);

    const qzvector3d home = qzscene_sky::EarthCentredPosition(8.0, 47.0);
    // Length of a degree of longitude on this parallel, about 76 km, so 999 m is some 0.013
    // degrees.
    const double metresPerDegree = std::sqrt(home.x * home.x + home.y * home.y) * kDeg;

    const struct
    {
        qz_time_utc date;
        double longitude;
        // The second step comes 31 seconds after the first but 61 after the start, and must be a
        // full one. The third changes only the day. The last two lie 999 m and 2000 m from the
        // third.
        int draws;
    } steps[] = {{qztest_Date(2011, 9, 7, 10.0 + 30.0 / 3600.0), 8.0, 20},
                 {qztest_Date(2011, 9, 7, 10.0 + 61.0 / 3600.0), 8.0, 0},
                 {qztest_Date(2011, 9, 8, 10.0 + 61.0 / 3600.0), 8.0, 0},
                 {qztest_Date(2011, 9, 8, 10.0 + 61.0 / 3600.0), 8.0 + 999.0 / metresPerDegree, 20},
                 {qztest_Date(2011, 9, 8, 10.0 + 61.0 / 3600.0), 8.0 + 2000.0 / metresPerDegree, 0}};

    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.draws);
        EXPECT_EQ(CountDraws([&] { scene.UpdateSunAndMoon(s.date, s.longitude, 47.0); }), s.draws);
    }
    // Returns to the start, so that the next call differs in place alone: 1001 m is enough for a
    // full integration.
    scene.UpdateSunAndMoon(start, 8.0, 47.0);
    EXPECT_EQ(CountDraws([&] { scene.UpdateSunAndMoon(start, 8.0 + 1001.0 / metresPerDegree, 47.0); }), 0);
}

TEST(qzscene_sky, ClearingTheSceneryDeletesTheSky)
{
    qzscene scene(nullptr);
    // An odd value set beforehand shows that InitSunAndMoon puts the visibility back to 1.
    scene.last_visibility = 0.3;
    scene.UpdateSunAndMoon(qztest_Date(2011, 9, 7, 10.0), 8.0, 47.0); // no sky: nothing
    scene.InitSunAndMoon(nullptr);
    ASSERT_NE(scene.sky, nullptr);
    EXPECT_EQ(scene.last_visibility, 1.0);
    qzlist<int32_t> none;
    scene.ClearScenery(none);
    EXPECT_EQ(scene.sky, nullptr);
}

TEST(qzscene_sky, HomeFieldTimeClampsTheHour)
{
    // The first two rows suggest a scale of 23.999 hours per unit. Larger inputs stop just below
    // 24, so the date never rolls over, and NaN must become 0, which a plain std::clamp would let
    // through.
    const double cases[][2] = {{0.0, 0.0}, {1.0, 23.999}, {2.0, 23.999999999}, {-0.5, 0.0}, {NAN, 0.0}};
    for (const auto& c : cases)
    {
        const qz_time_utc t = qzscene_sky::HomeFieldTime(c[0]);
        EXPECT_EQ(t.time_year * 10000 + t.time_month * 100 + t.time_day, 20110907);
        EXPECT_DOUBLE_EQ(t.time_hours, c[1]);
    }
}
