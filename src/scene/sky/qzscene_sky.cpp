/*
 * Models the sky's radiance from the sun's direction, the overcast and the viewer's height, and
 * derives the scene's light, ambient, exposure, star, fog and horizon values from it.
 * ComputeSkyColours fills the shared colour terms, which GetRadiance and GetSampleRadiance combine
 * for one direction. UpdateAmbient sums such radiances over the upper hemisphere into the stored
 * irradiance. UpdateLighting recomputes the terms and turns that stored irradiance into the
 * ambient colour, so its ambient is only as recent as the last UpdateAmbient. The constructor
 * prepares the table of directions that the full integration walks.
 */
#include "scene/sky/qzscene_sky.h"

#include "core/numerics/qzrandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kPi = std::numbers::pi;

// Day terms: each channel is (a r + b f) t; pairs (a, b) per channel, C0 to C8.
// clang-format off
constexpr double kDayTerms[9][3][2] = {
    {{408.4, 683.2}, {916.8, 1554.6}, {2416, 2686.2}},
    {{1342, 1453.2}, {2657.7, 2821.8}, {6391.7, 5450.4}},
    {{329.6, 2976.2}, {1103.8, 3236.1}, {3229.4, 3940.1}},
    {{12232.3, 20000}, {12232.2, 15000}, {12478.4, 5000}},
    {{14926.2, 0}, {16487.6, 0}, {19333, 0}},
    {{7726.2, 5508.7}, {12122.2, 6063.1}, {18032.6, 5574.8}},
    {{11054.3, 23107.3}, {16339, 17158.9}, {24793.9, 8763.8}},
    {{6000, 4000}, {9000, 3300}, {12000, 2660}},
    {{7500, 27000}, {11250, 7000}, {15000, 2000}},
};

// clang-format on

qzvector3d Scale(const qzvector3d& v, double k)
{
    return {v.x * k, v.y * k, v.z * k};
}

qzvector3d Add(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// a k + b m per channel.
qzvector3d Mix(const qzvector3d& a, double k, const qzvector3d& b, double m)
{
    return {a.x * k + b.x * m, a.y * k + b.y * m, a.z * k + b.z * m};
}

// Scales w as well, so callers that need w at 1 set it again afterwards.
qzvector4d Scale4(const qzvector4d& v, double k)
{
    return {v.x * k, v.y * k, v.z * k, v.w * k};
}

// The horizon and haze bands, shared by the sampled and the direct radiance: steps from the horizontal
// alignment with the sun on.
void AddBands(qzvector3d& radiance, const qzvector3d* c, const qzvector3d& s, double wx, double wy, double h3,
              double h6, double haze)
{
    const double horizontal = std::sqrt(s.x * s.x + s.y * s.y);
    // A sun at the zenith has no horizontal direction: every azimuth is then equally far from it.
    const double along = horizontal > 0.0 ? (wx * s.x + wy * s.y) / horizontal : 0.0;
    // Squared cosine towards the sun's azimuth, and 0 on the far side. At the horizon, 60 degrees
    // from the sun gives 0.5 squared, 0.25.
    const double a = std::max(0.0, along) * std::max(0.0, along);
    const double aa = 1.0 - a;
    // The cube falls off more slowly than the sixth power, so the band reaches higher on the sun's
    // side: at h = 0.5 the weight is 0.125 towards the sun and about 0.016 away from it.
    const double d = h6 * aa + h3 * a;
    radiance = Mix(Mix(c[5], aa, c[6], a), d, radiance, 1.0 - d);
    // Applied last so that it covers the horizon band. The weight is 1 at z = 0, where nothing of
    // the earlier radiance remains, and about 0.2 at z = 0.1. Both band weights stay within 0 to 1
    // only for z from 0 to 1.
    radiance = Mix(Mix(c[7], aa, c[8], a), haze, radiance, 1.0 - haze);
}

// Weights the channels by b, pushes them away from their mean by b.w (0 changes nothing), then
// compresses them. With the a set in UpdateLighting, 0 stays 0, a weighted value of 1 stays 1, and
// very bright values level off near 1 / 0.85, about 1.18.
void ToneMap(qzvector3d& out, const qzvector3d& x, const qzvector4d& a, const qzvector4d& b)
{
    qzvector3d y{b.x * x.x, b.y * x.y, b.z * x.z};
    const double mean = 0.3333 * (y.x + y.y + y.z);
    y = {y.x + (y.x - mean) * b.w, y.y + (y.y - mean) * b.w, y.z + (y.z - mean) * b.w};
    out = {y.x / (a.y * y.x + a.x), y.y / (a.y * y.y + a.x), y.z / (a.y * y.z + a.x)};
}
} // namespace

