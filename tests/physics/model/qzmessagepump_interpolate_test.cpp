/*
 * Tests the blending of two message pumps, each a byte buffer of records that hold one sample of a
 * model. The blend changes the target in place: a record marked for interpolation is mixed with
 * the records of the same id and type in the earlier pump, where weight 1 keeps the target and
 * weight 0 gives the earlier values. A simple search-based blend in the reference namespace serves
 * as the yardstick. Hand-computed cases come first, then damaged buffers, and last a randomized
 * comparison of both blends, byte for byte.
 */
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/qzquaternion.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmessagepump_interpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using ValueType = qzmessagepump::ValueType;

// The blend as it was before it paired records in one walk: every target record searches the whole earlier pump.
// Kept as the reference the paired walk must match byte for byte.
namespace reference
{
using ValueType = qzmessagepump::ValueType;

// Records give their type as a plain number, so the enum values are converted to serve as case
// labels.
constexpr uint32_t TypeOf(ValueType type)
{
    return static_cast<uint32_t>(type);
}

// Payload bytes a blend of this record reads and writes; 0 for kinds that are never blended.
uint32_t BlendedBytes(const qzmessagepump_record& record)
{
    // For the fixed kinds this is the size the kind needs, which can exceed what the record holds;
    // the caller has to compare it with record.size. For arrays it is rounded down to whole
    // elements: a Vector3Array of 32 bytes gives 24, and its last 8 bytes stay as they are. An
    // array smaller than one element gives 0 and is skipped.
    switch (record.GetType())
    {
    case TypeOf(ValueType::Float64):
        return 8;
    case TypeOf(ValueType::Vector3):
    case TypeOf(ValueType::Position):
        return 24;
    case TypeOf(ValueType::Quaternion):
        return 32;
    case TypeOf(ValueType::Float64Array):
        return record.size / 8 * 8;
    case TypeOf(ValueType::Vector3Array):
        return record.size / 24 * 24;
    case TypeOf(ValueType::BodyFrame):
        return qzmessagepump::kBodyFrameSize;
    default:
        return 0;
    }
}

// Payloads sit at 4-byte boundaries only, so values are copied out and back rather than addressed.
double ReadDouble(const uint8_t* at)
{
    double value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WriteDouble(uint8_t* at, double value)
{
    std::memcpy(at, &value, sizeof(value));
}

// Blends count doubles in place: r is the target and keeps weight a, s is the earlier sample. With
// a = 0.25, r = 10 and s = 2 the result is 2.5 + 1.5 = 4. Weights outside 0 to 1 are not clamped
// and extrapolate.
void BlendLinear(uint8_t* r, const uint8_t* s, uint32_t count, double a)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const double rv = ReadDouble(r + 8 * i);
        const double sv = ReadDouble(s + 8 * i);
        WriteDouble(r + 8 * i, a * rv + (1.0 - a) * sv);
    }
}

void BlendQuaternion(uint8_t* r, const uint8_t* s, double a)
{
    double q1[4];
    double q0[4];
    std::memcpy(q1, r, sizeof(q1));
    std::memcpy(q0, s, sizeof(q0));
    // The target's quaternion comes first and the earlier one second, so a = 1 yields the target,
    // as in BlendLinear. The result overwrites q1, a local copy, and is then copied back to the
    // payload.
    qzquaternion_Slerp(q1, q1, q0, a);
    std::memcpy(r, q1, sizeof(q1));
}

// The velocity record that directly follows a position record, or null when there is none of 24 bytes.
const uint8_t* FollowingVelocity(const uint8_t* data, uint64_t length, const qzmessagepump_record& position)
{
    // The velocity is found by its place right behind the position, not by its id. A missing
    // record, another type or a payload under 24 bytes gives null, and the caller then blends in a
    // straight line. The pointer leads into the pump's own data.
    qzmessagepump_record next;
    if (!qzmessagepump::ReadRecord(data, length, position.GetNextOffset(), next) ||
        next.GetType() != TypeOf(ValueType::Vector3) || next.size < 24)
    {
        return nullptr;
    }
    return data + next.GetPayloadOffset();
}

