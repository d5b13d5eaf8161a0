/*
 * Gathers the state of a body and its model and writes it to a message pump, one record per
 * quantity. GetStates, SetStates and GetDerivatives carry two filtered values, climb and airspeed,
 * through the integration; WriteMessages sends results of both beside the body's motion, the
 * channels, lever positions, contact, events and particles. CopyChannels, SetDisplayValue,
 * SetSummary and AddParticle only store data that a later WriteMessages or Compute picks up.
 * Compute fills the debug display. RegisterMessages has to come before WriteMessages, because it
 * fills the ids the records are sent under.
 */
#include "physics/signal/telemetry.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzrandom.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzdebugdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The order in which the kind ids are computed; the receiving side relies on the names registered after them.
constexpr uint32_t kRegisteredKinds[] = {5,  31, 6,  39, 7,  8,  9,  10, 11, 12, 13, 17, 34, 14, 15, 21,
                                         19, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 35, 36, 37, 38};

// The body quantities the hub reads; a telemetry without a body reads a body at rest at the origin.
struct BodyState
{
    qzvector3d position;
    qzvector3d velocity;
    qzvector3d acceleration;
    qzvector3d angularVelocity;
    qzquaterniond orientation;
    qzvector3d axisX = {1.0, 0.0, 0.0};
    qzvector3d axisY = {0.0, 1.0, 0.0};
    qzvector3d axisZ = {0.0, 0.0, 1.0};
    // Offset of the body's reference point from the model's origin, in body axes; WriteMessages
    // subtracts it to get back to the origin.
    qzvector3d r0;
};

// Returns a snapshot by value, so callers need no null check of their own and work on one
// consistent set of quantities.
BodyState ReadBody(const rigidbody* body)
{
    BodyState state;
    if (body != nullptr)
    {
        state.position = body->GetPosition();
        state.velocity = body->GetVelocity();
        state.acceleration = body->GetAcceleration();
        state.angularVelocity = body->GetAngularVelocity();
        state.orientation = body->GetOrientation();
        state.axisX = body->GetAxisX();
        state.axisY = body->GetAxisY();
        state.axisZ = body->GetAxisZ();
        state.r0 = body->GetR0();
    }
    return state;
}

// c.x·x + c.y·y + c.z·z: body-frame coefficients along the world axes of the body.
qzvector3d AlongAxes(const BodyState& body, const qzvector3d& c)
{
    return qzbodymath_Add(qzbodymath_Add(qzbodymath_Scale(body.axisX, c.x), qzbodymath_Scale(body.axisY, c.y)),
                          qzbodymath_Scale(body.axisZ, c.z));
}

uint32_t ID(int32_t id)
{
    // Ids are stored signed but the pump takes them unsigned; the conversion keeps the bit
    // pattern.
    return static_cast<uint32_t>(id);
}
} // namespace