qzscene_sky::qzscene_sky()
{
    current_date.time_year = 2001;
    current_date.time_month = 1;
    current_date.time_day = 1;
    current_date.time_hours = 12.020277777777778;
    previous_date = current_date;
    previous_date.time_year = 2000;
    // Terms 0 to 6 start at the first coefficients of kDayTerms; ComputeSkyColours overwrites all
    // of them.
    terms[0] = {408.4, 916.8, 2416};
    terms[1] = {1342, 2657.7, 6391.7};
    terms[2] = {329.6, 1103.8, 3229.4};
    terms[3] = {12232.3, 12232.2, 12478.4};
    terms[4] = {14926.2, 16487.6, 19333};
    terms[5] = {7726.2, 12122.2, 18032.6};
    terms[6] = {11054.3, 16339, 24793.9};
    terms[7] = {6000, 8000, 10000};
    terms[8] = {6000, 8000, 10000};
    shader_sky.Load();
    shader_stars.Load();
    const double step = kPi / 128.0;
    for (int32_t i = 0; i < kRings; ++i)
    {
        const double zeta = i * step;
        // This is sin(zeta) cos(zeta) times step squared, since 128 x 128 = 16384: the solid angle
        // of a sample times its cosine to the vertical. If the table covers the whole upper
        // hemisphere, a uniform radiance of 1 sums to about pi.
        ring_weights[i] = std::sin(zeta) * std::cos(zeta) * kPi * kPi / 16384.0;
        for (int32_t j = 0; j < kRingSamples; ++j)
        {
            const double phi = j * step;
            qzscene_sky_sample& s = samples[i][j];
            s.x = std::cos(phi) * std::sin(zeta);
            s.y = std::sin(phi) * std::sin(zeta);
            s.z = std::cos(zeta);
            // These powers depend only on the direction, so they are stored once. They have to
            // match the ones GetRadiance computes, or the two ambient paths would drift apart.
            const double h = 1.0 - s.z;
            s.h3 = h * h * h;
            s.h6 = s.h3 * s.h3;
            s.haze = std::exp(-16.0 * s.z);
        }
    }
}

// Takes degrees, with the azimuth running from +y towards +x and the zenith angle from +z. Azimuth
// 90 and zenith 60 give about (0.866, 0, 0.5).
qzvector3d qzscene_sky::DirectionFromAngles(double azimuth, double zenith)
{
    const double el = (90.0 - zenith) * kPi / 180.0;
    const double az = azimuth * kPi / 180.0;
    return {std::sin(az) * std::cos(el), std::cos(az) * std::cos(el), std::sin(el)};
}

// Maps a fraction of the day to hours on a fixed date: 0.5 becomes 11.9995. The upper limit stays
// below 24, so the hour never spills into the next day.
qz_time_utc qzscene_sky::HomeFieldTime(double timeOfDay)
{
    qz_time_utc t;
    t.time_year = 2011;
    t.time_month = 9;
    t.time_day = 7;
    // A NaN time of day would pass the clamp; it is taken as midnight.
    t.time_hours = std::isnan(timeOfDay) ? 0.0 : std::clamp(timeOfDay * 23.999, 0.0, 23.999999999);
    return t;
}