// Cubic Hermite through p0 (a = 0) and p1 (a = 1) with the end slopes m0 and m1; exact for any cubic.
void BlendHermite(uint8_t* r, const uint8_t* s, const uint8_t* rVelocity, const uint8_t* sVelocity, double a,
                  double span)
{
    // The parameter a runs from 0 to 1 while time runs over span, so a velocity becomes a slope in
    // a when multiplied by span. For p0 = 1, p1 = 3, no velocity and a = 0.25 the sum is 1 + 6 *
    // 0.0625 - 4 * 0.015625 = 1.3125, where a straight line would give 1.5.
    const double a2 = a * a;
    const double a3 = a2 * a;
    for (int i = 0; i < 3; ++i)
    {
        const double p0 = ReadDouble(s + 8 * i);
        const double m0 = span * ReadDouble(sVelocity + 8 * i);
        const double p1 = ReadDouble(r + 8 * i);
        const double m1 = span * ReadDouble(rVelocity + 8 * i);
        WriteDouble(r + 8 * i,
                    p0 + m0 * a + (-3.0 * p0 - 2.0 * m0 + 3.0 * p1 - m1) * a2 + (2.0 * p0 + m0 - 2.0 * p1 + m1) * a3);
    }
}

void BlendRecord(qzmessagepump& target, const qzmessagepump_record& r, const qzmessagepump& earlier,
                 const qzmessagepump_record& s, uint32_t bytes, double a, double span)
{
    // Only the target is written to. Its length and headers stay the same, so the offsets held in
    // r remain valid throughout the walk.
    uint8_t* rp = target.GetData() + r.GetPayloadOffset();
    const uint8_t* sp = earlier.GetData() + s.GetPayloadOffset();
    switch (r.GetType())
    {
    case TypeOf(ValueType::Position):
    {
        const uint8_t* rVelocity = FollowingVelocity(target.GetData(), target.GetLength(), r);
        const uint8_t* sVelocity = FollowingVelocity(earlier.GetData(), earlier.GetLength(), s);
        // Both samples need a velocity, because the curve takes a slope at each end.
        if (rVelocity != nullptr && sVelocity != nullptr)
        {
            BlendHermite(rp, sp, rVelocity, sVelocity, a, span);
        }
        else
        {
            BlendLinear(rp, sp, 3, a);
        }
        break;
    }
    case TypeOf(ValueType::Quaternion):
        BlendQuaternion(rp, sp, a);
        break;
    case TypeOf(ValueType::BodyFrame):
    {
        // Frames of different bodies share an id only by mistake; mixing them would draw nonsense.
        uint64_t rKey;
        uint64_t sKey;
        std::memcpy(&rKey, rp, sizeof(rKey));
        std::memcpy(&sKey, sp, sizeof(sKey));
        if (rKey == sKey)
        {
            // The payload has a 24-byte head of key and two more words, twelve doubles up to byte
            // 120, a quaternion up to 152 and three doubles up to 176. The head is not blended,
            // and the quaternion is turned by slerp because a linear mix would not keep its
            // length.
            BlendLinear(rp + 24, sp + 24, 12, a);
            BlendQuaternion(rp + 120, sp + 120, a);
            BlendLinear(rp + 152, sp + 152, 3, a);
        }
        break;
    }
    default:
        // Covers Float64, Vector3 and both array kinds, which are all plain rows of doubles.
        BlendLinear(rp, sp, bytes / 8, a);
        break;
    }
}

void Interpolate(qzmessagepump& target, double a, const qzmessagepump& earlier, double span)
{
    // Records are visited in order, so a position is blended with its velocity record's values before
    // that record is blended in turn.
    qzmessagepump_record r;
    for (uint64_t offset = 0; target.ReadRecord(offset, r); offset = r.GetNextOffset())
    {
        const uint32_t bytes = BlendedBytes(r);
        // Skips records without the flag, kinds that are not blended, and fixed kinds whose
        // payload is too short, such as a Quaternion of 16 bytes where 32 are needed.
        if (!r.IsInterpolated() || bytes == 0 || r.size < bytes)
        {
            continue;
        }
        earlier.ForEachRecord(
            [&](const qzmessagepump_record& s)
            {
                // A sample normally holds each id once; a second match is blended in as well.
                if (s.GetID() == r.GetID() && s.GetType() == r.GetType() && s.size >= bytes)
                {
                    // Repeated ids make the order count, since each match is mixed into the result
                    // of the one before. With a = 0.5, a target of 1 and matches 3 and 5, the
                    // value goes to 2 and then 3.5; the other way round it goes to 3 and ends at
                    // 3.
                    BlendRecord(target, r, earlier, s, bytes, a, span);
                }
            });
    }
}
} // namespace reference

