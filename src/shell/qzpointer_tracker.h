#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"

#include <cstdint>

// One pointer as the tracker follows it; coordinates in the owner's frame (x 0..1 across, y scaled by the aspect).
struct qzpointer_tracker_pointer
{
    int32_t id = 0; // 0: idle
    float start_x = 0.0f;
    float start_y = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f; // motion of the current step
    float dy = 0.0f;
    float unit = 1.0f;
    double press_time = 0.0;       // s
    double duration = 0.0;         // s since the press
    double path_length = 0.0;      // sum of the steps' lengths
    double largest_distance = 0.0; // from the start point
    double size = 0.002;           // pointer size of the last event
    uint8_t down = 0;
    uint8_t hold = 0; // set by the owner
    uint8_t drag = 0;
    uint8_t primary = 0; // pressed with button 1
};

// Two pointers down together that the owner accepted as a pair (pinch and rotate).
struct qzpointer_tracker_pair
{
    int32_t id = 0;
    float start_offset_x = 0.0f; // first minus second pointer when the pair began
    float start_offset_y = 0.0f;
    float scale_step = 1.0f;
    float rotation_step = 0.0f; // rad
    float motion_x = 0.0f;      // average of the two pointers' motions
    float motion_y = 0.0f;
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    int32_t first = 0; // pointer numbers, the earlier pointer first
    int32_t second = 0;
};

// Turns a screen's pointer presses, moves and releases into taps, double taps, flicks, drags and pointer pairs
// and calls the owner's callbacks for them. Owned by a screen; render thread.
class qzpointer_tracker
{
public:
    static constexpr int32_t kPointers = 8;
    static constexpr int32_t kCallbacks = 17;

    // Callback numbers.
    enum event : int32_t
    {
        kTap = 0,
        kDoubleTap = 1,
        kPress = 3,
        kMove = 4,
        kRelease = 5,
        kFlick = 7,
        kHoldMove = 9,
        kHoldRelease = 10,
        kDragStart = 11,
        kDragMove = 12,
        kDragEnd = 13,
        kPairOffer = 14, // a non-zero result accepts the pair
        kPairChange = 15,
        kPairEnd = 16,
    };

    using pointer_callback = qzfunction<void(int64_t& result, qzpointer_tracker_pointer& pointer, int64_t value)>;
    using pair_callback = qzfunction<void(int64_t& result, qzpointer_tracker_pair& pair, int64_t value)>;

    qzpointer_tracker();

    void SetCallback(event number, pointer_callback callback);
    void SetCallback(event number, pair_callback callback);

    // Every pointer idle, the last tap forgotten.
    void Reset();
    // A pointer goes down (button 1 is the primary one) and is offered as a pair with every other pointer down.
    // False for a pointer number outside 0..7.
    bool Press(double time, int32_t pointer, int64_t value, float x, float y, double size, int32_t button);
    bool Move(double time, int32_t pointer, int64_t value, float x, float y, float dx, float dy, double size);
    bool Release(double time, int32_t pointer, int64_t value, float x, float y, float dx, float dy, double size);
    void AddPair(const qzpointer_tracker_pair& pair);

    const qzpointer_tracker_pointer& GetPointer(int32_t pointer) const { return m_Pointers[pointer]; }

    qzpointer_tracker_pointer& GetPointer(int32_t pointer) { return m_Pointers[pointer]; }

    const qzlist<qzpointer_tracker_pair, 4>& GetPairs() const { return m_Pairs; }

    // clang-format off
    float m_TapTime = 0.99f;        // s
    float m_DragDistance = 0.01f;
    float m_SpareDistance = 0.01f;
    float m_FlickTime = 1.0f;       // s
    float m_FlickDistance = 0.05f;
    double m_OwnerValue0 = 1.0;     // values read by the owner
    double m_OwnerValue1 = 0.1;
    int64_t m_OwnerValue2 = 0;
    double m_OwnerValue3 = 1.0;
    // clang-format on

private:
    void Update(qzpointer_tracker_pointer& pointer, double time, float x, float y, float dx, float dy, double size);
    int64_t Call(event number, qzpointer_tracker_pointer& pointer, int64_t value);
    int64_t Call(event number, qzpointer_tracker_pair& pair, int64_t value);

    qzpointer_tracker_pointer m_Pointers[kPointers];
    qzlist<qzpointer_tracker_pair, 4> m_Pairs;
    float m_LastTapX = 0.0f;
    float m_LastTapY = 0.0f;
    double m_LastTapTime = 0.0; // s
    int32_t m_NextId = 1;
    pointer_callback m_PointerCallbacks[kCallbacks];
    pair_callback m_PairCallbacks[kCallbacks];
};