// Takes degrees and returns metres for a point on the ellipsoid itself, at height zero. The factor
// on z is 1 - kE2, which brings the pole to about 6356752 m against 6378137 m at the equator.
qzvector3d qzscene_sky::EarthCentredPosition(double longitude, double latitude)
{
    constexpr double kA = 6378137.0;              // m
    constexpr double kE2 = 0.0066943799901413165; // first eccentricity squared
    const double lat = latitude * kPi / 180.0;
    const double lon = longitude * kPi / 180.0;
    const double n = kA / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
    return {n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon),
            n * 0.9933056200098587 * std::sin(lat)};
}

// Uses one set of formulas down to a sun z of -0.05, about 2.9 degrees below the horizon, and
// another beneath it. The two meet at e = 0: the red of term 0 is 683.2 x 0.025 = 17.08 by day,
// and exactly the night formula's 17.08 there. A coefficient changed in one branch needs its
// partner changed too, or the sky jumps at dusk.
void qzscene_sky::ComputeSkyColours(const qzvector3d& sunDirection, double altitude)
{
    sun_direction = sunDirection;
    const double length =
        std::sqrt(sunDirection.x * sunDirection.x + sunDirection.y * sunDirection.y + sunDirection.z * sunDirection.z);
    sun_normalised = length > 0.0 ? Scale(sunDirection, 1.0 / length) : qzvector3d{0.0, 0.0, 1.0};
    const double e = sun_normalised.z + 0.05;
    qzvector3d* c = terms;
    double k = 0.0;
    if (e >= 0.0)
    {
        // With the sun at the threshold f is 1 and the second coefficients count alone; as it
        // climbs the first ones take over.
        const double f = std::exp(-4.0 * e);
        const double r = 1.0 - f;
        const double t = e + 0.025;
        for (int32_t n = 0; n < 9; ++n)
        {
            const auto& p = kDayTerms[n];
            c[n] = {(p[0][0] * r + p[0][1] * f) * t, (p[1][0] * r + p[1][1] * f) * t, (p[2][0] * r + p[2][1] * f) * t};
        }
        c[9] = {};
        k = (0.75 * e + 0.25) * (4.0 * e + 0.1);
    }
    else
    {
        // Runs from 0 at e = -0.025 to 1 at e = -0.275. UpdateLighting uses the same ramp for the
        // moonlight.
        const double d = std::clamp(-0.1 - 4.0 * e, 0.0, 1.0);
        const double v = 1.0 - d;
        const double cc = std::exp(40.0 * e);
        const double h = 1.0 - cc;
        // Overall brightness, falling from 1 at e = 0 towards a floor of 0.025, so deep night
        // isn't black.
        const double s = 0.975 * std::exp(16.0 * e) + 0.025;
        const double bigF = std::exp(4.0 * e);
        const double bigG = 1.0 - bigF;
        const qzvector3d w{60.5 * d + 73.15 * v, 71.5 * d + 65.45 * v, 82.5 * d + 61.6 * v};
        c[0] = {(17.08 * cc + 27.5 * h) * s, (38.865 * cc + 41.8 * h) * s, (67.155 * cc + 60.5 * h) * s};
        c[1] = {(36.33 * cc + 67.1 * h) * s, (70.545 * cc + 85.25 * h) * s, (136.26 * cc + 107.8 * h) * s};
        c[2] = {(74.405 * cc + 34.1 * h) * s, (80.9025 * cc + 40.15 * h) * s, (98.5025 * cc + 50.6 * h) * s};
        c[3] = {500.0 * cc * s, 375.0 * cc * s, 125.0 * cc * s};
        c[4] = {};
        c[5] = {(137.7175 * cc + 181.5 * h) * s, (151.5775 * cc + 148.5 * h) * s, (139.37 * cc + 121.0 * h) * s};
        c[6] = {(h * (242.0 * bigF + 181.5 * bigG) + 577.6825 * cc) * s,
                (h * (181.5 * bigF + 148.5 * bigG) + 428.9725 * cc) * s,
                (h * (30.25 * bigF + 121.0 * bigG) + 219.095 * cc) * s};
        c[7] = {(h * w.x + 100.0 * cc) * s, (h * w.y + 82.5 * cc) * s, (h * w.z + 66.5 * cc) * s};
        c[8] = {(h * ((110.0 * d + 137.5 * v) * bigF + bigG * w.x) + 675.0 * cc) * s,
                (h * ((137.5 * d + 44.0 * v) * bigF + bigG * w.y) + 175.0 * cc) * s,
                (h * ((165.0 * d + 11.0 * v) * bigF + bigG * w.z) + 50.0 * cc) * s};
        c[9] = {24.75 * h, 27.5 * h, 30.25 * h};
        k = 0.024375 * std::exp(16.0 * e) + 0.000625;
    }
    // The cloud share shrinks with height: at 1250 m the divisor is 2, so a full overcast counts
    // as half.
    const double t = overcast / (1.0 + 6.4e-7 * altitude * altitude);
    const double u = 1.0 - t;
    // Under full cloud the base becomes k (5000 - 3000 h), which is 5000 k overhead and 2000 k at
    // the horizon. Terms 5 to 8 tend to the same 2000 k below, so the bands join the grey dome
    // without an edge.
    c[0] = {u * c[0].x + 5000.0 * k * t, u * c[0].y + 5000.0 * k * t, u * c[0].z + 5000.0 * k * t};
    c[1] = {u * c[1].x - 3000.0 * k * t, u * c[1].y - 3000.0 * k * t, u * c[1].z - 3000.0 * k * t};
    for (int32_t n : {2, 3, 4, 9})
    {
        c[n] = Scale(c[n], u);
    }
    for (int32_t n = 5; n <= 8; ++n)
    {
        c[n] = {u * c[n].x + 2000.0 * k * t, u * c[n].y + 2000.0 * k * t, u * c[n].z + 2000.0 * k * t};
    }
    // Fresh, undimmed copies; UpdateLighting replaces them with values dimmed by height, always
    // taken from terms, so the dimming doesn't build up from frame to frame.
    for (int32_t n = 0; n < 4; ++n)
    {
        dimmed[n] = c[n];
    }
}