// Payload values of the nth record of that id (bits 0-23); empty when there is none.
std::vector<double> Values(const qzmessagepump& pump, uint32_t id, int nth = 0)
{
    std::vector<double> values;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            // The count goes down only on records with the wanted id, as the id is compared first.
            // Once it has passed zero, later records of that id no longer match.
            if (record.GetID() == id && nth-- == 0)
            {
                values.resize(record.size / 8);
                std::memcpy(values.data(), pump.GetData() + record.GetPayloadOffset(), values.size() * 8);
            }
        });
    return values;
}

int CountRecords(const qzmessagepump& pump)
{
    int count = 0;
    pump.ForEachRecord([&](const qzmessagepump_record&) { ++count; });
    return count;
}

void SendArray(qzmessagepump& pump, uint32_t id, ValueType type, const std::vector<double>& values,
               bool interpolate = true)
{
    // ASSERT_TRUE needs a function returning void and leaves only this helper on failure. Type and
    // payload size are independent here, so the tests can also build records too short for their
    // kind.
    ASSERT_TRUE(pump.BeginMessage(id, interpolate, false, type, static_cast<uint32_t>(values.size() * 8)));
    pump.Append(values.data(), values.size() * 8);
}

// A body frame payload: key, 0, flag, twelve values, quaternion, three values.
void SendBodyFrame(qzmessagepump& pump, uint32_t id, uint64_t key, double base, const qzquaterniond& q)
{
    // The words 0 and 7 after the key are there to show that the head comes through a blend
    // unchanged, while base shifts all the blended linear values.
    ASSERT_TRUE(pump.BeginMessage(id, true, false, ValueType::BodyFrame, qzmessagepump::kBodyFrameSize));
    pump.AppendUInt64(key);
    pump.AppendUInt64(0);
    pump.AppendUInt64(7);
    for (int i = 0; i < 12; ++i)
    {
        pump.AppendDouble(base + i);
    }
    for (const double c : {q.w, q.x, q.y, q.z})
    {
        pump.AppendDouble(c);
    }
    for (int i = 0; i < 3; ++i)
    {
        pump.AppendDouble(base + 100 + i);
    }
}

qzquaterniond AboutZ(double angle)
{
    // A quaternion holds the cosine and sine of half the rotation angle, in the order w, x, y, z.
    return {std::cos(angle / 2), 0.0, 0.0, std::sin(angle / 2)};
}

// Rotations are equal when the quaternions are equal up to sign.
void ExpectSameQuaternion(const std::vector<double>& q, const std::vector<double>& r, double tolerance)
{
    ASSERT_EQ(q.size(), 4u);
    ASSERT_EQ(r.size(), 4u);
    // q and -q describe the same rotation, so r is flipped when the dot product is negative.
    // Without this, a correct result of opposite sign would fail.
    const double dot = q[0] * r[0] + q[1] * r[1] + q[2] * r[2] + q[3] * r[3];
    const double sign = dot < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(q[i], sign * r[i], tolerance) << i;
    }
}

// clang-format off
constexpr uint32_t kScalar = 0x21000, kVector = 0x21001, kArray = 0x21002, kVectors = 0x21003, kLone = 0x21004,
                   kBytes = 0x21005, kOrientation = 0x21006, kPosition = 0x21007, kVelocity = 0x21008,
                   kEarlierOnly = 0x21009, kFrame = 0x2100A, kCount = 0x2100B;

// clang-format on

// The later and the earlier sample of one model frame.
void FillSample(qzmessagepump& pump, bool later)
{
    // Both samples carry the same ids except kLone, found only in the later one, and kEarlierOnly,
    // found only in the earlier. That gives the tests a record without a counterpart on either
    // side.
    const double s = later ? 1.0 : 0.0;
    pump.SendFloat64(kScalar, later ? 10.0 : 2.0);
    pump.SendVector3(kVector, {later ? 1.0 : -1.0, 4.0 * s, 8.0});
    SendArray(pump, kArray, ValueType::Float64Array, {s, 2 * s, 3 * s, -s});
    SendArray(pump, kVectors, ValueType::Vector3Array, {s, s, s, -s, -s, -s});
    if (later)
    {
        pump.SendFloat64(kLone, 42.0);
    }
    else
    {
        pump.SendFloat64(kEarlierOnly, 13.0);
    }
    const double raw[2] = {later ? 5.0 : 6.0, 0.0};
    ASSERT_TRUE(pump.BeginMessage(kBytes, true, false, ValueType::Bytes, 16)); // the flag alone blends nothing
    pump.Append(raw, sizeof(raw));
    pump.SendQuaternion(kOrientation, AboutZ(later ? 1.0 : 0.2));
    // Both velocities are zero, so the position eases along an S-shaped curve instead of moving
    // evenly.
    pump.SendPositionVelocity(kPosition, {later ? 3.0 : 1.0, 0, 0}, kVelocity, {0, 0, 0});
    pump.SendEvent(kCount);
}
} // namespace