void telemetry::DeclareMembers(qztype& type)
{
    static constexpr qzstring_view kValueNames[8] = {"Value0", "Value1", "Value2", "Value3",
                                                     "Value4", "Value5", "Value6", "Value7"};
    static constexpr qzstring_view kNameNames[8] = {"Name0", "Name1", "Name2", "Name3",
                                                    "Name4", "Name5", "Name6", "Name7"};
    static constexpr qzstring_view kSpeedNames[4] = {"RotationSpeed0", "RotationSpeed1", "RotationSpeed2",
                                                     "RotationSpeed3"};
    type.AddMember(qzmember_DeclareReference("Body", &telemetry::m_Body, 0x10000));
    // The numbered properties are elements of arrays: each descriptor holds its element's offset.
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t offset = qzmember_OffsetOf(&telemetry::m_Values) + i * int32_t(sizeof(qzgetinput<double>));
        type.AddMember(qzmemory_Create<qzmember_input<double>>(kValueNames[i], 0x4000000, offset));
    }
    for (int32_t i = 0; i < 8; ++i)
    {
        const int32_t offset = qzmember_OffsetOf(&telemetry::m_Names) + i * int32_t(sizeof(qzstring));
        type.AddMember(qzmemory_Create<qzmember_value<qzstring>>(kNameNames[i], 0, offset));
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        const int32_t offset =
            qzmember_OffsetOf(&telemetry::m_RotationSpeeds) + i * int32_t(sizeof(qzgetinput<double>));
        type.AddMember(qzmemory_Create<qzmember_input<double>>(kSpeedNames[i], 0x4000000, offset));
    }
    type.AddMember(qzmember_Declare("CompensatedVariometer", &telemetry::m_CompensatedVariometer, 0));
    type.AddMember(qzmember_Declare("Airspeed", &telemetry::m_Airspeed, 0x4000000));
    type.AddMember(qzmember_Declare("CopilotPosition", &telemetry::m_CopilotPosition, 0x4000000));
    type.AddMember(qzmember_Declare("PowerPosition", &telemetry::m_PowerPosition, 0x4000000));
    type.AddMember(qzmember_Declare("FlapPosition", &telemetry::m_FlapPosition, 0x4000000));
    type.AddMember(qzmember_Declare("GearPosition", &telemetry::m_GearPosition, 0x4000000));
    type.AddMember(qzmember_Declare("BrakePosition", &telemetry::m_BrakePosition, 0x4000000));
    type.AddMember(qzmember_Declare("AirbrakePosition", &telemetry::m_AirbrakePosition, 0x4000000));
    type.AddMember(qzmember_Declare("WinchIsConnected", &telemetry::m_WinchIsConnected, 0x4000000));
    type.AddMember(qzmember_Declare("LookAtPosition", &telemetry::m_LookAtPosition, 0));
    type.AddMember(qzmember_Declare("FlapPositions", &telemetry::m_FlapPositions, 0));
    type.SetCategory(0);
}

QZ_REGISTER_TYPE(telemetry);

telemetry::telemetry()
{
    SetTelemetry(this);
    // State 0 is the variometer and state 1 the filtered airspeed. GetStates, SetStates and
    // GetDerivatives must keep this count and order.
    SetContinuousStateCount(2);
    m_NoiseTable.Resize(kNoiseTableSize);
    // A failed Resize leaves the table short. The component stays usable without it, since
    // GetNoise checks the same count and then answers 0.
    if (m_NoiseTable.GetCount() != kNoiseTableSize)
    {
        qzsysdebug::Debug(true, "telemetry", "(out of memory for the noise table)\n");
        return;
    }
    // Cubes of uniform values in [-1, 1): small noise is more frequent than large.
    for (double& entry : m_NoiseTable)
    {
        // A uniform 0.75 becomes 0.5 here and is stored as 0.125; the cube keeps the sign and the
        // range.
        const double r = 2.0 * qzrandomgenerator::ToUniform(qzrandom_generator.Next()) - 1.0;
        entry = r * r * r;
    }
}

telemetry::~telemetry() = default;

void telemetry::GetStates(double* y)
{
    y[0] = m_Variometer;
    y[1] = m_FilteredAirspeed;
}

void telemetry::SetStates(double, const double* y)
{
    m_Variometer = y[0];
    m_FilteredAirspeed = y[1];
    // Each evaluation starts without contact; GetDerivatives latches whatever was seen since into
    // m_ContactFlag, the copy that WriteMessages sends.
    m_ContactSeen = false;
}

