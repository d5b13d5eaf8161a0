#include "world/qzwindfield_wind.h"

#include "core/sys/qzsysdebug.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_thermals.h"
#include "world/thermal.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
constexpr int32_t kCacheSize = 8192;
constexpr int kRememberedIds = 256;
constexpr float kTiny = 1.17549435e-38f; // the smallest normal float32: keeps a zero vector's division finite

struct wind_cache
{
    double expiry[kCacheSize] = {}; // s
    qzvector3d wind[kCacheSize] = {};
};

qzwindfield_settings g_Settings;
qzwindfield_tables g_Tables;
wind_cache g_Cache;
bool g_Initialised = false;
// Counted from the compute and render threads at once; only its low bits pick a jitter.
std::atomic<uint32_t> g_Calls{0};

qzvector3f Add(const qzvector3f& a, const qzvector3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

qzvector3f Scale(const qzvector3f& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

float Dot(const qzvector3f& a, const qzvector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

qzvector3f Cross(const qzvector3f& a, const qzvector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

qzvector3f NormalizedWind(const qzvector3f& v)
{
    return Scale(v, 1.0f / std::sqrt(Dot(v, v)));
}

// trunc(value) & mask; a value beyond the 64-bit range (a far-off position) reads entry 0.
int TableIndex(double value, int mask)
{
    if (!(value > -9.0e18 && value < 9.0e18))
    {
        return 0;
    }
    return int(int64_t(value) & int64_t(mask));
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// A component asking with a bad id asks at every sub-step: its line is written once per scenery load. Asked from
// the compute and render threads at once.
struct bad_ids
{
    std::mutex mutex;
    int32_t logged[kRememberedIds] = {};
    int count = 0;
};

bad_ids g_BadIds;

void LogBadId(int32_t id)
{
    {
        std::lock_guard<std::mutex> lock(g_BadIds.mutex);
        for (int i = 0; i < g_BadIds.count; ++i)
        {
            if (g_BadIds.logged[i] == id)
            {
                return;
            }
        }
        if (g_BadIds.count == kRememberedIds)
        {
            return; // so many bad ids say enough; the log stays readable
        }
        g_BadIds.logged[g_BadIds.count++] = id;
    }
    qzsysdebug::Debug(true, "qzwindfield", "object ID(%d) outside bounds (0,%d)\n", id, kCacheSize);
}

void ForgetBadIds()
{
    std::lock_guard<std::mutex> lock(g_BadIds.mutex);
    g_BadIds.count = 0;
}

float Setting(double value, const char* name)
{
    if (std::isfinite(value))
    {
        return float(value);
    }
    qzsysdebug::Debug(true, "qzwindfield", "(wind setting %s = %f is not a number. using 0)\n", name, value);
    return 0.0f;
}

// Sums of sines in float32, each series growing its frequency by a fixed factor up to a bound.
void BuildTables(qzwindfield_tables& t)
{
    for (int i = 0; i < qzwindfield_tables::kNoiseSize; ++i)
    {
        float sum = 0.0f;
        for (float b = 0.5f; b <= 2.0f; b *= 1.0813522f)
        {
            sum += 0.1f * std::sin(float(i) * b * 0.01f + b * 12.12f);
        }
        t.noise[i] = sum;
    }
    for (int n = 0; n < qzwindfield_tables::kJitterSize; ++n)
    {
        double sum = 0.0;
        for (float c = 0.5f; c <= 2.0f; c *= 1.073f)
        {
            sum += double(0.1f * std::sin(float(n) * c * 10.0f + c * 13.1f));
        }
        t.jitter[n] = 1.0 + sum;
    }
    // 0.0030679617 = 2π/2048: whole harmonics, so both tables repeat every 2048 entries.
    for (int i = 0; i < qzwindfield_tables::kGustSize; ++i)
    {
        float gust = 0.0f;
        for (float f = 2.0f; f < 15.0f; f *= 1.34f)
        {
            gust += (2.0f / f) * std::sin(std::trunc(f) * float(i) * 0.0030679617f);
        }
        t.gust[i] = 1.0f + gust;
        float veer = 0.0f;
        for (float f = 3.0f; f < 8.0f; f *= 1.23f)
        {
            veer += (2.0f / f) * std::sin(std::trunc(f) * float(i) * 0.0030679617f);
        }
        t.veer[i] = veer;
    }
}
} // namespace

void qzwindfield_SetWind(double speed, double direction, double variation, double turbulence, double thermals)
{
    const float s = Setting(speed, "speed");
    const float radians = Setting(direction, "direction") * 0.017453292f;
    qzwindfield_settings& w = g_Settings;
    w.wind = {-s * std::sin(radians), -s * std::cos(radians), 0.0f};
    const float lengthSquared = Dot(w.wind, w.wind);
    w.speed = std::sqrt(lengthSquared) + 0.0000001f;
    w.direction = Scale(w.wind, 1.0f / std::sqrt(lengthSquared + kTiny));
    w.variation = Setting(variation, "variation");
    w.turbulence = Setting(turbulence, "turbulence");
    w.thermals = Setting(thermals, "thermals");
}

const qzwindfield_settings& qzwindfield_GetSettings()
{
    return g_Settings;
}

void qzwindfield_InitTurbulence()
{
    if (!g_Initialised)
    {
        BuildTables(g_Tables);
        g_Initialised = true;
    }
    // Object ids are reused by the next scenery's models and its time may start again from 0: an entry left
    // from before would hand them an old wind until that time came round again.
    g_Cache = wind_cache();
    // The next scenery's models are new askers: one of them with a bad id gets its own line.
    ForgetBadIds();
    // Every scenery load: the helper model back into the scene if a deleted wind field took it out, and every
    // thermal back to its start values.
    qzwindfield_LoadThermalHelper();
    for (thermal* t : thermal::GetThermals())
    {
        t->Reset();
    }
}

const qzwindfield_tables& qzwindfield_GetTables()
{
    return g_Tables;
}

void qzwindfield_GetWind(double time, const qzvector3d& position, qzvector3d& out, uint32_t flags, int32_t objectID,
                         double tolerance)
{
    out = {0.0, 0.0, 0.0};
    if (objectID >= kCacheSize)
    {
        LogBadId(objectID);
        return;
    }
    if (!std::isfinite(time) || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        return;
    }
    if (objectID >= 1 && time <= g_Cache.expiry[objectID])
    {
        out = g_Cache.wind[objectID];
        return;
    }
    // Gusts and turbulence repeat every 500 s.
    const double folded = time - std::trunc(time * 0.002) * 500.0;
    const qzvector3f at = {float(position.x), float(position.y), float(position.z)};
    qzvector3f sum;
    const qzlist<qzwindfield*, 8>& fields = qzwindfield_GetFields();
    for (uint64_t i = 0; i < fields.count; ++i)
    {
        fields[i]->FieldWind(float(folded), at, sum, flags); // the last field's wind stands
    }
    const uint32_t calls = g_Calls.fetch_add(1, std::memory_order_relaxed) + 1;
    out = {double(sum.x), double(sum.y), double(sum.z)};
    if (objectID >= 0)
    {
        g_Cache.expiry[objectID] = tolerance * g_Tables.jitter[calls % qzwindfield_tables::kJitterSize] + time;
        g_Cache.wind[objectID] = out;
    }
}

uint32_t qzwindfield_GetCallCount()
{
    return g_Calls.load(std::memory_order_relaxed);
}

qzvector3f qzwindfield_FollowSurface(const qzvector3f& v, const qzvector3f& n)
{
    const qzvector3f along = Add(v, Scale(n, -Dot(v, n)));
    return Scale(along, std::sqrt(Dot(v, v) / (Dot(along, along) + 0.00000001f)));
}

float qzwindfield_BoundaryLayer(float height)
{
    return height > 0.01f ? 0.5f / (1.0f / height + 1.0f) + 0.5f : 0.5f;
}

void qzwindfield::FieldWind(float time, const qzvector3f& position, qzvector3f& out, uint32_t flags) const
{
    const qzwindfield_settings& settings = g_Settings;
    const qzvector3f rel = {position.x - m_Origin.x, position.y - m_Origin.y, position.z - m_Origin.z};
    // The point moved back along the wind, so the gusts and eddies of the air drift with it.
    const qzvector3f drifted = Add(rel, Scale(settings.wind, -time));

    out = {0.0f, 0.0f, 0.0f};
    if (m_Indoor == 0)
    {
        out = settings.wind;
        if ((flags & kWindNoGusts) == 0)
        {
            const int idx = TableIndex(double(Dot(drifted, settings.direction)) * 4.096, 2047);
            out = Scale(out, 1.0f + settings.variation * (g_Tables.gust[idx] - 1.0f));
            const float g = settings.variation * g_Tables.veer[idx];
            const float x = out.x;
            const float y = out.y;
            out.x = x + g * y;
            out.y = y - g * x;
        }
    }
    const float length = std::sqrt(Dot(out, out));
    const qzvector3f dir = {out.x / (length + 1e-23f), out.y / (length + 1e-23f), 0.0f};
    const float across = std::sqrt(out.x * out.x + out.y * out.y + kTiny);
    const qzvector3f perp = {out.y / across, -out.x / across, 0.0f}; // to the right of the wind

    qzwindfield_column column;
    AnalyseColumn(rel, dir, column);
    if (column.layer < 0 && !column.outside)
    {
        // Below the ground: an updraft that lifts things back out, fading to nothing 1 m down.
        out = column.h0 <= -1.0f ? qzvector3f{} : qzvector3f{0.0f, 0.0f, -column.h0 * settings.speed};
        return;
    }
    if (column.layer >= 0 && column.layer < m_LevelCount - 1)
    {
        TerrainFlow(column, dir, out);
        out = Add(out, Scale(AddEddies(column, dir, perp), settings.speed * 0.4f));
        if ((flags & kWindNoTurbulence) == 0)
        {
            AddTurbulence(column.layer, drifted, out, settings.turbulence);
        }
        if (m_Indoor == 0 && (flags & kWindNoThermals) == 0)
        {
            qzvector3f lift;
            const qzvector3d at = {double(position.x), double(position.y), double(position.z)};
            for (const thermal* t : thermal::GetThermals())
            {
                t->AddWind(at, lift);
            }
            out = Add(out, Scale(lift, settings.thermals));
        }
        const qzvector3f follow = qzwindfield_FollowSurface(out, column.groundNormal);
        const float f = Clamp01(1.0f - column.h0 * m_InvSpacing[0]); // within two level-0 cells of the ground
        out = Add(Scale(out, 1.0f - f), Scale(follow, f));
        out = Scale(out, qzwindfield_BoundaryLayer(column.h0));
        return;
    }
    if ((flags & kWindNoTurbulence) == 0)
    {
        AddTurbulence(m_LevelCount - 1, drifted, out, settings.turbulence);
    }
}

void qzwindfield::AnalyseColumn(const qzvector3f& rel, const qzvector3f& dir, qzwindfield_column& column) const
{
    const float speed = g_Settings.speed;
    column.outside = false;
    const auto limit = [this](float& x, float& y)
    {
        bool limited = false;
        if (!(x >= 0.0f))
        {
            x = 0.0f;
            limited = true;
        }
        else if (x > m_SizeX)
        {
            x = m_SizeX;
            limited = true;
        }
        if (!(y >= 0.0f))
        {
            y = 0.0f;
            limited = true;
        }
        else if (y > m_SizeY)
        {
            y = m_SizeY;
            limited = true;
        }
        return limited;
    };

    for (int i = 0; i < m_LevelCount; ++i)
    {
        column.crest[i] = 0.0f;
        column.crestOffset[i] = {};
        column.crestCol[i] = 0;
        column.crestRow[i] = 0;
        float px = rel.x;
        float py = rel.y;
        column.outside = limit(px, py) || column.outside;
        int col = 0;
        int row = 0;
        GetCell(i, px, py, col, row);
        const qzvector2f local = {px - float(col) * m_CX[i], py - float(row) * m_CY[i]};
        column.ground[i] = GetLevelHeight(col, row, i, local);
        float pz = rel.z - column.ground[i];
        const qzvector3f own = GetSmoothNormal(local, col, row, i);
        qzvector3f n = own;
        if (i == 0)
        {
            column.groundNormal = NormalizedWind(own);
            column.h0 = pz;
            column.crest[0] = column.ground[0];
        }
        else
        {
            // Upstream over as many coarser cells as the wind covers in a second of this level's cells.
            float dist = 0.0f;
            for (int j = i; j < m_LevelCount; ++j)
            {
                dist += m_CM[j];
                if (speed * m_CM[i] < dist)
                {
                    break;
                }
                float qx = rel.x - dist * dir.x;
                float qy = rel.y - dist * dir.y;
                const float qz = rel.z - dist * dir.z;
                limit(qx, qy);
                int col2 = 0;
                int row2 = 0;
                GetCell(j, qx, qy, col2, row2);
                const qzvector2f local2 = {qx - float(col2) * m_CX[j], qy - float(row2) * m_CY[j]};
                const float h = GetLevelHeight(col2, row2, j, local2) - m_Lift[j] + m_Lift[i];
                if (column.ground[i] <= h)
                {
                    column.ground[i] = h;
                    pz = qz - h;
                }
                if (column.crest[i] <= h - m_Lift[i])
                {
                    column.crest[i] = h - m_Lift[i];
                    column.crestOffset[i] = {local2.x, local2.y, qz - column.crest[i]};
                    column.crestCol[i] = col2;
                    column.crestRow[i] = row2;
                }
                const qzvector3f upstream = GetSmoothNormal(local2, col2, row2, j);
                const float w = (Dot(n, dir) + 1.0f) * 0.5f;
                n = Add(Scale(upstream, w), Scale(n, 1.0f - w));
            }
        }
        column.normal[i] = NormalizedWind(n);
        column.height[i] = pz;
    }
    // Every layer keeps a tenth of its spacing, so the terrain flow never divides by a collapsed layer.
    for (int i = 1; i < m_LevelCount; ++i)
    {
        const float floor = column.ground[i - 1] + 0.1f * m_Spacing[i];
        column.ground[i] = column.ground[i] > floor ? column.ground[i] : floor;
    }
    column.layer = m_LevelCount - 1;
    for (int i = 0; i < m_LevelCount; ++i)
    {
        if (rel.z < column.ground[i])
        {
            column.layer = i - 1;
            break;
        }
    }
}

void qzwindfield::TerrainFlow(const qzwindfield_column& column, const qzvector3f& dir, qzvector3f& out) const
{
    const int layer = column.layer;
    const int upper = layer + 1;
    const int last = m_LevelCount - 2;
    const float h = column.height[layer];
    const float depth = column.ground[upper] - column.ground[layer];
    // The point leans on the layer above or below, whichever half of its own layer it is in.
    int other = 0;
    float w = 0.0f;
    if (h >= depth * 0.5f)
    {
        other = upper < last ? upper : last;
        w = (h - depth * 0.5f) / depth;
    }
    else
    {
        other = layer - 1 > 0 ? layer - 1 : 0;
        w = (depth * 0.5f - h) / depth;
    }
    const float u = Clamp01(h / depth);
    const qzvector3f mixed = NormalizedWind(Add(Scale(column.normal[layer], 1.0f - u), Scale(column.normal[upper], u)));

    // Squeezed layers speed the flow up (mass kept between them).
    const float e = 0.1f * m_Spacing[layer];
    const float own = (m_Spacing[layer] + e) / (e + depth);
    const float leaned =
        ((m_Lift[other + 1] - m_Lift[other]) + e) / ((column.ground[other + 1] - column.ground[other]) + e);
    const float speedUp = own * (1.0f - w) + leaned * w;

    // Shadow: a layer bending away from the wind's side loses flow; the layers above can deepen it.
    const auto k = [&](int j)
    { return 1.0f - Dot(column.normal[j], column.normal[j + 1]) * Dot(column.normal[j], dir); };
    float shadow = k(other) * w + k(layer) * (1.0f - w);
    for (int j = upper; j <= last; ++j)
    {
        const float kj = k(j);
        if (kj < 1.0f && kj < shadow)
        {
            shadow *= kj;
        }
    }
    out = qzwindfield_FollowSurface(Scale(out, shadow * (2.0f * speedUp - 1.0f)), mixed);
}

qzvector3f qzwindfield::AddEddies(const qzwindfield_column& column, const qzvector3f& dir, const qzvector3f& perp) const
{
    qzvector3f eddy;
    for (int i = 1; i <= m_LevelCount - 3; ++i)
    {
        const qzvector3f& o = column.crestOffset[i];
        // Below the crest the rotor spans the crest's height above the ground; above it one cell.
        const float v = o.z <= 0.0f ? column.crest[i] - column.crest[0] : m_CM[i];
        if (v > 0.000001f)
        {
            const int col = column.crestCol[i];
            const int row = column.crestRow[i];
            const int nx = m_NX[i];
            const uint8_t* codes = m_Eddies[i];
            const float inverse = 1.0f / v;
            AddNodeEddy(i, codes[col + row * nx], o, inverse, dir, perp, eddy);
            AddNodeEddy(i, codes[col + 1 + row * nx], {o.x - m_CX[i], o.y, o.z}, inverse, dir, perp, eddy);
            AddNodeEddy(i, codes[col + (row + 1) * nx], {o.x, o.y - m_CY[i], o.z}, inverse, dir, perp, eddy);
            AddNodeEddy(i, codes[col + 1 + (row + 1) * nx], {o.x - m_CX[i], o.y - m_CY[i], o.z}, inverse, dir, perp,
                        eddy);
        }
    }
    return eddy;
}

void qzwindfield::AddNodeEddy(int level, uint8_t code, const qzvector3f& offset, float inverseScale,
                              const qzvector3f& dir, const qzvector3f& perp, qzvector3f& eddy) const
{
    if (code == 0)
    {
        return;
    }
    // Only nodes one row or column from a crest turn the air; the sign bit says which side.
    const float ax = (code & 7) == 1 ? ((code & 8) != 0 ? -1.0f : 1.0f) : 0.0f;
    const float ay = ((code >> 4) & 7) == 1 ? ((code & 0x80) != 0 ? -1.0f : 1.0f) : 0.0f;
    const float m = perp.x * ax + perp.y * ay;
    const qzvector3f axis = Scale(perp, m);
    if (!(axis.x * dir.y - axis.y * dir.x >= 0.0000001f))
    {
        return;
    }
    qzvector3f q = {offset.x * m_ICX[level], offset.y * m_ICY[level], offset.z * inverseScale};
    const float r2 = Dot(q, q);
    if (!(r2 <= 1.0f))
    {
        return;
    }
    if (r2 > 0.25f)
    {
        q = Scale(q, (1.0f - r2) * 1.3333334f); // fades to nothing at the rotor's edge
    }
    eddy = Add(eddy, Cross(q, axis));
}

void qzwindfield::AddTurbulence(int level, const qzvector3f& drifted, qzvector3f& out, float amplitude) const
{
    for (int w = 0; w < m_WaveCount[level]; ++w)
    {
        const qzwindfield_wave& wave = m_Waves[level][w];
        const float phase = wave.kx * drifted.x + wave.ky * drifted.y + wave.kz * drifted.z;
        const float s =
            g_Tables.noise[TableIndex(double(phase * 100.0f), qzwindfield_tables::kNoiseSize - 1)] * amplitude;
        const float a = s * wave.ax;
        const float b = s * wave.ay;
        const float c = s * wave.az;
        const float x1 = (a + 1.0f) * (a + out.x);
        const float y1 = (a + 1.0f) * (b + out.y);
        const float z1 = (a + 1.0f) * (c + out.z);
        out = {x1 - y1 * b, x1 * b + y1, z1 - x1 * c};
    }
}