TEST(qzmessagepump_Interpolate, WeightOneKeepsTheTargetAndZeroCopiesTheEarlierSample)
{
    qzmessagepump later;
    FillSample(later, true);
    qzmessagepump earlier;
    FillSample(earlier, false);
    const uint64_t length = later.GetLength();

    qzmessagepump atOne = later;
    qzmessagepump_Interpolate(atOne, 1.0, earlier, 0.1);
    for (const uint32_t id : {kScalar, kVector, kArray, kVectors, kLone, kBytes, kVelocity})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Values(atOne, id), Values(later, id)); // 1·R + 0·S is R exactly
    }
    // The position is compared with a tolerance because at a = 1 the Hermite terms cancel only up
    // to rounding. At a = 0 the terms with a vanish, so the position can be compared exactly
    // below.
    EXPECT_NEAR(Values(atOne, kPosition)[0], 3.0, 1e-12);
    ExpectSameQuaternion(Values(atOne, kOrientation), Values(later, kOrientation), 1e-12);

    qzmessagepump atZero = later;
    qzmessagepump_Interpolate(atZero, 0.0, earlier, 0.1);
    for (const uint32_t id : {kScalar, kVector, kArray, kVectors, kVelocity, kPosition})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Values(atZero, id), Values(earlier, id));
    }
    ExpectSameQuaternion(Values(atZero, kOrientation), Values(earlier, kOrientation), 1e-12);
    EXPECT_EQ(Values(atZero, kLone), std::vector<double>{42.0}); // no counterpart: kept
    EXPECT_EQ(Values(atZero, kBytes), Values(later, kBytes));    // raw bytes: untouched
    EXPECT_TRUE(Values(atZero, kEarlierOnly).empty());           // not added
    // The blend neither adds nor removes records, so the length and the record count stay those of
    // the later sample.
    EXPECT_EQ(atZero.GetLength(), length);
    EXPECT_EQ(CountRecords(atZero), CountRecords(later));
}

TEST(qzmessagepump_Interpolate, BlendsEachValueKindLinearly)
{
    qzmessagepump target;
    FillSample(target, true);
    qzmessagepump earlier;
    FillSample(earlier, false);
    qzmessagepump_Interpolate(target, 0.25, earlier, 0.1);
    EXPECT_DOUBLE_EQ(Values(target, kScalar)[0], 0.25 * 10.0 + 0.75 * 2.0);
    // The target {1, 4, 8} and the earlier {-1, 0, 8} with weight 0.25 give -0.5, 1 and 8. The
    // values can be represented exactly in binary, which allows an exact comparison.
    EXPECT_EQ(Values(target, kVector), (std::vector<double>{0.25 - 0.75, 1.0, 8.0}));
    EXPECT_EQ(Values(target, kArray), (std::vector<double>{0.25, 0.5, 0.75, -0.25}));
    EXPECT_EQ(Values(target, kVectors), (std::vector<double>{0.25, 0.25, 0.25, -0.25, -0.25, -0.25}));
    // Position with zero velocities in both samples: the Hermite curve eases, 1 + 2·(3a² − 2a³).
    EXPECT_NEAR(Values(target, kPosition)[0], 1.0 + 2.0 * (3 * 0.0625 - 2 * 0.015625), 1e-12);
}