// Expects a unit direction. The sun terms are optional because the ambient integration leaves them
// out.
void qzscene_sky::GetRadiance(qzvector3d& result, const qzvector3d& direction, bool withSun) const
{
    const qzvector3d& s = sun_normalised;
    const qzvector3d& w = direction;
    const double c = std::max(0.0, w.x * s.x + w.y * s.y + w.z * s.z);
    const double h = 1.0 - w.z;
    qzvector3d radiance = Add(Add(dimmed[0], Scale(dimmed[1], h)), Scale(terms[2], c * c));
    if (withSun)
    {
        const double dx = w.x - s.x;
        const double dy = w.y - s.y;
        const double dz = w.z - s.z;
        const double c2 = c * c;
        const double c6 = c2 * c2 * c2;
        // Nine factors of c6 make the 54th power, a narrow glow that drops to about 0.44 at 10
        // degrees from the sun.
        const double c54 = c6 * c6 * c6 * c6 * c6 * c6 * c6 * c6 * c6;
        radiance = Add(radiance, Add(Scale(terms[3], c54),
                                     Scale(terms[4], std::exp(-4.0 * std::sqrt(dx * dx + dy * dy + dz * dz)))));
    }
    const double h3 = h * h * h;
    AddBands(radiance, terms, s, w.x, w.y, h3, h3 * h3, std::exp(-16.0 * w.z));
    result = radiance;
}

// Equals GetRadiance without the sun terms, using the sample's stored powers; a change to the
// formula belongs in both.
void qzscene_sky::GetSampleRadiance(qzvector3d& result, const qzscene_sky_sample& sample) const
{
    const qzvector3d& s = sun_normalised;
    const double c = std::max(0.0, sample.x * s.x + sample.y * s.y + sample.z * s.z);
    const double h = 1.0 - sample.z;
    qzvector3d radiance = Add(Add(dimmed[0], Scale(dimmed[1], h)), Scale(terms[2], c * c));
    AddBands(radiance, terms, s, sample.x, sample.y, sample.h3, sample.h6, sample.haze);
    result = radiance;
}

