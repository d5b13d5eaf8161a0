/*
 * Computes where the sun and the moon stand in the sky for a given moment and place. Both paths
 * turn the date into a day count, sum periodic terms into ecliptic coordinates, rotate those by
 * the tilt of the Earth's axis into right ascension and declination, and share one last step that
 * turns them to the local horizon. Angles are radians inside, while the location and the results
 * are in degrees. No state is kept between calls.
 */
#include "core/numerics/qzastronomy.h"

#include "core/numerics/qz_time_utc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180.0;

// The Earth's mean radius over the astronomical unit, in degrees.
constexpr double kParallax = 0.0024400877862357727;

struct Equatorial
{
    double rightAscension = 0.0; // rad in [0, 2π)
    double declination = 0.0;    // rad
};

struct Horizontal
{
    double azimuth = 0.0; // degrees in [0, 360)
    double zenith = 0.0;  // degrees, parallax included
};

// The axial tilt in radians, about 23.44 degrees at n = 0, with a slow linear decrease and a small
// periodic wobble.
double Obliquity(double n)
{
    const double omega = 2.1429 - 0.0010394594 * n;
    return 0.4090928 - 6.214e-9 * n + 0.0000396 * std::cos(omega);
}

double WrapPositive(double angle)
{
    // Enough for atan2, whose result is never below -π, so a single turn suffices; angles further
    // out would need more.
    return angle < 0.0 ? angle + kTwoPi : angle;
}

// Greenwich mean sidereal time, hour angle and the spherical triangle to the local horizon.
Horizontal ToHorizon(const Equatorial& body, double n, double hours, const qzastronomy::Location& location)
{
    // The n term is the slow daily gain of the stars over the clock; the Earth's daily turn comes
    // from hours. At n = 0 and 12 hours the sum is 18.697, or 280.46 degrees at longitude 0. It is
    // left unwrapped because only its sine and cosine are used later.
    const double sidereal = 6.6974243242 + 0.0657098283 * n + hours; // hours
    const double localSidereal = (15.0 * sidereal + location.longitude) * kDegToRad;
    // Zero when the body crosses the meridian, growing as it moves west.
    const double hourAngle = localSidereal - body.rightAscension;
    const double latitude = location.latitude * kDegToRad;
    const double cosLatitude = std::cos(latitude);
    const double sinLatitude = std::sin(latitude);
    const double cosHourAngle = std::cos(hourAngle);

    // Rounding can carry the cosine a hair past 1 overhead, where acos would answer NaN.
    const double cosZenith = std::clamp(
        cosLatitude * cosHourAngle * std::cos(body.declination) + std::sin(body.declination) * sinLatitude, -1.0, 1.0);
    const double zenith = std::acos(cosZenith);
    // Measured from north through east. On the equator, a body with declination 0 and an hour
    // angle of 90 degrees gives atan2(-1, 0), or -90, which wraps to 270: due west.
    const double azimuth = WrapPositive(
        std::atan2(-std::sin(hourAngle), std::tan(body.declination) * cosLatitude - sinLatitude * cosHourAngle));

    Horizontal place;
    place.azimuth = azimuth * kRadToDeg;
    // A tiny negative angle moved up by 2π can round to exactly 360.
    if (place.azimuth >= 360.0)
    {
        place.azimuth = 0.0;
    }
    // Seen from the surface rather than the Earth's centre, a body appears slightly lower. The
    // shift is zero overhead and largest at the horizon; zenith goes past 90 for a body below it.
    place.zenith = zenith * kRadToDeg + kParallax * std::sin(zenith);
    return place;
}
} // namespace