TEST(qzmessagepump_Interpolate, MismatchedEarlierRecordsAreNotBlended)
{
    qzmessagepump target;
    target.SendVector3(kVector, {1, 1, 1});
    SendArray(target, kArray, ValueType::Float64Array, {1, 1, 1});
    target.SendFloat64(kScalar, 1.0);
    qzmessagepump earlier;
    earlier.SendFloat64(kVector, 5.0);                                              // another type
    SendArray(earlier, kArray, ValueType::Float64Array, {5, 5});                    // shorter payload
    // The record is complete with its 4 bytes, but a blend needs 8; reading a double from it would
    // run into whatever follows.
    ASSERT_TRUE(earlier.BeginMessage(kScalar, true, false, ValueType::Float64, 4)); // too short for a float64
    earlier.Append("abcd", 4);
    qzmessagepump_Interpolate(target, 0.5, earlier, 0.1);
    EXPECT_EQ(Values(target, kVector), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(Values(target, kArray), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(Values(target, kScalar), std::vector<double>{1.0});
}

TEST(qzmessagepump_Interpolate, RecordsWithoutTheFlagStayUnchanged)
{
    qzmessagepump target;
    // Built with SendArray because it can clear the interpolation flag. The earlier record matches
    // in id, type and size, so the flag is the one thing that prevents the blend.
    SendArray(target, kScalar, ValueType::Float64, {1.0}, false);
    qzmessagepump earlier;
    earlier.SendFloat64(kScalar, 9.0);
    qzmessagepump_Interpolate(target, 0.5, earlier, 0.1);
    EXPECT_EQ(Values(target, kScalar), std::vector<double>{1.0});
}

TEST(qzmessagepump_Interpolate, BodyFramesBlendOnlyWithTheSameKey)
{
    qzmessagepump target;
    SendBodyFrame(target, kFrame, 77, 10.0, AboutZ(1.0));
    SendBodyFrame(target, kFrame + 1, 77, 10.0, AboutZ(1.0));
    qzmessagepump earlier;
    SendBodyFrame(earlier, kFrame, 77, 0.0, AboutZ(0.2));
    // The second frame differs from its counterpart in the key alone, 77 against 78, so it must
    // stay as it was.
    SendBodyFrame(earlier, kFrame + 1, 78, 0.0, AboutZ(0.2));
    const std::vector<double> before = Values(target, kFrame + 1);
    qzmessagepump_Interpolate(target, 0.5, earlier, 0.1);

    EXPECT_EQ(Values(target, kFrame + 1), before);
    const std::vector<double> blended = Values(target, kFrame);
    ASSERT_EQ(blended.size(), 22u);
    uint64_t words[3];
    // The head holds integers, so the bytes are copied into integers instead of being read as
    // doubles.
    std::memcpy(words, blended.data(), sizeof(words));
    EXPECT_EQ(words[0], 77u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 7u);
    for (int i = 0; i < 12; ++i)
    {
        // The twelve values start at 10 + i and i, so the middle is 5 + i. The three behind the
        // quaternion start at 110 + i and 100 + i and meet at 105 + i.
        EXPECT_DOUBLE_EQ(blended[3 + i], 5.0 + i) << i;
    }
    // Halfway between rotations of 1.0 and 0.2 about the same axis lies 0.6.
    const qzquaterniond half = AboutZ(0.6);
    ExpectSameQuaternion({blended[15], blended[16], blended[17], blended[18]}, {half.w, half.x, half.y, half.z}, 1e-12);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ(blended[19 + i], 105.0 + i) << i;
    }
}

TEST(qzmessagepump_Interpolate, OppositeQuaternionsBlendAlongTheShorterArc)
{
    const qzquaterniond q = AboutZ(0.7);
    qzmessagepump target;
    // The same rotation as q with all signs reversed. Mixing the raw components half and half
    // would give zero, which is no rotation.
    target.SendQuaternion(kOrientation, {-q.w, -q.x, -q.y, -q.z});
    qzmessagepump earlier;
    earlier.SendQuaternion(kOrientation, q);
    qzmessagepump_Interpolate(target, 0.5, earlier, 0.1);
    const std::vector<double> blended = Values(target, kOrientation);
    ASSERT_EQ(blended.size(), 4u);
    // Compared without regard for a flipped sign on purpose: the result must come out on the
    // earlier sample's side, as q and not as -q.
    EXPECT_NEAR(blended[0], q.w, 1e-12);
    EXPECT_NEAR(blended[3], q.z, 1e-12);
}

TEST(qzmessagepump_Interpolate, PositionsFollowTheExactParabolaOfConstantAcceleration)
{
    // Motion under constant acceleration is a polynomial of degree two in time, and a cubic
    // Hermite curve reproduces it exactly when the end velocities are right. The velocity itself
    // is linear in time, so its plain blend is exact as well.
    const qzvector3d p0 = {100.0, -20.0, 35.0};
    const qzvector3d v0 = {12.0, 3.0, 8.0};
    const qzvector3d g = {0.5, -1.5, -9.81};
    const auto position = [&](double t)
    {
        return qzvector3d{p0.x + v0.x * t + 0.5 * g.x * t * t, p0.y + v0.y * t + 0.5 * g.y * t * t,
                          p0.z + v0.z * t + 0.5 * g.z * t * t};
    };
    const auto velocity = [&](double t) { return qzvector3d{v0.x + g.x * t, v0.y + g.y * t, v0.z + g.z * t}; };
    const double t0 = 1.0;
    const double t1 = 1.8;
    qzmessagepump earlier;
    earlier.SendPositionVelocity(kPosition, position(t0), kVelocity, velocity(t0));
    // The weights 1.3 and -0.2 lie outside the two samples, so the curve must hold when
    // extrapolated too.
    for (const double a : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0, 1.3, -0.2})
    {
        SCOPED_TRACE(a);
        // Built anew for each weight, because the blend overwrites its target.
        qzmessagepump target;
        target.SendPositionVelocity(kPosition, position(t1), kVelocity, velocity(t1));
        // The span must be the time between the samples, 0.8 here, in the unit of the velocities.
        // A wrong span would bend the curve even though the end positions are right.
        qzmessagepump_Interpolate(target, a, earlier, t1 - t0);
        const qzvector3d p = position(t0 + a * (t1 - t0));
        const qzvector3d v = velocity(t0 + a * (t1 - t0));
        const std::vector<double> blended = Values(target, kPosition);
        const std::vector<double> blendedVelocity = Values(target, kVelocity);
        EXPECT_NEAR(blended[0], p.x, 1e-12);
        EXPECT_NEAR(blended[1], p.y, 1e-12);
        EXPECT_NEAR(blended[2], p.z, 1e-12);
        EXPECT_NEAR(blendedVelocity[0], v.x, 1e-12);
        EXPECT_NEAR(blendedVelocity[2], v.z, 1e-12);
    }
}