void telemetry::GetDerivatives(double t, const double*, double* dy)
{
    if (m_CompensatedVariometer)
    {
        const BodyState body = ReadBody(m_Body);
        // Rate of the total-energy height h + |v − w|²/(2g), the wind taken as steady, filtered with 1 s.
        qzvector3d wind;
        if (qzwindinterface* source = qzwindinterface::GetCurrent())
        {
            // The id keys the wind request to the model's air data, with -1 standing in when there
            // is none. Without a current source the wind keeps its default value.
            const int32_t objectID = GetAirData() != nullptr ? GetAirData()->GetObjectID() : -1;
            source->GetWind(wind, t, body.position, 0, objectID, 0.001);
        }
        const qzvector3d relative = qzbodymath_Subtract(body.velocity, wind);
        // Differentiating the energy height gives (v − w)·a / g plus the climb rate; subtracting
        // the state makes it a 1 s lag. Example: 30 m/s forward, slowing by 1 m/s² while climbing
        // at 3 m/s, gives about −3.06 + 3 = −0.06, so height bought with speed hardly shows as
        // climb.
        dy[0] = qzbodymath_Dot(relative, body.acceleration) * kInverseGravity + body.velocity.z - m_Variometer;
    }
    else
    {
        // The climb rate alone: copying the whole body record cost more than the rest of this call.
        const double climb = m_Body != nullptr ? m_Body->GetVelocity().z : 0.0;
        // The factor 10 makes this a 0.1 s lag, ten times quicker than the compensated branch: a
        // climb of 2 m/s against a state of 0 gives a rate of 20.
        dy[0] = 10.0 * (climb - m_Variometer);
    }
    // A 1 s lag behind the measured airspeed; WriteMessages uses the remaining difference as the
    // airspeed trend.
    dy[1] = m_Airspeed.Get() - m_FilteredAirspeed;
    // Every SetStates runs before any Compute, and this after all of them: the flag covers this evaluation.
    m_ContactFlag = m_ContactSeen;
}

void telemetry::Compute(double)
{
    qzdebugdraw& draw = qzdebugdraw::Get();
    if (draw.IsDrawing())
    {
        // While drawing, each call replaces the previous lines and rows, so both are emptied
        // before anything is added.
        draw.ClearLines();
        draw.ClearRows();
    }
    else if (draw.GetRowCount() >= qzdebugdraw::kMaxRows)
    {
        // Without drawing nothing clears the rows, and a full table drops every further row: none is worth building.
        return;
    }

    const BodyState body = ReadBody(m_Body);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Only the first four of the eight name and value pairs get a row here.
        qzdebugdraw_Text(m_Names[i], m_Values[i].Get(), m_BlankLabel);
    }
    // Built once: converting the literals every sub-step cost more than the rest of this component.
    static const qzstring kWingspan("Wingspan");
    static const qzstring kTotalMass("Total Mass");
    static const qzstring kCentreOfGravity("CG");
    static const qzstring kAcceleration("acc");
    static const qzstring kMetre("m");
    static const qzstring kKilogram("kg");
    static const qzstring kGravity("g");
    qzdebugdraw_Text(kWingspan, m_Wingspan, kMetre);
    qzdebugdraw_Text(kTotalMass, m_TotalMass, kKilogram);
    qzdebugdraw_Text(kCentreOfGravity, m_CentreOfGravity.x, kMetre);
    // Acceleration along the body's own Z axis in units of g, so 9.81 m/s² reads about 1. It is
    // the rate of change of velocity, without gravity added: steady level flight reads 0.
    qzdebugdraw_Text(kAcceleration, qzbodymath_Dot(body.acceleration, body.axisZ) * kInverseGravity, kGravity);
    // An empty label, value 0 and empty unit close this component's block of rows.
    qzdebugdraw_Text(m_BlankLabel, 0.0, m_BlankLabel);

    // The rows above are added even when nothing is drawn, as long as the table has room; the
    // lines below are wanted only while drawing.
    if (!draw.IsDrawing())
    {
        return;
    }
    // The centre of gravity in the world: its offset from the body's reference point, in body axes.
    const qzvector3d e = m_Body != nullptr ? m_Body->ModelToBody(m_CentreOfGravity) : m_CentreOfGravity;
    // ModelToBody answers in body axes, so the offset has to be turned along the world axes of the
    // body before it is added to the position.
    const qzvector3d p = qzbodymath_Add(body.position, AlongAxes(body, e));
    const qzdebugdraw_colour white;
    for (const qzvector3d& axis : {body.axisX, body.axisY, body.axisZ})
    {
        const qzvector3d half = qzbodymath_Scale(axis, 0.5);
        qzdebugdraw_Line(qzbodymath_Subtract(p, half), qzbodymath_Add(p, half), white);
    }
}

