#pragma once
#include "core/memory/qzlist.h"
#include "core/threads/qzcommand.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

// Calls a function with a context pointer and one 8-byte value.
class qzcommand_contextcall final : public qzcommand
{
public:
    using function = void (*)(void* context, uint64_t value);

    qzcommand_contextcall(function call, void* context, uint64_t value);
    void Execute() override;

private:
    function m_Function;
    void* m_Context;
    uint64_t m_Value;
};

// Calls a function with the six values of changed scenery conditions.
class qzcommand_conditions final : public qzcommand
{
public:
    using function = void (*)(double, double, double, double, double, double);

    qzcommand_conditions(function call, const double (&values)[6]);
    void Execute() override;

private:
    function m_Function;
    double m_Values[6];
};

// A queue of commands that callers on any thread post and one thread runs at a fixed point of its frame,
// so that what they change never changes in the middle of a frame. Records live in two alternating arenas
// of 8192 bytes: a batch runs from one while new commands go to the other, so nothing posted during a batch
// can overwrite a command of it that has not run yet. A full arena drops the command. The lists, the arenas
// and their bump offsets are guarded by the queue's mutex; commands run without it.
class qzcommandqueue
{
public:
    static constexpr uint64_t kArenaBytes = 8192;
    static constexpr uint64_t kAlignment = 16;

    qzcommandqueue();
    // Destroys the pending commands without running them.
    ~qzcommandqueue();

    qzcommandqueue(const qzcommandqueue&) = delete;
    qzcommandqueue& operator=(const qzcommandqueue&) = delete;

    // Storage for one record of size bytes at a 16-byte boundary, or null when the arena cannot hold it. What
    // is allocated must be constructed as a qzcommand and pushed (Post does all three under one lock).
    void* Allocate(uint32_t size);
    void Push(qzcommand* command);

    // Builds a command of kind T in the arena and queues it; null (nothing built) when the arena is full.
    template <typename T, typename... Args> T* Post(Args&&... args);
    // A command running function().
    template <typename F> qzcommand* PostFunction(F&& function);
    qzcommand* PostContextCall(qzcommand_contextcall::function call, void* context, uint64_t value);
    qzcommand* PostConditions(qzcommand_conditions::function call, const double (&values)[6]);

    // Runs every command posted before the call, in posting order, destroying each after it has run. Commands
    // posted meanwhile run at the next call. One thread runs a queue; a call made while a batch of this queue
    // runs (from a command, or another thread) does nothing.
    void Execute();
    // Destroys the pending commands unrun (the start-up emptying).
    void Clear();

    uint64_t GetPendingCount() const;
    uint64_t GetPendingCapacity() const;
    uint64_t GetBumpOffset() const; // of the arena new records come from

private:
    void* Reserve(uint64_t size);                // under the mutex
    int ArenaOf(const qzcommand* command) const; // 0 or 1; -1 outside both

    // clang-format off
    mutable std::mutex m_Mutex;
    qzlist<qzcommand*, 8> m_Pending;
    qzlist<qzcommand*, 8> m_Executing;  // the running batch; only the executing thread touches it
    alignas(16) unsigned char m_Arena[2][kArenaBytes];
    uint64_t m_Bump[2] = {0, 0};         // first free byte of each arena
    uint64_t m_Live[2] = {0, 0};         // records of each arena not yet destroyed
    int m_Current = 0;                   // the arena new records come from
    bool m_Running = false;              // a batch is running
    // clang-format on
};

template <typename T, typename... Args> T* qzcommandqueue::Post(Args&&... args)
{
    static_assert(std::is_base_of_v<qzcommand, T>, "a command derives from qzcommand");
    static_assert(alignof(T) <= kAlignment, "command records are aligned to 16 bytes");
    static_assert(sizeof(T) < kArenaBytes - kAlignment, "a command must fit an arena");
    std::lock_guard<std::mutex> lock(m_Mutex);
    void* storage = Reserve(sizeof(T));
    if (storage == nullptr)
    {
        return nullptr;
    }
    T* command = new (storage) T(std::forward<Args>(args)...);
    m_Pending.PushBack(command);
    return command;
}

template <typename F> qzcommand* qzcommandqueue::PostFunction(F&& function)
{
    return Post<qzcommand_function<std::decay_t<F>>>(std::forward<F>(function));
}