TEST(qzmessagepump_Interpolate, ShortVelocityFollowerFallsBackToLinear)
{
    qzmessagepump target;
    target.SendPositionVelocity(kPosition, {2, 0, 0}, kVelocity, {100, 0, 0});
    qzmessagepump earlier;
    earlier.SendVector3(kPosition, {0, 0, 0}); // a vector3 under the position's id is another type
    qzmessagepump earlierPosition;
    ASSERT_TRUE(earlierPosition.BeginMessage(kPosition, true, false, ValueType::Position, 24));
    earlierPosition.AppendDouble(0);
    earlierPosition.AppendDouble(0);
    earlierPosition.AppendDouble(0);
    ASSERT_TRUE(earlierPosition.BeginMessage(kVelocity, true, false, ValueType::Vector3, 16)); // short
    earlierPosition.AppendDouble(-100);
    earlierPosition.AppendDouble(0);

    qzmessagepump_Interpolate(target, 0.5, earlier, 1.0);
    // The earlier pump has the id but another type, so the target keeps 2 and can be used for the
    // next call.
    EXPECT_EQ(Values(target, kPosition)[0], 2.0);
    qzmessagepump_Interpolate(target, 0.5, earlierPosition, 1.0);
    // The straight line gives 0.5 * 2 + 0.5 * 0 = 1. Had the velocities 100 and -100 been used,
    // the curve would have given 1 - 200 / 8 = -24, far from the expected value.
    EXPECT_EQ(Values(target, kPosition)[0], 1.0);
}

TEST(qzmessagepump_Interpolate, SwappedRolesGiveTheSameState)
{
    qzmessagepump later;
    FillSample(later, true);
    qzmessagepump earlier;
    FillSample(earlier, false);
    // Velocities matter for the Hermite curve: give both samples some.
    qzmessagepump laterMoving;
    laterMoving.SendPositionVelocity(kPosition, {3, 1, 2}, kVelocity, {4, -1, 0.5});
    qzmessagepump earlierMoving;
    earlierMoving.SendPositionVelocity(kPosition, {1, 0, 1}, kVelocity, {2, 1, -0.5});
    for (const double a : {0.0, 0.3, 0.75, 1.0})
    {
        SCOPED_TRACE(a);
        qzmessagepump forward = later;
        qzmessagepump_Interpolate(forward, a, earlier, 0.1);
        qzmessagepump backward = earlier;
        // Seen from the other side, the weight becomes 1 - a and time runs backwards, so the span
        // changes sign. With a positive span the slopes would point the wrong way and moving
        // positions would differ.
        qzmessagepump_Interpolate(backward, 1.0 - a, later, -0.1);
        // kLone, kEarlierOnly and kBytes are left out: they are not blended, so each direction
        // keeps its own target's content.
        for (const uint32_t id : {kScalar, kVector, kArray, kVectors, kPosition, kVelocity})
        {
            SCOPED_TRACE(id);
            const std::vector<double> f = Values(forward, id);
            const std::vector<double> b = Values(backward, id);
            ASSERT_EQ(f.size(), b.size());
            for (size_t i = 0; i < f.size(); ++i)
            {
                EXPECT_NEAR(f[i], b[i], 1e-12);
            }
        }
        ExpectSameQuaternion(Values(forward, kOrientation), Values(backward, kOrientation), 1e-12);

        qzmessagepump forwardMoving = laterMoving;
        qzmessagepump_Interpolate(forwardMoving, a, earlierMoving, 0.4);
        qzmessagepump backwardMoving = earlierMoving;
        qzmessagepump_Interpolate(backwardMoving, 1.0 - a, laterMoving, -0.4);
        const std::vector<double> f = Values(forwardMoving, kPosition);
        const std::vector<double> b = Values(backwardMoving, kPosition);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(f[i], b[i], 1e-12);
        }
    }
}