// The full path replaces the stored irradiance with an integral over the whole table. The
// incremental path only nudges it, so it needs a sensible starting value, such as one full run
// gives.
void qzscene_sky::UpdateAmbient(qzvector3d& result, bool incremental)
{
    if (incremental)
    {
        qzvector3d sum;
        double weights = 0.0;
        for (int32_t i = 0; i < 10; ++i)
        {
            // Here theta is measured up from the horizon, unlike the table's zeta, so z is its
            // sine. The angles are drawn evenly, and the weight g below supplies both the solid
            // angle and the cosine.
            const double theta = qzrandom_generator.Next() * qzrandomgenerator::kToUnit * kPi / 2.0;
            const double phi = qzrandom_generator.Next() * qzrandomgenerator::kToUnit * 2.0 * kPi;
            const qzvector3d w{std::cos(phi) * std::cos(theta), std::sin(phi) * std::cos(theta), std::sin(theta)};
            const double g = std::sin(theta) * std::cos(theta);
            qzvector3d radiance;
            GetRadiance(radiance, w, false);
            sum = Add(sum, Scale(radiance, kPi * g));
            weights += g;
        }
        // Ten draws of theta = 0 (weight 0 each) add nothing rather than dividing by zero.
        ambient_irradiance = weights > 0.0 ? Mix(ambient_irradiance, 0.99, sum, 0.01 / weights) : ambient_irradiance;
    }
    else
    {
        qzvector3d total;
        for (int32_t i = 0; i < kRings; ++i)
        {
            qzvector3d ring;
            for (const qzscene_sky_sample& sample : samples[i])
            {
                qzvector3d radiance;
                GetSampleRadiance(radiance, sample);
                ring = Add(ring, radiance);
            }
            total = Add(total, Scale(ring, ring_weights[i]));
        }
        ambient_irradiance = total;
    }
    result = ambient_irradiance;
}

