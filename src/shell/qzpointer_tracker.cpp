/*
 * Keeps one record per pointer number and turns raw presses, moves and releases into gestures,
 * sent to the owner's callbacks while the call runs. Press starts a record and offers pairs, Move
 * sends pair steps and drag or hold motion, and Release ends pairs, judges taps and flicks and
 * frees the record. All three share the records and the pair list, so a pointer's calls belong in
 * that order. Callbacks get records by reference, so an owner's changes, such as the hold flag,
 * steer later events.
 */
#include "shell/qzpointer_tracker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double kDoubleTapTime = 0.5; // s between two taps

// Straight line from the press point: a pointer that circles back to its start gives 0 here, while
// path_length keeps growing.
double DistanceFromStart(const qzpointer_tracker_pointer& pointer)
{
    return std::hypot(double(pointer.x - pointer.start_x), double(pointer.y - pointer.start_y));
}

bool IsValid(int32_t pointer)
{
    return pointer >= 0 && pointer < qzpointer_tracker::kPointers;
}
} // namespace

qzpointer_tracker::qzpointer_tracker()
{
    Reset();
}

// Pointer and pair callbacks lie in separate tables under the same event numbers, so a pair event
// set with a pointer callback is not called. The number is not checked and must stay below
// kCallbacks.
void qzpointer_tracker::SetCallback(event number, pointer_callback callback)
{
    m_PointerCallbacks[number] = std::move(callback);
}

void qzpointer_tracker::SetCallback(event number, pair_callback callback)
{
    m_PairCallbacks[number] = std::move(callback);
}

void qzpointer_tracker::Reset()
{
    for (qzpointer_tracker_pointer& pointer : m_Pointers)
    {
        pointer = qzpointer_tracker_pointer();
    }
    m_LastTapX = 0.0f;
    m_LastTapY = 0.0f;
    m_LastTapTime = 0.0;
}

int64_t qzpointer_tracker::Call(event number, qzpointer_tracker_pointer& pointer, int64_t value)
{
    int64_t result = 0;
    if (m_PointerCallbacks[number])
    {
        m_PointerCallbacks[number](result, pointer, value);
    }
    return result;
}

// A missing callback leaves the result at 0, so without one for kPairOffer no pair is accepted.
int64_t qzpointer_tracker::Call(event number, qzpointer_tracker_pair& pair, int64_t value)
{
    int64_t result = 0;
    if (m_PairCallbacks[number])
    {
        m_PairCallbacks[number](result, pair, value);
    }
    return result;
}

bool qzpointer_tracker::Press(double time, int32_t number, int64_t value, float x, float y, double size, int32_t button)
{
    if (!IsValid(number))
    {
        return false;
    }
    qzpointer_tracker_pointer& pointer = m_Pointers[number];
    pointer = qzpointer_tracker_pointer();
    pointer.id = m_NextId++;
    pointer.start_x = x;
    pointer.start_y = y;
    pointer.x = x;
    pointer.y = y;
    pointer.press_time = time;
    pointer.size = size;
    pointer.down = 1;
    pointer.primary = button == 1 ? 1 : 0;
    Call(kPress, pointer, value);
    // A third pointer going down gets two offers, one with each earlier pointer. Every offer uses
    // up an id, accepted or not.
    for (int32_t other = 0; other < kPointers; ++other)
    {
        if (other == number || m_Pointers[other].down == 0)
        {
            continue;
        }
        const qzpointer_tracker_pointer& earlier = m_Pointers[other];
        qzpointer_tracker_pair pair;
        pair.id = m_NextId++;
        pair.start_offset_x = earlier.x - pointer.x;
        pair.start_offset_y = earlier.y - pointer.y;
        pair.first = other;
        pair.second = number;
        if (Call(kPairOffer, pair, value) != 0)
        {
            AddPair(pair);
        }
    }
    return true;
}

void qzpointer_tracker::AddPair(const qzpointer_tracker_pair& pair)
{
    m_Pairs.PushBack(pair);
}

void qzpointer_tracker::Update(qzpointer_tracker_pointer& pointer, double time, float x, float y, float dx, float dy,
                               double size)
{
    pointer.x = x;
    pointer.y = y;
    pointer.dx = dx;
    pointer.dy = dy;
    pointer.duration = time - pointer.press_time;
    pointer.path_length += std::hypot(double(dx), double(dy));
    pointer.size = size;
    pointer.largest_distance = std::max(pointer.largest_distance, DistanceFromStart(pointer));
}