TEST(qzmessagepump_Interpolate, MalformedPumpsAreNeverReadPastTheirEnd)
{
    // Each pump is reserved to its exact length, so a read past the end trips AddressSanitizer.
    const auto exact = [](const std::vector<uint8_t>& bytes)
    {
        qzmessagepump pump;
        pump.Reserve(bytes.size());
        pump.Append(bytes.data(), bytes.size());
        return pump;
    };
    qzmessagepump good;
    good.SendPositionVelocity(kPosition, {1, 2, 3}, kVelocity, {1, 1, 1});
    good.SendFloat64(kScalar, 4.0);
    std::vector<uint8_t> base(good.GetData(), good.GetData() + good.GetLength());
    // Damages a copy of the good pump: it is cut to the given length, then four bytes at sizeAt
    // are overwritten. The check keeps the overwrite inside the shortened buffer. Offset 0 holds
    // the size of the first record, 24, and offset 36 that of the velocity record behind it.
    const auto with = [&](size_t cut, uint32_t sizeAt, uint32_t size)
    {
        std::vector<uint8_t> bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(cut));
        if (sizeAt + 4 <= bytes.size())
        {
            std::memcpy(bytes.data() + sizeAt, &size, 4);
        }
        return bytes;
    };
    // clang-format off
    const std::vector<std::vector<uint8_t>> cases = {
        with(base.size(), 0, 24), with(base.size() - 4, 0, 24),     // whole, last payload cut
        with(60, 0, 24),                                               // velocity's payload cut
        with(36, 0, 24),                                               // velocity header cut
        with(base.size(), 36, 200), with(base.size(), 36, 0xFFFFFFF8u), // size past the end, negative
        with(base.size(), 36, 0x7FFFFFF8u), with(base.size(), 4, 28),   // huge, misaligned chain
        with(5, 0, 24), with(0, 0, 0),
    };
    // clang-format on
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Damaged pumps serve on both sides, as target and as earlier sample, which makes 10 * 10
        // pairs.
        for (const auto& other : cases)
        {
            qzmessagepump target = exact(cases[i]);
            const qzmessagepump earlier = exact(other);
            qzmessagepump_Interpolate(target, 0.5, earlier, 0.1);
            // What the blend makes of damaged records is left open; it just must not change the
            // length.
            EXPECT_EQ(target.GetLength(), cases[i].size());
        }
    }
}