void qzscene_sky::UpdateLighting(const qzvector3d& viewer)
{
    // Heights out of range, and NaN, count as 1000 m. The lower limit also keeps the divisor 1 +
    // 0.0008 alt further down positive; it would reach zero at -1250 m.
    const double alt = viewer.z > -1000.0 && viewer.z < 1000000.0 ? viewer.z : 1000.0;
    ComputeSkyColours(sun_direction, alt);
    const double b = sun_normalised.z + 0.05;
    const double ov = overcast;
    const double clear3 = (1.0 - ov) * (1.0 - ov) * (1.0 - ov);
    const qzvector3d& a = ambient_irradiance;
    if (b >= 0.0)
    {
        const double m = 1.0 / (b + 0.025);
        // Equals 40000 (b + 0.025), which comes down to 1000 at b = 0 and so meets the fixed night
        // exposure.
        exposure = 40000.0 / m;
        const double q = 1.0 / exposure;
        const double sunScale = 42589.86277139119 * q;
        // Blue is dimmed most as m grows, which reddens a low sun: m is under 1 with the sun
        // overhead and 40 at b = 0.
        light_colour = {sunScale * std::exp(-0.15 * m), sunScale * std::exp(-0.2 * m), sunScale * std::exp(-0.3 * m),
                        q / kPi};
        // Pulls each channel halfway to the mean: irradiance (1, 2, 3) is taken as (1.5, 2, 2.5).
        const double g = (a.x + a.y + a.z) / 6.0;
        ambient_colour = {(a.x / 2.0 + g) * q / kPi, (a.y / 2.0 + g) * q / kPi, (a.z / 2.0 + g) * q / kPi, q / kPi};
        // Taken before the overcast cuts the direct light, so up to a tenth of the unclouded sun
        // goes into the ambient.
        const qzvector4d scatter = Scale4(light_colour, 0.1 * ov);
        ambient_colour = {ambient_colour.x + scatter.x, ambient_colour.y + scatter.y, ambient_colour.z + scatter.z,
                          ambient_colour.w + scatter.w};
        light_colour = Scale4(light_colour, clear3);
        light_colour.w = 1.0;
        ambient_colour.w = 1.0;
        star_brightness = 0.0;
        sun_glare = (1.0 - ov) * (1.0 - ov);
        light_specular = {4.0 * light_colour.x, 4.0 * light_colour.y, 4.0 * light_colour.z, 1.0};
        light_direction = sun_disc_direction;
    }
    else
    {
        exposure = 1000.0;
        if (b > -0.025)
        {
            // Continues the day colour at b = 0 (red 0.1056) in a straight line to zero at b =
            // -0.025.
            light_colour = {4.222788601940297 * b + 0.10556971504850743, 0.5714922914919298 * b + 0.014287307287298247,
                            0.010467246438661402 * b + 0.000261681160966535,
                            0.012732395447351628 * b + 0.0003183098861837907};
            light_colour = Scale4(light_colour, clear3);
            light_colour.w = 1.0;
            light_specular = {4.0 * light_colour.x, 4.0 * light_colour.y, 4.0 * light_colour.z, 1.0};
            light_direction = sun_disc_direction;
            ambient_colour = Scale4({a.x, a.y, a.z, 1.0}, 0.3183098861837907 / exposure);
        }
        else
        {
            ambient_colour = Scale4({a.x, a.y, a.z, 1.0}, 0.0003183098861837907);
            // Moonlight starts from zero at b = -0.025, where the sunlight has just reached zero,
            // so the switch of light direction doesn't show. It peaks at 0.07 with the moon
            // overhead.
            const double k = std::clamp(-0.1 - 4.0 * b, 0.0, 1.0) * std::clamp(moon_direction.z, 0.0, 1.0) * 0.07;
            light_colour = Scale4({k, k, k, 1.0}, clear3);
            light_specular = {3.0 * light_colour.x, 4.0 * light_colour.y, 5.0 * light_colour.z, 1.0};
            light_direction = moon_disc_direction;
        }
        sun_glare = 0.0;
        // Under a clear sky a sun z of -0.1 gives 0.6, and the cap is reached at -0.25.
        star_brightness = std::min(1.5, -6.0 * (1.0 - ov) * sun_direction.z);
    }
    tonemap_a = {0.15, 0.85, 0.0, 0.0};
    tonemap_b = {1.6, 1.5, 1.4, 0.0};
    const double horizontal = std::sqrt(sun_normalised.x * sun_normalised.x + sun_normalised.y * sun_normalised.y);
    // A sun at the zenith has no horizontal direction; any one serves, since the sky is then the same all round.
    const qzvector3d n = horizontal > 0.0
                             ? qzvector3d{sun_normalised.x / horizontal, sun_normalised.y / horizontal, 0.0}
                             : qzvector3d{1.0, 0.0, 0.0};
    qzvector3d radiance;
    // At z = 0 the haze weight is 1, so this comes out as term 7 alone, and the direction towards
    // the sun below as term 8 alone.
    GetRadiance(radiance, {-n.x, -n.y, 0.0}, true);
    horizon_away = Scale(radiance, 1.0 / exposure);
    GetRadiance(radiance, n, true);
    horizon_toward = Scale(radiance, 1.0 / exposure);
    for (int32_t i = 0; i < 3; ++i)
    {
        // Halves the terms at 5000 m, which darkens the sky with height.
        dimmed[i] = Scale(terms[i], 1.0 / (1.0 + 0.0002 * alt));
    }
    dimmed[3] = Scale(terms[3], 1.0 / (1.0 + 0.0008 * alt));
    // Grows with the square of the overcast, from 0.000005 in clear air to 0.001005 under full
    // cloud.
    fog_strength = 0.001 * ov * ov + 0.000005;
    ToneMap(horizon_away_tonemapped, horizon_away, tonemap_a, tonemap_b);
    ToneMap(horizon_toward_tonemapped, horizon_toward, tonemap_a, tonemap_b);
}
