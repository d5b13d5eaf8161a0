/*
 * Turns one message record into changes of a scene model's state. ReceiveMessage first offers the
 * record to the model's own queue; what the queue declines is sorted by kind, checked against the
 * length FixedSize demands, then stored. VectorField and FloatField serve both of those steps, so
 * length check and copy agree. Splash contacts vary in length and are checked and stored by
 * ReceiveSplashContact. False means a malformed record; ignored kinds and refused values still
 * count as received.
 */
#include "physics/bodies/qzquaternion.h"
#include "physics/collision/qzcollision.h"
#include "physics/model/qzmodel.h"
#include "scene/models/qzscenemodel.h"

#include <cmath>
#include <cstring>

namespace
{
// clang-format off
enum : uint32_t
{
    // Values are the low 16 bits of a message identifier. 10 to 13 are one run of rotation kinds,
    // which ReceiveMessage turns into index 0 to 3 by subtraction; kFixedKinds is the first value
    // past the fixed range.
    kPosition = 5, kVelocity = 6, kOrientation = 7, kAngularRate = 8, kVario = 9,
    kRotation0 = 10, kRotation3 = 13, kCrash = 14, kCrashSecond = 15, kWaterEvent = 16, kKind17 = 17,
    kCamera = 18, kKind19 = 19, kTime = 20, kSplash = 21, kInputValues = 22, kInputKeys = 23,
    kAirspeed = 25, kCopilot = 26, kPower = 27, kFlap = 28, kGear = 29, kBrake = 30, kLookPosition = 31,
    kAirbrake = 32, kWinch = 33, kKind34 = 34, kTurnRate = 35, kAirspeedDelta = 36, kVarioPrevious = 37,
    kKind38 = 38, kAcceleration = 39, kFixedKinds = 1024,
};

// clang-format on

constexpr uint32_t kSplashHeader = 12; // point count, contact kind, strength
constexpr uint32_t kSplashPoint = 12;  // three float32

// The one float64 each of these kinds carries, and where it goes.
double qzscenemodel_state::*FloatField(uint32_t kind)
{
    // A kind listed here gets both its 8-byte length check in FixedSize and its store in
    // ReceiveMessage without further code.
    switch (kind)
    {
    case kVario:
        return &qzscenemodel_state::vario;
    case kKind19:
        return &qzscenemodel_state::kind19_value;
    case kAirspeed:
        return &qzscenemodel_state::airspeed;
    case kCopilot:
        return &qzscenemodel_state::copilot_position;
    case kPower:
        return &qzscenemodel_state::power_position;
    case kFlap:
        return &qzscenemodel_state::flap_position;
    case kGear:
        return &qzscenemodel_state::gear_position;
    case kBrake:
        return &qzscenemodel_state::brake_position;
    case kAirbrake:
        return &qzscenemodel_state::airbrake_position;
    case kWinch:
        return &qzscenemodel_state::winch_connected;
    case kTurnRate:
        return &qzscenemodel_state::turn_rate;
    case kAirspeedDelta:
        return &qzscenemodel_state::airspeed_delta;
    case kVarioPrevious:
        return &qzscenemodel_state::vario_previous;
    default:
        return nullptr;
    }
}

// The vector kinds, with whether a value that is not finite is refused.
qzvector3d qzscenemodel_state::*VectorField(uint32_t kind, bool& checked)
{
    checked = true;
    switch (kind)
    {
    case kPosition:
        return &qzscenemodel_state::position;
    case kVelocity:
        return &qzscenemodel_state::velocity;
    case kAngularRate:
        return &qzscenemodel_state::angular_rate;
    case kLookPosition:
        return &qzscenemodel_state::look_position;
    case kAcceleration:
        return &qzscenemodel_state::acceleration;
    case kKind38:
        // Stored even when not finite, so readers of kind38_vector cannot rely on finite numbers.
        checked = false;
        return &qzscenemodel_state::kind38_vector;
    default:
        return nullptr;
    }
}

// The payload bytes a kind must carry; -1 for kinds without a fixed length (the contact kind, ignored kinds).
int64_t FixedSize(uint32_t kind)
{
    bool checked = false;
    if (FloatField(kind) != nullptr || (kind >= kRotation0 && kind <= kRotation3))
    {
        return 8;
    }
    if (VectorField(kind, checked) != nullptr)
    {
        return 24;
    }
    switch (kind)
    {
    case kOrientation:
    case kKind17:
    case kKind34:
        return 32;
    case kCrash:
    case kCrashSecond:
    case kWaterEvent:
        return 0;
    case kCamera:
        return qzscenemodel_camera::kRecordSize;
    case kTime:
        return 16;
    case kInputValues:
        return qzscenemodel_state::kInputCount * 4;
    case kInputKeys:
        return qzscenemodel_state::kInputCount * 8;
    default:
        // ReceiveMessage skips its length test for a negative size: the splash reader checks its
        // own, and for the other kinds here no payload is read.
        return -1;
    }
}

qzvector3d ReadMessageVector(const uint8_t* payload)
{
    double v[3];
    std::memcpy(v, payload, sizeof(v));
    return qzvector3d{v[0], v[1], v[2]};
}
} // namespace