namespace
{
// A random sample of a model: records of a few ids (so duplicates occur), every value kind, some without the
// interpolate flag, some payloads shorter than their kind, positions with and without their velocity.
qzmessagepump RandomPump(std::mt19937& random, int records)
{
    // With 24 ids and up to 120 rounds, repeated ids are frequent, and with them targets that
    // match several earlier records.
    std::uniform_int_distribution<uint32_t> id(1, 24);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::uniform_int_distribution<int> coin(0, 9);
    qzmessagepump pump(1000000);
    for (int i = 0; i < records; ++i)
    {
        const uint32_t recordId = qzmessagepump::MakeID(0, id(random));
        // About one record in ten goes without the flag; this reaches only the kinds sent through
        // SendArray.
        const bool interpolate = coin(random) != 0;
        switch (kind(random))
        {
        case 0:
            pump.SendFloat64(recordId, value(random));
            break;
        case 1:
            pump.SendVector3(recordId, {value(random), value(random), value(random)});
            break;
        case 2:
            pump.SendPositionVelocity(recordId, {value(random), value(random), value(random)},
                                      qzmessagepump::MakeID(0, id(random)),
                                      {value(random), value(random), value(random)});
            break;
        case 3:
        {
            qzquaterniond q{value(random), value(random), value(random), value(random)};
            pump.SendQuaternion(recordId, q);
            break;
        }
        case 4:
        case 5:
        {
            // Arrays, now and then shorter than the blend wants (a short payload).
            const ValueType type = coin(random) < 5 ? ValueType::Float64Array : ValueType::Vector3Array;
            // One to ten doubles. For a Vector3Array the count need not be a multiple of three,
            // which leaves a tail that the blend has to spare.
            std::vector<double> values(size_t(coin(random)) + 1);
            for (double& v : values)
            {
                v = value(random);
            }
            SendArray(pump, recordId, type, values, interpolate);
            break;
        }
        case 6:
        {
            // A kind with a payload below its size: never blended.
            const ValueType type = coin(random) < 5 ? ValueType::Quaternion : ValueType::Position;
            // Two doubles are 16 bytes, less than the 24 of a position or the 32 of a quaternion.
            std::vector<double> values(2, value(random));
            SendArray(pump, recordId, type, values, interpolate);
            break;
        }
        case 7:
            // Keys are 0 or 1, so frames with the same id sometimes agree in their key and
            // sometimes do not.
            SendBodyFrame(pump, recordId, uint64_t(coin(random) % 2), value(random),
                          qzquaterniond{value(random), value(random), value(random), value(random)});
            break;
        case 8:
            pump.SendEvent(recordId);
            break;
        default:
            pump.SendTime(qzmessagepump::MakeID(0, qzmessagepump::kTimeRecordNumber), value(random), value(random));
            break;
        }
    }
    return pump;
}

// The same records in another order: a few neighbours swapped.
qzmessagepump Shuffled(const qzmessagepump& pump, std::mt19937& random)
{
    std::vector<std::pair<uint64_t, uint64_t>> records;
    // Keeps the byte range of each record, header included, so records can be moved as whole
    // blocks.
    pump.ForEachRecord([&](const qzmessagepump_record& r) { records.emplace_back(r.offset, r.GetNextOffset()); });
    // An empty pump needs the special case, since size() - 1 would wrap around to a huge number.
    std::uniform_int_distribution<size_t> at(0, records.empty() ? 0 : records.size() - 1);
    for (size_t i = 0; i < records.size() / 4; ++i)
    {
        // Both places are drawn from the whole list, so a swap can join distant records or hit the
        // same one twice. It can also part a position from its velocity, which then changes the
        // kind of blend.
        std::swap(records[at(random)], records[at(random)]);
    }
    qzmessagepump out(1000000);
    for (const auto& [begin, end] : records)
    {
        out.Append(pump.GetData() + begin, end - begin);
    }
    return out;
}
} // namespace

TEST(qzmessagepump_Interpolate, PairedWalkGivesTheBytesOfTheWholeSearch)
{
    // The fixed seed makes the rounds repeatable, so the round number in the trace leads back to
    // the same data.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> count(0, 120);
    // Reaches half a span beyond both samples, so extrapolation is compared too.
    std::uniform_real_distribution<double> weight(-0.5, 1.5);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        const qzmessagepump later = RandomPump(random, count(random));
        // The earlier sample: the same model in step, out of order, with records missing, or another one.
        qzmessagepump earlier;
        switch (round % 4)
        {
        case 0:
        {
            std::mt19937 same = random;
            earlier = RandomPump(same, count(random));
            break;
        }
        case 1:
            earlier = Shuffled(later, random);
            break;
        case 2:
        {
            const qzmessagepump shuffled = Shuffled(later, random);
            earlier = qzmessagepump(1000000);
            // Half the byte length can fall inside a record, so this sample may end in a cut-off
            // record besides lacking the rest.
            earlier.Append(shuffled.GetData(), shuffled.GetLength() / 2);
            break;
        }
        default:
            earlier = RandomPump(random, count(random));
            break;
        }
        const double a = weight(random);
        // Both blends get their own copy of the same target, since each writes into what it is
        // given.
        qzmessagepump expected = later;
        qzmessagepump actual = later;
        reference::Interpolate(expected, a, earlier, 0.1);
        qzmessagepump_Interpolate(actual, a, earlier, 0.1);
        ASSERT_EQ(actual.GetLength(), expected.GetLength());
        if (actual.GetLength() > 0)
        {
            // Comparing bytes is stricter than comparing doubles: it also separates 0.0 from -0.0
            // and catches changes in unblended bytes. A blend that reorders its arithmetic, or
            // takes repeated ids in another order, can fail here through rounding or the order of
            // mixing.
            EXPECT_EQ(std::memcmp(actual.GetData(), expected.GetData(), actual.GetLength()), 0);
        }
    }
}