bool qzpointer_tracker::Move(double time, int32_t number, int64_t value, float x, float y, float dx, float dy,
                             double size)
{
    if (!IsValid(number))
    {
        return false;
    }
    qzpointer_tracker_pointer& pointer = m_Pointers[number];
    Update(pointer, time, x, y, dx, dy, size);
    Call(kMove, pointer, value);

    for (uint64_t i = 0; i < m_Pairs.GetCount(); ++i)
    {
        qzpointer_tracker_pair& pair = m_Pairs[i];
        if (pair.first != number && pair.second != number)
        {
            continue;
        }
        const qzpointer_tracker_pointer& other = m_Pointers[pair.first == number ? pair.second : pair.first];
        pair.centre_x = (pointer.x + other.x) * 0.5f;
        pair.centre_y = (pointer.y + other.y) * 0.5f;
        pair.motion_x = (pointer.dx + other.dx) * 0.5f;
        pair.motion_y = (pointer.dy + other.dy) * 0.5f;
        // Motion along the line between the pointers scales, motion across it rotates. With the
        // other pointer at rest, ex 0.2, ey 0, a small size and motion (0.02, 0.01), scale_step is
        // 0.2 * 0.02 / 0.04 + 1 = 1.1 and rotation_step is 0.2 * 0.01 / 0.04 = 0.05.
        const double ex = pointer.x - other.x;
        const double ey = pointer.y - other.y;
        // Below four pointer sizes apart the two touches blur into one; the steps would blow up.
        const double d = std::max(std::hypot(ex, ey), 4.0 * size);
        // With size 0 and both pointers on one spot d is 0; the neutral steps avoid that division.
        if (d > 1e-6)
        {
            pair.scale_step = float((ex * pointer.dx + ey * pointer.dy) / (d * d) + 1.0);
            pair.rotation_step = float(((other.dx - pointer.dx) * ey + (pointer.dy - other.dy) * ex) / (d * d));
        }
        else
        {
            pair.scale_step = 1.0f;
            pair.rotation_step = 0.0f;
        }
        Call(kPairChange, pair, value);
    }

    // A running drag goes before a hold, and a hold keeps a drag from starting. The move that
    // crosses the limit sends kDragStart without kDragMove.
    if (pointer.drag != 0)
    {
        Call(kDragMove, pointer, value);
    }
    else if (pointer.hold != 0)
    {
        Call(kHoldMove, pointer, value);
    }
    else if (DistanceFromStart(pointer) > std::min(double(m_DragDistance), size))
    {
        pointer.drag = 1;
        Call(kDragStart, pointer, value);
    }
    // Motion counts for one step. When the partner in a pair moves next it must find zero here, or
    // this motion would enter the pair's steps again.
    pointer.dx = 0.0f;
    pointer.dy = 0.0f;
    return true;
}

bool qzpointer_tracker::Release(double time, int32_t number, int64_t value, float x, float y, float dx, float dy,
                                double size)
{
    if (!IsValid(number))
    {
        return false;
    }
    qzpointer_tracker_pointer& pointer = m_Pointers[number];
    Update(pointer, time, x, y, dx, dy, size);
    Call(kRelease, pointer, value);

    // Whole records move up on removal, so every remaining pair keeps its own id, pointers and steps.
    for (uint64_t i = 0; i < m_Pairs.GetCount();)
    {
        if (m_Pairs[i].first == number || m_Pairs[i].second == number)
        {
            Call(kPairEnd, m_Pairs[i], value);
            m_Pairs.RemoveAt(i);
            i = 0;
            continue;
        }
        ++i;
    }

    if (size > pointer.path_length && pointer.duration < m_TapTime)
    {
        const double sinceLastTap = time - m_LastTapTime;
        const double fromLastTap = std::hypot(double(pointer.x - m_LastTapX), double(pointer.y - m_LastTapY));
        // A double tap is sent in addition to the kTap of the same release. The last tap is then
        // replaced, so a third quick tap on the spot is a double tap again.
        if (fromLastTap < size && sinceLastTap < kDoubleTapTime)
        {
            Call(kDoubleTap, pointer, value);
        }
        Call(kTap, pointer, value);
        m_LastTapTime = time;
        m_LastTapX = pointer.x;
        m_LastTapY = pointer.y;
    }
    if (DistanceFromStart(pointer) > m_FlickDistance && pointer.duration < m_FlickTime)
    {
        // The flick gets the whole way from press to release instead of the last step: (0.2, 0.5)
        // to (0.3, 0.5) gives (0.1, 0).
        pointer.dx = pointer.x - pointer.start_x;
        pointer.dy = pointer.y - pointer.start_y;
        Call(kFlick, pointer, value);
    }
    if (pointer.hold != 0)
    {
        Call(kHoldRelease, pointer, value);
    }
    if (pointer.drag != 0)
    {
        Call(kDragEnd, pointer, value);
    }
    // Comes last because the callbacks above still read the record.
    pointer = qzpointer_tracker_pointer();
    return true;
}
