/*
 * Turns a model's smoke-trail messages into at most 320 particles and hands them to scene
 * billboards. SetUp sizes the lists and draws the random values; before it, a node's messages are
 * accepted but change nothing. HandleMessage only stores positions, angles, radii, densities and
 * opacities, and the chain message then runs UpdateParticles, so it has to arrive after the values
 * it should use. UpdateParticles clears the particles, places new ones along the curve and lets
 * LimitScreenShare drop the largest. The nodes share one viewer, one billboard interface, one off
 * switch and the list of live nodes.
 */
#include "graphics/procedural/smokegraphics.h"

#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_custommath.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzxglvertexformat.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// u, v, x, y of the four corners, drawn as a strip.
constexpr float kSmokeQuad[16] = {0.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f,
                                  1.0f, 1.0f, 1.0f,  1.0f, 1.0f, 0.0f, 1.0f,  -1.0f};
constexpr uint8_t kSmokeStrip = 2;
constexpr double kSmokeFaint = 0.005;               // density × opacity below it at both ends: nothing drawn
constexpr double kSmokeDegrees = 57.29577951308232; // per radian
constexpr float kSmokeAngleUnit = 1.4629181e-9f;    // 2π / 2³² in float32
constexpr float kSmokeToUnit = 1.0f / 4294967296.0f;

const smokegraphics_billboards* s_SmokeBillboards = nullptr;
bool s_SmokeOff = false;

// The view the trails are drawn for; without one (window height 0) nothing is limited.
qzvector3d s_ViewerPosition;
double s_ViewerWindowHeight = 0.0;

// A static inside the function is built on first use, so the list exists even for a node
// constructed during the static initialisation of another source file.
qzlist<smokegraphics*>& SmokeNodes()
{
    static qzlist<smokegraphics*> nodes;
    return nodes;
}

double SmokeMin1(double x)
{
    return x > 1.0 ? 1.0 : x;
}

// A shown particle is drawn unless its tint and colour are all zero.
bool IsDrawn(const smokegraphics_particle& particle)
{
    return particle.shown && (particle.tint.x != 0.0 || particle.tint.y != 0.0 || particle.tint.z != 0.0 ||
                              particle.tint.w != 0.0 || particle.colour.x != 0.0 || particle.colour.y != 0.0 ||
                              particle.colour.z != 0.0 || particle.colour.w != 0.0);
}
} // namespace

const smokegraphics_billboards* smokegraphics_billboards::Get()
{
    return s_SmokeBillboards;
}

void smokegraphics_billboards::Set(const smokegraphics_billboards* billboards)
{
    s_SmokeBillboards = billboards;
}

void smokegraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("TextureName1", &smokegraphics::m_TextureName1));
    type.AddMember(qzmember_Declare("TextureName2", &smokegraphics::m_TextureName2));
    type.AddMember(qzmember_Declare("TextureName3", &smokegraphics::m_TextureName3));
    type.AddMember(qzmember_Declare("PositionsID", &smokegraphics::m_PositionsID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("AnglesID", &smokegraphics::m_AnglesID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("DensitiesID", &smokegraphics::m_DensitiesID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("RadiiID", &smokegraphics::m_RadiiID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("OpacitiesID", &smokegraphics::m_OpacitiesID, qzmemberbase::kFlagMessageId));
    type.AddMember(
        qzmember_Declare("InterpolationsID", &smokegraphics::m_InterpolationsID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Color", &smokegraphics::m_Color));
}

QZ_REGISTER_TYPE(smokegraphics);

smokegraphics::smokegraphics()
{
    SmokeNodes().PushBack(this);
}

smokegraphics::~smokegraphics()
{
    qzlist<smokegraphics*>& nodes = SmokeNodes();
    // The constructor adds the node once, so the search stops at the first match. Without the
    // removal, smokegraphics_HideAll and smokegraphics_ShowAll would go through a dangling
    // pointer.
    for (uint64_t i = 0; i < nodes.count; ++i)
    {
        if (nodes[i] == this)
        {
            nodes.RemoveAt(i);
            break;
        }
    }
    for (qztexture_ref& texture : m_Textures)
    {
        texture.Release();
    }
    m_QuadMesh.Reset();
}

qztype& smokegraphics::GetObjectType() const
{
    return qztype::Get<smokegraphics>();
}

const qzlist<smokegraphics*>& smokegraphics::GetAll()
{
    return SmokeNodes();
}

bool smokegraphics::IsSmokeOff()
{
    return s_SmokeOff;
}

qzrenderer_mesh* smokegraphics::GetBillboardMesh()
{
    return &m_QuadMesh;
}

void smokegraphics::UpdateTransform()
{
}

void smokegraphics::SetUp(const qzstring&)
{
    const uint64_t n = kPoints;
    const uint64_t particles = kParticles;
    // HandleMessage, UpdateParticles and RegisterGeometryUsers compare list counts with the sizes
    // given here to tell whether set-up has run.
    m_Counts.AssignFill(n, 0);
    m_Next.AssignFill(n, 0);
    m_Previous.AssignFill(n, 0);
    m_Positions.AssignFill(n, qzvector3d{});
    m_Radii.AssignFill(n, 0.0);
    m_Angles.AssignFill(n, 0.0);
    m_Densities.AssignFill(n, 0.0);
    m_Opacities.AssignFill(n, 0.0);
    m_RandomAngles.AssignFill(particles, 0.0);
    m_Jitter.AssignFill(particles, 0.0);
    m_TextureChoice.AssignFill(particles, 0);
    m_Particles.AssignFill(particles, smokegraphics_particle{});

    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        qzlist<uint8_t> bytes;
        bytes.Resize(sizeof(kSmokeQuad));
        std::memcpy(bytes.data, kSmokeQuad, sizeof(kSmokeQuad));
        qzxglvertexformat format;
        // The attributes must follow the order of kSmokeQuad: two floats for u and v, then two for
        // x and y, which makes 16 bytes a corner and 64 for the strip.
        format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2); // texture coordinate
        format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 2); // corner
        format.Finish();
        renderer->gl_MeshCreateNonIndexed(renderer->GetSharedObject(), qzstring_u8("smoke"), m_QuadMesh, bytes, format,
                                          kSmokeStrip);
    }

    qztexture_loadoptions options;
    options.clamp_s = 1;
    options.clamp_t = 1;
    options.anisotropy = 16.0f;
    options.defer_creation = false;
    const qzstring* names[kMaxTextures] = {&m_TextureName, &m_TextureName1, &m_TextureName2, &m_TextureName3};
    m_TextureCount = 1;
    for (int32_t k = 0; k < kMaxTextures; ++k)
    {
        // An empty first name leaves the slot empty rather than asking the cache for a file without a name.
        m_Textures[k].Release();
        if (names[k]->GetLength() != 0)
        {
            m_Textures[k] = qztexturecache::LoadTexture(qzstring_path::ConstructFromString(*names[k]), options);
        }
        // A later name that failed to load still counts, so the choices stay as the definition meant them.
        if (k > 0 && names[k]->GetLength() != 0)
        {
            ++m_TextureCount;
        }
    }

    m_Billboards.AssignFill(particles, nullptr);
    for (uint64_t k = 0; k < particles; ++k)
    {
        const uint32_t r1 = qzrandom_generator.Next();
        const uint32_t r2 = qzrandom_generator.Next();
        const uint32_t r3 = qzrandom_generator.Next();
        const uint32_t r4 = qzrandom_generator.Next();
        m_RandomAngles[k] = double(float(r1) * kSmokeAngleUnit);
        const float a = float(r3) * kSmokeToUnit;
        const float b = float(r2) * kSmokeToUnit;
        // This equals 0.8 · (a − 0.5) · (b − 0.5), so it lies within about ±0.2 and gathers around
        // 0: a = b = 1 gives 0.2, a = 1 with b = 0 gives −0.2. UpdateParticles multiplies it by
        // the step, so a particle shifts by at most a fifth of the spacing and neighbours keep
        // their order.
        m_Jitter[k] = double(a * b * 0.8f - 0.4f * b - 0.4f * a + 0.2f);
        // Scales a 32-bit number to 0 … m_TextureCount − 1: with a count of 3, 2³¹ gives 3 · 2³¹ /
        // 2³² = 1.5, so slot 1. The product needs 64 bits, or its upper part would be lost.
        m_TextureChoice[k] = int32_t((uint64_t(r4) * uint64_t(m_TextureCount)) >> 32);
    }
}

void smokegraphics::RegisterGeometryUsers(qzmodel& model)
{
    if (m_Billboards.count != uint64_t(kParticles))
    {
        return;
    }
    qzlist<qzmodel_drawentry, 4>& drawList = model.GetDrawList();
    for (int32_t k = 0; k < kParticles; ++k)
    {
        if (drawList.count == drawList.capacity)
        {
            drawList.Reserve(drawList.capacity * 3 / 2 + 4);
        }
        qzmodel_drawentry entry;
        entry.node = this;
        entry.kind = qzmodel_drawentry::kBillboard;
        entry.texture = &m_Textures[m_TextureChoice[k]];
        // The entry holds addresses inside m_Textures and m_Billboards, so the node must stay in
        // place and m_Billboards must not be reallocated while the entry is in use. Until the
        // scene writes a billboard through this address the slot is null, and Clear, SetShown and
        // UpdateParticles skip it.
        entry.result = &m_Billboards[k];
        drawList.PushBack(entry);
    }
}

bool smokegraphics::TakeInterpolations(const qzgraphics_message& message)
{
    if (message.payload == nullptr || message.size < uint32_t(3 * kPoints))
    {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(message.payload);
    // Indexes outside the trail would send the spline outside the lists: the message is refused whole.
    for (int32_t k = kPoints; k < 3 * kPoints; ++k)
    {
        if (bytes[k] >= kPoints)
        {
            if (!m_WarnedIndexes)
            {
                m_WarnedIndexes = true;
                qzsysdebug::Debug(false, "smokegraphics",
                                  "WARNING: smokegraphics '%s': chain index %d at byte %d is not below %d; "
                                  "chain messages with such indexes are ignored\n",
                                  GetName(), int(bytes[k]), int(k), int(kPoints));
            }
            return false;
        }
    }
    // Copied only after all 80 links have passed, so a refused message leaves the former chain
    // whole. The counts are not range-checked, as UpdateParticles takes any byte from 0 to 255.
    std::memcpy(m_Counts.data, bytes, kPoints);
    std::memcpy(m_Next.data, bytes + kPoints, kPoints);
    std::memcpy(m_Previous.data, bytes + 2 * kPoints, kPoints);
    return true;
}

// Answers true as soon as an id matches, even if the payload is missing, short or refused; the old
// values then stay in place. False means only that the message carries none of the six ids.
bool smokegraphics::HandleMessage(const qzgraphics_message& message)
{
    qzlist<double>* values = nullptr;
    if (customgraphics_IsId(message, m_PositionsID.id))
    {
        const uint32_t size = uint32_t(kPoints * 24);
        if (m_Positions.count == uint64_t(kPoints) && message.payload != nullptr && message.size >= size)
        {
            const auto* bytes = static_cast<const uint8_t*>(message.payload);
            for (int32_t i = 0; i < kPoints; ++i)
            {
                m_Positions[i] = graphics_custommath_ReadPoint(bytes + 24 * i);
            }
        }
        return true;
    }
    if (customgraphics_IsId(message, m_AnglesID.id))
    {
        values = &m_Angles;
    }
    else if (customgraphics_IsId(message, m_RadiiID.id))
    {
        values = &m_Radii;
    }
    else if (customgraphics_IsId(message, m_DensitiesID.id))
    {
        values = &m_Densities;
    }
    else if (customgraphics_IsId(message, m_OpacitiesID.id))
    {
        values = &m_Opacities;
    }
    else if (customgraphics_IsId(message, m_InterpolationsID.id))
    {
        if (m_Counts.count == uint64_t(kPoints) && TakeInterpolations(message))
        {
            UpdateParticles();
        }
        return true;
    }
    else
    {
        return false;
    }
    if (values->count == uint64_t(kPoints) && message.payload != nullptr &&
        message.size >= uint32_t(kPoints * sizeof(double)))
    {
        std::memcpy(values->data, message.payload, kPoints * sizeof(double));
    }
    return true;
}

double smokegraphics::ScreenShare(const qzvector3d& position, double size)
{
    if (!(s_ViewerWindowHeight > 0.0))
    {
        return 0.0;
    }
    const double dx = position.x - s_ViewerPosition.x;
    const double dy = position.y - s_ViewerPosition.y;
    const double dz = position.z - s_ViewerPosition.z;
    // A particle around the camera fills the view: it counts as if half its size away.
    const double distance = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5 * size);
    // Catches a particle of size 0 exactly at the camera, and also a NaN distance, for which the
    // comparison is false; either would spoil the sum of shares.
    if (!(distance > 0.0))
    {
        return 0.0;
    }
    // The window height is given for distance 1, so the product is the view's height at the
    // particle. Size 2, distance 10 and height 1 give an extent of 0.2 and a share of 0.04; with
    // the camera at its centre the distance is held at 1 and the share is 4.
    const double extent = size / (distance * s_ViewerWindowHeight);
    return extent * extent;
}

void smokegraphics::LimitScreenShare()
{
    if (!(s_ViewerWindowHeight > 0.0))
    {
        return;
    }
    // The biggest on screen go first: they are the ones near the camera, which hide the model and cost the most.
    std::array<std::pair<double, int32_t>, kParticles> shares;
    int32_t count = 0;
    double total = 0.0;
    for (int32_t k = 0; k < kParticles; ++k)
    {
        const smokegraphics_particle& particle = m_Particles[k];
        // Clear leaves position and width as they were, so emptied particles have to be skipped
        // here or their old area would be counted.
        if (particle.tint.w == 0.0 && particle.tint.x == 0.0)
        {
            continue;
        }
        const double share = ScreenShare(particle.position, particle.width);
        shares[size_t(count++)] = {share, k};
        total += share;
    }
    if (total <= kScreenShareLimit)
    {
        return;
    }
    // Sorts only the entries filled above. Shares of 1.0, 0.6, 0.3 and 0.2 sum to 2.1; dropping
    // 1.0 leaves 1.1, which is within 1.5, so the other three stay.
    std::sort(shares.begin(), shares.begin() + count, [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int32_t j = 0; j < count && total > kScreenShareLimit; ++j)
    {
        total -= shares[size_t(j)].first;
        Clear(shares[size_t(j)].second);
    }
}

// Empties tint and colour but keeps the position, so Apply is told that nothing moved and the
// transform needs no refresh.
void smokegraphics::Clear(int32_t k)
{
    smokegraphics_particle& particle = m_Particles[k];
    particle.tint = {};
    particle.colour = {};
    if (s_SmokeBillboards != nullptr && m_Billboards[k] != nullptr)
    {
        s_SmokeBillboards->Apply(m_Billboards[k], particle, false);
    }
}

void smokegraphics::SetShown(int32_t k, bool shown)
{
    m_Particles[k].shown = shown;
    if (s_SmokeBillboards != nullptr && m_Billboards[k] != nullptr)
    {
        s_SmokeBillboards->Apply(m_Billboards[k], m_Particles[k], false);
    }
}

void smokegraphics::UpdateParticles()
{
    if (m_Particles.count != uint64_t(kParticles))
    {
        return;
    }
    for (int32_t k = 0; k < kParticles; ++k)
    {
        // The loop below writes only the slots it needs, so without this the leftovers of a longer
        // trail or a higher count would stay visible.
        Clear(k);
    }
    if (s_SmokeOff)
    {
        return;
    }
    for (int32_t i = 0; i < kPoints; ++i)
    {
        const int32_t p = m_Previous[i];
        const int32_t a = m_Next[i];
        // The links index the lists directly. They are in range because TakeInterpolations lets in
        // none of 40 or more, and SetUp starts them at 0.
        const int32_t b = m_Next[a];
        if (m_Densities[i] * m_Opacities[i] < kSmokeFaint && m_Densities[a] * m_Opacities[a] < kSmokeFaint)
        {
            continue;
        }
        // A count of 0 before another point has no step; it gets one particle, as a count of 1 would.
        const int32_t count = std::max(1, int32_t(m_Counts[i]));
        // A point that links to itself ends the trail and gets a single particle. Otherwise a
        // count of 4 gives particles at s = 0, 0.25, 0.5 and 0.75, while a count of 20 gives steps
        // of 0.05, of which the 8 drawn reach only s = 0.35.
        const double step = a == i ? 1.0 : 1.0 / double(count);
        double s = 0.0;
        // Only the first M particles of a point are drawn, so the walk stops there.
        for (int32_t d = 0; d < kParticlesPerPoint; ++d)
        {
            // Particle d of point i has a fixed slot (point 5, d = 2 is 85), so it keeps its
            // texture, rotation and jitter from one update to the next. The highest slot is 39 + 7
            // · 40 = 319.
            const int32_t k = i + d * kPoints;
            // With step 0.25, jitter −0.2 and s = 0.5, t is 0.45; at s = 0 the raw −0.05 is held
            // at 0, so the particle stays between i and a.
            const double t = std::clamp(step * m_Jitter[k] + s, 0.0, 1.0);
            smokegraphics_particle& particle = m_Particles[k];
            particle.position =
                graphics_custommath_CatmullRomDouble(m_Positions[p], m_Positions[i], m_Positions[a], m_Positions[b], t);
            const double size = 2.0 * ((1.0 - t) * m_Radii[i] + t * m_Radii[a]);
            particle.width = size;
            particle.height = size;
            particle.angle = ((1.0 - t) * m_Angles[i] + t * m_Angles[a] + m_RandomAngles[k]) * kSmokeDegrees;
            const double o = SmokeMin1(t * m_Opacities[a] + (1.0 - t) * m_Opacities[i]);
            const double e = SmokeMin1(t * m_Densities[a] + (1.0 - t) * m_Densities[i]);
            particle.tint = {o, o, o, e};
            particle.colour = m_Color;
            if (s_SmokeBillboards != nullptr && m_Billboards[k] != nullptr)
            {
                s_SmokeBillboards->Apply(m_Billboards[k], particle, true);
            }
            s += step;
            // The margin below 1 absorbs rounding: six additions of 1/6 can end just under 1, and
            // an exact test would then place a seventh particle.
            if (s >= 0.99)
            {
                break;
            }
        }
    }
    LimitScreenShare();
}

int32_t smokegraphics::GetDrawnCount() const
{
    int32_t drawn = 0;
    for (const smokegraphics_particle& particle : m_Particles)
    {
        drawn += IsDrawn(particle) ? 1 : 0;
    }
    return drawn;
}

// Measures against the viewer as it is now, while the limit was applied with the viewer of the
// last placement. After smokegraphics_SetViewer the result can therefore exceed kScreenShareLimit
// until the next chain message.
double smokegraphics::GetDrawnScreenShare() const
{
    double share = 0.0;
    for (const smokegraphics_particle& particle : m_Particles)
    {
        share += IsDrawn(particle) ? ScreenShare(particle.position, particle.width) : 0.0;
    }
    return share;
}

void smokegraphics_SetViewer(const qzvector3d& position, double windowHeight)
{
    s_ViewerPosition = position;
    s_ViewerWindowHeight = windowHeight > 0.0 ? windowHeight : 0.0; // NaN too
}

void smokegraphics_HideAll()
{
    // The flag keeps later chain messages from placing particles again; the loop deals with those
    // already placed.
    s_SmokeOff = true;
    for (smokegraphics* node : SmokeNodes())
    {
        for (int32_t k = 0; k < int32_t(node->m_Particles.count); ++k)
        {
            node->m_Particles[k].tint = {};
            node->m_Particles[k].colour = {};
            node->SetShown(k, false);
        }
    }
}

void smokegraphics_ShowAll()
{
    s_SmokeOff = false;
    for (smokegraphics* node : SmokeNodes())
    {
        for (int32_t k = 0; k < int32_t(node->m_Particles.count); ++k)
        {
            // Sets only the flag and leaves tint and colour alone. After smokegraphics_HideAll
            // these are zero, so nothing is seen until UpdateParticles fills them again.
            node->SetShown(k, true);
        }
    }
}
