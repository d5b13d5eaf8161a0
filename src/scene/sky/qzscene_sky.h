#pragma once
#include "core/numerics/qz_time_utc.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4d.h"
#include "xgl/shaders/sky/qzxglshader_sky_sky.h"
#include "xgl/shaders/sky/qzxglshader_sky_stars.h"

#include <cstdint>

// One direction of the fixed hemisphere table with the powers the radiance needs, so that a full ambient
// integration calls no transcendental function per sample.
struct qzscene_sky_sample
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double h3 = 0.0;   // (1 - z)^3
    double h6 = 0.0;   // (1 - z)^6
    double haze = 0.0; // e^(-16 z)
};

// The analytic sky of a 3D scenery: ten RGB colour terms from the sun's elevation, overcast and the viewer's
// altitude define the radiance in every direction; integrated over the upper hemisphere they give the ambient
// light, and per view they become the light values the draw passes hand to the renderer. Directions are
// x east, y north, z up. Owned by the scene; render thread only.
class qzscene_sky
{
public:
    static constexpr int32_t kRings = 64;
    static constexpr int32_t kRingSamples = 256;

    qzscene_sky();
    qzscene_sky(const qzscene_sky&) = delete;
    qzscene_sky& operator=(const qzscene_sky&) = delete;

    void ComputeSkyColours(const qzvector3d& sunDirection, double altitude); // altitude in m
    // Full: integrates the sample table. Incremental: blends 10 random directions from the program-wide generator
    // into the old value with weight 0.01. Stores the irradiance and returns it.
    void UpdateAmbient(qzvector3d& result, bool incremental);
    void GetRadiance(qzvector3d& result, const qzvector3d& direction, bool withSun) const;
    void GetSampleRadiance(qzvector3d& result, const qzscene_sky_sample& sample) const;
    // Once per view before drawing, with the camera position (m, z up).
    void UpdateLighting(const qzvector3d& viewer);

    // Unit direction (x east, y north, z up) of a body at an azimuth from north toward east and a zenith angle,
    // both in degrees.
    static qzvector3d DirectionFromAngles(double azimuth, double zenith);
    // The sky's clock: 7 September 2011 at the hour of a fraction of the day, kept just short of midnight.
    static qz_time_utc HomeFieldTime(double timeOfDay);
    // Earth-centred position (m) on the WGS-84 ellipsoid at height 0.
    static qzvector3d EarthCentredPosition(double longitude, double latitude);

    const qzscene_sky_sample& GetSample(int32_t ring, int32_t index) const { return samples[ring][index]; }

    qzvector3d terms[10];                         // C0 to C9, RGB
    qzvector3d horizon_away{0.733, 0.753, 0.757}; // radiance / E opposite the sun
    qzvector3d horizon_toward{1.0, 1.0, 1.0};     // radiance / E toward the sun
    double fog_strength = 0.0;
    qzvector3d horizon_away_tonemapped;
    qzvector3d horizon_toward_tonemapped;
    qzvector3d sun_normalised;
    qzvector3d sun_direction;
    qzvector3d moon_direction;
    qz_time_utc current_date;  // of the last sun-and-moon update; 2001-01-01 at first
    qz_time_utc previous_date; // of the one before; 2000-01-01 at first, so the first update integrates fully
    qzvector3d previous_position{1.0, 0.0, 0.0}; // m, earth-centred
    double overcast = 0.0;                       // 0 clear to 1 overcast
    double visibility_root = 0.0;
    qzvector4d ambient_colour;
    qzvector4d light_colour;
    qzvector4d light_specular;
    qzvector3d sun_disc_direction;
    qzvector3d moon_disc_direction;
    qzvector3d light_direction;
    double sun_glare = 0.0;
    qzvector4d tonemap_a{0.15, 0.85, 0.0, 0.0}; // offset, slope
    qzvector4d tonemap_b{1.6, 1.5, 1.4, 0.0};   // red, green, blue scale, saturation
    double exposure = 40000.0;                  // E: radiances are divided by it for display
    double star_brightness = 0.0;
    qzvector3d dimmed[4]; // C0' to C3'
    qzvector3d ambient_irradiance;
    qzxglshader_sky_sky shader_sky;
    qzxglshader_sky_stars shader_stars;
    double ring_weights[kRings] = {};

private:
    qzscene_sky_sample samples[kRings][kRingSamples];
};
