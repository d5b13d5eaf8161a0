#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"

#include <cstdint>

// The wind at any point and time: the scenery's base wind with gusts and veer, the terrain flow of the wind
// fields, rotors behind ridges and turbulence, cached per object for a short time. Float32 inside a field.
//
// Settings and tables are written on the scenery-loading thread while no query runs. Queries with an object id
// of 0 or more come from the compute thread, or from the render thread while no physics step runs; id -1 may
// ask from any thread at any time (it neither reads nor writes the cache).

// Flags of a query (other bits change nothing).
constexpr uint32_t kWindNoGusts = 1;
constexpr uint32_t kWindNoTurbulence = 2;
constexpr uint32_t kWindNoThermals = 4;

// The base wind and the strengths of its parts, from the flight conditions.
struct qzwindfield_settings
{
    qzvector3f wind;          // m/s, where the air goes: −speed × (sin d, cos d, 0)
    float speed = 0.0000001f; // |wind| + 1e-7, m/s
    qzvector3f direction;     // the wind's unit vector (zero without wind)
    float variation = 0.0f;   // gust strength
    float turbulence = 0.0f;  // turbulence strength
    float thermals = 0.0f;    // thermal strength
};

// The noise, jitter, gust and veer tables, built once by the first qzwindfield_InitTurbulence.
struct qzwindfield_tables
{
    static constexpr int kNoiseSize = 16384;
    static constexpr int kJitterSize = 64;
    static constexpr int kGustSize = 2048;

    float noise[kNoiseSize] = {};
    double jitter[kJitterSize] = {}; // 0.46 … 1.49: spreads the cache expiries of different objects
    float gust[kGustSize] = {};      // along-wind factor, averages 1
    float veer[kGustSize] = {};      // sideways turn, averages 0
};

// Sets the base wind: speed in m/s, direction in degrees (where the wind comes from: 0 blows towards −y,
// 90 towards −x) and the three strengths. A value that is not finite counts as 0 and is logged.
void qzwindfield_SetWind(double speed, double direction, double variation, double turbulence, double thermals);
const qzwindfield_settings& qzwindfield_GetSettings();

// The first call builds the tables. Every call (once a scenery load) empties the cache, forgets which bad object
// ids were logged, puts the thermal helper model into the scene when it is not there and resets every thermal.
void qzwindfield_InitTurbulence();
const qzwindfield_tables& qzwindfield_GetTables();

// out = the wind (m/s, world) at the position at the time (s). An object id of 1 … 8191 reuses its last answer
// until its expiry (about tolerance after it was computed); ids 0 and above store their answer, negative ids
// neither read nor store. Ids of 8192 and above, non-finite positions or times get zero wind.
void qzwindfield_GetWind(double time, const qzvector3d& position, qzvector3d& out, uint32_t flags, int32_t objectID,
                         double tolerance);
uint32_t qzwindfield_GetCallCount(); // computed queries so far (wraps)

// v turned into the plane normal to the unit vector n, keeping its length.
qzvector3f qzwindfield_FollowSurface(const qzvector3f& v, const qzvector3f& n);
// The share of the wind left at a height (m) above the ground: half at the ground, nearly all far above.
float qzwindfield_BoundaryLayer(float height);