void telemetry::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, "telemetry", "WARNING: telemetry %s has no Body; the model reports a body at rest\n",
                          GetName());
    }
}

void telemetry::CopyChannels(const float (&values)[kChannelCount], const uint64_t (&keys)[kChannelCount])
{
    CopyChannels(values, keys, kChannelCount);
}

void telemetry::CopyChannels(const float* values, const uint64_t* keys, uint32_t count)
{
    // The receiver fills a few channels every sub-step: only the channels a longer table left behind are cleared.
    count = std::min(count, kChannelCount);
    // With a count of 0 neither pointer is read.
    for (uint32_t i = 0; i < count; ++i)
    {
        m_ChannelValues[i] = values[i];
        m_ChannelKeys[i] = keys[i];
    }
    // If the last call wrote 5 channels and this one 3, entries 3 and 4 are zeroed. Entries beyond
    // the last count are zero already, so nothing else needs touching.
    for (uint32_t i = count; i < m_ChannelsWritten; ++i)
    {
        m_ChannelValues[i] = 0.0f;
        m_ChannelKeys[i] = 0;
    }
    m_ChannelsWritten = count;
}

// Linear interpolation between neighbouring table entries, repeating every 256 units of x. The
// same x gives the same value for as long as the table lives.
double telemetry::GetNoise(double x) const
{
    // Infinity and not-a-number must stop here: they have no integer part that could be converted
    // to an index.
    if (!std::isfinite(x) || m_NoiseTable.GetCount() != kNoiseTableSize)
    {
        return 0.0;
    }
    // The integer part taken as a 32-bit value, so only its residue modulo 256 matters.
    const double whole = std::trunc(x);
    const double f = x - whole;
    // For x = 258.25, whole is 258, f is 0.25 and k is 2, giving 0.75 of entry 2 plus 0.25 of
    // entry 3. The mask on k + 1 makes entry 255 blend into entry 0, so the pattern has no jump
    // where it repeats.
    const uint32_t k = static_cast<uint32_t>(static_cast<int64_t>(std::fmod(whole, 256.0))) & 255u;
    return (1.0 - f) * m_NoiseTable[k] + f * m_NoiseTable[(k + 1) & 255u];
}

void telemetry::SetDisplayValue(uint32_t i, double value)
{
    // An index from 4 on is ignored.
    if (i < 4)
    {
        m_DisplayValues[i] = value;
    }
}

// The centre of gravity is expected in model coordinates, because Compute passes it through
// ModelToBody.
void telemetry::SetSummary(double totalMass, const qzvector3d& centreOfGravity, double wingspan)
{
    m_TotalMass = totalMass;
    m_CentreOfGravity = centreOfGravity;
    m_Wingspan = wingspan;
}

// Queues a point for the next WriteMessages, which empties the queue. Answers false and drops the
// point when the queue is full; this limit also keeps the byte buffer in WriteMessages large
// enough.
bool telemetry::AddParticle(double x, double y, double strength)
{
    if (m_ParticleCount >= kMaxParticles)
    {
        return false;
    }
    // The strength travels in the third component, z.
    m_Particles[m_ParticleCount++] = {x, y, strength};
    return true;
}

// Piecewise linear lookup of f in a table whose x values must ascend, held at the first and last y
// outside it. With points (0, 0), (1, 10) and (3, 20), f = 2 gives g = 0.5 and the result 15. An
// empty table returns f unchanged, and a single point returns its y for every f.
double telemetry::MapFlap(const qzlist<qzvector2d>& table, double f)
{
    const uint64_t n = table.GetCount();
    if (n == 0)
    {
        return f;
    }
    double m = 0.0;
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        // Two points with the same x can never satisfy both comparisons, so the division below
        // does not meet a zero width.
        if (table[i].x <= f && f < table[i + 1].x)
        {
            const double g = (f - table[i].x) / (table[i + 1].x - table[i].x);
            m = (1.0 - g) * table[i].y + g * table[i + 1].y;
        }
    }
    // Written as a negated comparison so that not-a-number also lands here and gives the first y.
    if (!(f > table[0].x))
    {
        m = table[0].y;
    }
    if (f >= table[n - 1].x)
    {
        m = table[n - 1].y;
    }
    return m;
}