double qzastronomy::DayCount(const qz_time_utc& time)
{
    // 64-bit so that a wild year or month from a file cannot overflow; dates of interest give the same days.
    const int64_t y = time.time_year;
    const int64_t m = time.time_month;
    const int64_t a = (m - 14) / 12; // -1 for January and February, which count as months 13 and 14
    // Gregorian date to Julian day number. Each division must truncate as an integer, so the terms
    // cannot be merged or moved to floating point. For 1 January 2000, a is -1 and the sum is
    // 2483334 + 336 - 51 + 1 - 32075 = 2451545.
    const int64_t j = (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 - (3 * ((y + 4900 + a) / 100)) / 4 +
                      time.time_day - 32075;
    // Days since noon of 1 January 2000. Julian days begin at noon but time_hours counts from
    // midnight, hence the extra half day: 12 hours on that date give exactly 0.
    return static_cast<double>(j) + time.time_hours / 24.0 - 2451545.5;
}

void qzastronomy::SunPosition(SunPlace& out, const qz_time_utc& time, const Location& location)
{
    const double n = DayCount(time);
    const double omega = 2.1429 - 0.0010394594 * n;
    const double meanLongitude = 4.8949496 + 0.017202791698 * n;
    const double meanAnomaly = 6.24006 + 0.0172019699 * n;
    // The sine terms correct uniform motion for the elliptical orbit; the first reaches about 1.9
    // degrees.
    const double longitude = meanLongitude + 0.03341607 * std::sin(meanAnomaly) +
                             0.00034894 * std::sin(2.0 * meanAnomaly) - 0.0000203 * std::sin(omega);
    const double obliquity = Obliquity(n);

    Equatorial sun;
    // atan2 keeps the quadrant, which an arctangent of the quotient would lose.
    sun.rightAscension = WrapPositive(std::atan2(std::cos(obliquity) * std::sin(longitude), std::cos(longitude)));
    sun.declination = std::asin(std::sin(obliquity) * std::sin(longitude));

    const Horizontal place = ToHorizon(sun, n, time.time_hours, location);
    out.azimuth = place.azimuth;
    out.zenith = place.zenith;
}

void qzastronomy::MoonPosition(MoonPlace& out, const qz_time_utc& time, const Location& location)
{
    const double n = DayCount(time);
    const double l = 2.3555473221057053 + 0.22802714374227953 * n;                            // the moon's mean anomaly
    const double d = 5.198467889454092 + 0.21276871030531727 * n;                             // mean elongation
    const double f = 1.6279179861529427 + 0.23089572016760598 * n;                            // argument of latitude
    const double s = 6.23999591310851 + 0.01720196961851392 * n;                              // the sun's mean anomaly
    const double l0 = 3.810335976843669 + 0.22997150186042065 * n - 6.676451829942443e-7 * n; // mean longitude

    // clang-format off
    const double longitude = l0
        + 0.10976181740319894 * std::sin(l)
        + 0.0037282172077323316 * std::sin(2.0 * l)
        - 0.02223355541568332 * std::sin(l - 2.0 * d)
        + 0.011490084242296002 * std::sin(2.0 * d)
        - 0.0032385553898117004 * std::sin(s)
        - 0.0019974323661712881 * std::sin(2.0 * f)
        - 0.0010278050039522163 * std::sin(2.0 * l - 2.0 * d)
        - 0.000998716183085644 * std::sin(l + s - 2.0 * d)
        + 0.0009308422677303091 * std::sin(l + 2.0 * d)
        - 0.0007999425738307343 * std::sin(s - 2.0 * d)
        + 0.0007175242480421133 * std::sin(l - s)
        - 0.0006060171013869199 * std::sin(d)
        - 0.0005332950492204896 * std::sin(l + s)
        - 0.0002666475246102448 * std::sin(2.0 * f - 2.0 * d);

    // The argument of latitude f, shifted by the same periodic terms that moved the longitude away
    // from l0, plus two of its own.
    const double argS = longitude + f - l0 + 0.0019974323661712881 * std::sin(2.0 * f)
        + 0.0026228420148025895 * std::sin(s);

    // The first term carries the tilt of the moon's orbit, about 5.1 degrees; the rest are small
    // corrections.
    const double latitude = 0.08978749374148606 * std::sin(argS)
        - 0.002550119962636159 * std::sin(f - 2.0 * d)
        + 0.00021331801968819584 * std::sin(f + l - 2.0 * d)
        - 0.00015029224114395615 * std::sin(f - l - 2.0 * d)
        - 0.00012120342027738399 * std::sin(f - 2.0 * l)
        - 0.00011150714665519328 * std::sin(f + s - 2.0 * d)
        + 0.00010181087303300256 * std::sin(f - l)
        + 0.00005332950492204896 * std::sin(f - s - 2.0 * d);

    // Measured from the Earth's centre, as the observer's location does not enter. The first
    // cosine alone moves it between 364095 and 405905 km, nearest at l = 0.
    const double distanceKm = 385000.0
        - 20905.0 * std::cos(l)
        - 3699.0 * std::cos(2.0 * d - l)
        - 2956.0 * std::cos(2.0 * d)
        - 570.0 * std::cos(2.0 * l)
        + 246.0 * std::cos(2.0 * l - 2.0 * d)
        - 205.0 * std::cos(s - 2.0 * d)
        - 171.0 * std::cos(l + 2.0 * d)
        - 152.0 * std::cos(l + s - 2.0 * d);
    // clang-format on

    const double obliquity = Obliquity(n);
    const double cosObliquity = std::cos(obliquity);
    const double sinObliquity = std::sin(obliquity);
    const double cosLatitude = std::cos(latitude);
    const double sinLatitude = std::sin(latitude);

    Equatorial moon;
    // The moon leaves the ecliptic, so its latitude enters here; at latitude 0 both formulas
    // reduce to those used for the sun.
    moon.rightAscension =
        WrapPositive(std::atan2(cosObliquity * std::sin(longitude) * cosLatitude - sinObliquity * sinLatitude,
                                std::cos(longitude) * cosLatitude));
    moon.declination = std::asin(cosObliquity * sinLatitude + sinObliquity * std::sin(longitude) * cosLatitude);

    const Horizontal place = ToHorizon(moon, n, time.time_hours, location);
    out.azimuth = place.azimuth;
    out.zenith = place.zenith;
    // Kilometres to metres.
    out.distance = 1000.0 * distanceKm;
}
