#pragma once

struct qz_time_utc;

// Apparent positions of the sun and the moon seen from a place on the Earth, for lighting the scene and
// placing both bodies in the sky. The sun follows the PSA algorithm (Blanco-Muriel et al., 2001); the moon
// a truncated lunar series (Montenbruck and Pfleger's MiniMoon terms, time in days, plus a short distance
// series) through the same conversion to the observer's horizon. Pure functions; any thread.
namespace qzastronomy
{
struct Location
{
    double longitude = 0.0; // degrees, east positive
    double latitude = 0.0;  // degrees, north positive
};

struct SunPlace
{
    double azimuth = 0.0; // degrees in [0, 360), 0 = north, 90 = east
    double zenith = 0.0;  // degrees, with the parallax of the Earth's mean radius
};

struct MoonPlace
{
    double azimuth = 0.0;  // degrees in [0, 360), 0 = north, 90 = east
    double zenith = 0.0;   // degrees, with the sun's parallax term
    double distance = 0.0; // m, from the Earth's centre
};

// Days since 1 January 2000, 12:00 UTC, from the Gregorian calendar date by the integer day-number formula.
double DayCount(const qz_time_utc& time);

void SunPosition(SunPlace& out, const qz_time_utc& time, const Location& location);
void MoonPosition(MoonPlace& out, const qz_time_utc& time, const Location& location);
} // namespace qzastronomy