void telemetry::RegisterMessages(qzmodel& model)
{
    RegisterMessageIDs(model.GetModelID(), model);
}

void telemetry::RegisterKindIDs(int32_t modelIndex)
{
    for (uint32_t kind : kRegisteredKinds)
    {
        // The array is indexed by the kind number itself, so a kind that WriteMessages sends must
        // also appear in kRegisteredKinds to have an id.
        m_KindIDs[kind] = static_cast<int32_t>(qzmessagepump::MakeID(static_cast<uint32_t>(modelIndex), kind));
    }
}

// The kind ids are computed from the model index alone, whereas these two are looked up by text: a
// component named T asks for "T.Vario". The kinds go first because the receiving side relies on
// that order.
void telemetry::RegisterMessageIDs(int32_t modelIndex, qzmessage_names& names)
{
    RegisterKindIDs(modelIndex);
    m_VarioID = names.GetMessageID(GetName().Concat(".Vario"));
    m_SplashID = names.GetMessageID(GetName().Concat(".SplashCreateParticle"));
}

void telemetry::WriteMessages(qzmessagepump& pump)
{
    const BodyState body = ReadBody(m_Body);
    const double airspeed = m_Airspeed.Get();
    m_NegatedYawRate = -body.angularVelocity.z;
    // With a steady gain of 2 m/s every second the 1 s filter ends up 2 m/s behind, so this
    // difference settles at the airspeed's rate of change.
    m_AirspeedTrend = airspeed - m_FilteredAirspeed;
    m_VariometerCopy = m_Variometer;

    // A record that does not fit is dropped alone; every later one is still attempted.
    const qzvector3d w = AlongAxes(body, body.r0);
    const qzvector3d origin = qzbodymath_Subtract(body.position, w);
    // The origin moves with the rotating body. At a yaw rate of 1 rad/s with w = (2, 0, 0), the
    // cross product is (0, 2, 0), which is taken off the body's velocity.
    const qzvector3d originVelocity = qzbodymath_Subtract(body.velocity, qzbodymath_Cross(body.angularVelocity, w));
    pump.SendPositionVelocity(ID(m_KindIDs[5]), origin, ID(m_KindIDs[6]), originVelocity);
    // LookAtPosition is measured from the model's origin, so r0 comes off before the turn into
    // world axes; a LookAtPosition of zero gives the origin itself.
    const qzvector3d lookAt =
        qzbodymath_Add(body.position, AlongAxes(body, qzbodymath_Subtract(m_LookAtPosition, body.r0)));
    pump.SendPositionVelocity(ID(m_KindIDs[31]), lookAt, ID(m_KindIDs[6]), originVelocity);
    pump.SendVector3(ID(m_KindIDs[39]), body.acceleration);
    // Through the matrix and back: the receiver expects the canonical quaternion of the attitude.
    pump.SendQuaternion(ID(m_KindIDs[7]), qzquaterniond::FromMatrix3d(qzmatrix3d::FromQuaternion(body.orientation)));
    pump.SendVector3(ID(m_KindIDs[8]), body.angularVelocity);
    pump.SendFloat64(ID(m_KindIDs[9]), m_Variometer);
    // The same value as the record before, sent again under the id looked up by name.
    pump.SendFloat64(ID(m_VarioID), m_Variometer);
    pump.SendFloat64(ID(m_KindIDs[19]), m_AirbrakeDeployment);
    pump.SendFloat64(ID(m_KindIDs[35]), m_NegatedYawRate);
    pump.SendFloat64(ID(m_KindIDs[36]), m_AirspeedTrend);
    pump.SendFloat64(ID(m_KindIDs[37]), m_VariometerCopy);
    pump.SendVector3(ID(m_KindIDs[38]), GetAirData() != nullptr ? GetAirData()->GetWind() : qzvector3d{});
    // Both tables go out at full length whatever the number of channels in use, which is why
    // CopyChannels has to zero the entries left over.
    pump.SendBytes(ID(m_KindIDs[22]), m_ChannelValues, sizeof(m_ChannelValues));
    pump.SendBytes(ID(m_KindIDs[23]), m_ChannelKeys, sizeof(m_ChannelKeys));
    pump.SendFloat64(ID(m_KindIDs[25]), airspeed);

    // The entries refer to the inputs instead of copying them. An unconnected input sends no
    // record at all, rather than a zero.
    const struct
    {
        const qzgetinput<double>& input;
        uint32_t kind;
    } positions[] = {{m_CopilotPosition, 26}, {m_PowerPosition, 27}};

    for (const auto& entry : positions)
    {
        if (entry.input.IsConnected())
        {
            pump.SendFloat64(ID(m_KindIDs[entry.kind]), entry.input.Get());
        }
    }
    if (m_FlapPosition.IsConnected())
    {
        // The flap is handled apart from the other levers because its value passes through the
        // FlapPositions table first.
        pump.SendFloat64(ID(m_KindIDs[28]), MapFlap(m_FlapPositions, m_FlapPosition.Get()));
    }

    const struct
    {
        const qzgetinput<double>& input;
        uint32_t kind;
    } levers[] = {{m_GearPosition, 29}, {m_BrakePosition, 30}, {m_AirbrakePosition, 32}, {m_WinchIsConnected, 33}};

    for (const auto& entry : levers)
    {
        if (entry.input.IsConnected())
        {
            pump.SendFloat64(ID(m_KindIDs[entry.kind]), entry.input.Get());
        }
    }

    // Sent on every call, with or without contact; the first number is the flag latched by
    // GetDerivatives.
    pump.SendFourDoubles(ID(m_KindIDs[17]), m_ContactFlag ? 1.0 : 0.0, m_ContactPoint.x, m_ContactPoint.y,
                         m_ContactPoint.z);
    // Events and particles are consumed even when their record was dropped: a full pump must not replay them.
    if (m_Crash)
    {
        // The flag is cleared once sent, so one crash gives one event.
        pump.SendEvent(ID(m_KindIDs[14]));
        m_Crash = false;
    }
    if (m_SecondCrash)
    {
        pump.SendEvent(ID(m_KindIDs[15]));
        m_SecondCrash = false;
    }
    pump.SendFourDoubles(ID(m_KindIDs[34]), m_DisplayValues[0], m_DisplayValues[1], m_DisplayValues[2],
                         m_DisplayValues[3]);
    if (m_ParticleCount > 0)
    {
        // int32 count, int32 2, float32 1.0, then (x, y, strength) as float32 per point.
        uint8_t bytes[12 * (kMaxParticles + 1)];
        // The header and each point take 12 bytes, so three particles make 48: the counts at 0 to
        // 7, the 1.0 at 8 to 11 and the points at 12, 24 and 36.
        const int32_t header[2] = {static_cast<int32_t>(m_ParticleCount), 2};
        const float one = 1.0f;
        std::memcpy(bytes, header, sizeof(header));
        std::memcpy(bytes + 8, &one, sizeof(one));
        for (uint32_t i = 0; i < m_ParticleCount; ++i)
        {
            const float point[3] = {static_cast<float>(m_Particles[i].x), static_cast<float>(m_Particles[i].y),
                                    static_cast<float>(m_Particles[i].z)};
            std::memcpy(bytes + 12 * (i + 1), point, sizeof(point));
        }
        pump.SendBytesMarked(ID(m_KindIDs[21]), bytes, 12 * (m_ParticleCount + 1));
        m_ParticleCount = 0;
    }
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (m_RotationSpeeds[i].IsConnected())
        {
            // The four rotation speeds use the consecutive kinds 10 to 13.
            pump.SendFloat64(ID(m_KindIDs[10 + i]), m_RotationSpeeds[i].Get());
        }
    }
}