bool qzscenemodel::ReceiveMessage(uint32_t identifier, const uint8_t* payload, int32_t recordLength)
{
    // recordLength counts 8 bytes besides the payload: a position record is 32 long, giving size
    // 24. Below 8 the unsigned subtraction would wrap to a huge size.
    if (recordLength < 8)
    {
        return false;
    }
    const uint32_t size = uint32_t(recordLength) - 8;
    // A message the model queues ends here and leaves state untouched.
    if (model != nullptr && model->QueueMessage(int32_t(identifier), size, payload))
    {
        return true;
    }
    // The upper 16 bits take no part: 0x00030005 is kind 5, a position.
    const uint32_t kind = identifier & 0xFFFFu;
    if (kind >= kFixedKinds)
    {
        return true; // named messages are for the model's nodes and sounds alone
    }
    const int64_t fixedSize = FixedSize(kind);
    // The fixed-size copies further down rely on this test and do not check the length again.
    // Kinds of size 0 must come without a payload.
    if (fixedSize >= 0 && fixedSize != int64_t(size))
    {
        return false;
    }
    bool checked = false;
    if (qzvector3d qzscenemodel_state::*field = VectorField(kind, checked))
    {
        const qzvector3d value = ReadMessageVector(payload);
        if (checked && qzvector3d_IsInvalid(value))
        {
            // The old vector stays and only the status tells of the refusal.
            state.status = qzscenemodel_state::kStatusInvalidValue;
            return true;
        }
        state.*field = value;
        return true;
    }
    if (double qzscenemodel_state::*field = FloatField(kind))
    {
        // Copied bit for bit, with no test for NaN or infinity, unlike the checked vectors.
        std::memcpy(&(state.*field), payload, 8);
        return true;
    }
    switch (kind)
    {
    case kOrientation:
    {
        double q[4];
        std::memcpy(q, payload, sizeof(q));
        if (qzquaternion_IsInvalid(q))
        {
            state.status = qzscenemodel_state::kStatusInvalidValue;
        }
        else
        {
            state.orientation = qzquaterniond{q[0], q[1], q[2], q[3]};
        }
        return true;
    }
    case kCrash:
        state.status = 1;
        return true;
    case kCrashSecond:
        state.status = 2;
        return true;
    case kKind17:
    {
        double v[4];
        std::memcpy(v, payload, sizeof(v));
        // NaN != 0.0 is true, so without the isnan test a NaN would set the flag.
        state.kind17_flag = !std::isnan(v[0]) && v[0] != 0.0 ? 1 : 0;
        state.kind17_values = qzvector3d{v[1], v[2], v[3]};
        return true;
    }
    case kCamera:
    {
        // A camera sent twice before the frame empties the list (a placement publishes the state at once) is
        // kept once: the model's cameras are told apart by their number.
        const qzscenemodel_camera camera = qzscenemodel_camera::Read(payload);
        for (qzscenemodel_camera& kept : state.cameras)
        {
            if (kept.number == camera.number)
            {
                kept = camera;
                return true;
            }
        }
        state.cameras.PushBack(camera);
        return true;
    }
    case kSplash:
        return ReceiveSplashContact(payload, size);
    case kInputValues:
        std::memcpy(state.input_values, payload, sizeof(state.input_values));
        return true;
    case kInputKeys:
        std::memcpy(state.input_keys, payload, sizeof(state.input_keys));
        return true;
    case kKind34:
        std::memcpy(state.kind34_values, payload, sizeof(state.kind34_values));
        return true;
    default:
        break;
    }
    if (kind >= kRotation0 && kind <= kRotation3)
    {
        qzscenemodel_rotationevent event;
        // Kind 12 gives index 2. Events are appended, so repeated messages of one kind are kept in
        // order of arrival.
        event.index = kind - kRotation0;
        std::memcpy(&event.value, payload, 8);
        state.rotation_events.PushBack(event);
    }
    // The time header, the water event and the unused kinds change nothing.
    return true;
}

bool qzscenemodel::ReceiveSplashContact(const uint8_t* payload, uint32_t size)
{
    // Also keeps the subtraction of kSplashHeader further down from wrapping.
    if (size < kSplashHeader)
    {
        return false;
    }
    uint32_t count = 0;
    std::memcpy(&count, payload, 4);
    // The payload must end exactly with its last point. With size 50, (50 - 12) / 12 is 3, so a
    // count of 3 passes the first test, but 12 + 36 is 48 and the record is refused; size 48 is
    // accepted. A count of 0 needs size 12.
    if (uint64_t(count) > (size - kSplashHeader) / kSplashPoint ||
        kSplashHeader + uint64_t(count) * kSplashPoint != size)
    {
        return false;
    }
    if (state.splash_active == 0)
    {
        return true; // a repositioned model takes no contacts until the splash has drawn again
    }
    qzsplashcontact* contact = nullptr;
    // Entries with pending 0 are free for reuse, so the list grows only when all its contacts are
    // still waiting.
    for (qzsplashcontact& candidate : state.splash_contacts)
    {
        if (candidate.pending == 0)
        {
            contact = &candidate;
            break;
        }
    }
    if (contact == nullptr)
    {
        contact = state.splash_contacts.PushBack(qzsplashcontact());
    }
    std::memcpy(&contact->kind, payload + 4, 4);
    std::memcpy(&contact->strength, payload + 8, 4);
    contact->points.Clear();
    if (contact->points.capacity < count)
    {
        contact->points.Reserve(count);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        float p[3];
        std::memcpy(p, payload + kSplashHeader + uint64_t(i) * kSplashPoint, sizeof(p));
        contact->points.PushBack(qzsplashcontact::point{p[0], p[1], p[2]});
    }
    // Marks the entry as taken: the search above passes over it until pending is 0 again.
    contact->pending = 1;
    return true;
}
