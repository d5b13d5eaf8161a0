/*
 * Collects commands under a mutex and runs them in batches, with their records placed in two
 * arenas that take turns. Allocate moves the current arena's bump offset forward, and Push adds
 * the finished record to the pending list. Execute swaps that list out, directs new records to the
 * other arena and runs the batch with the mutex released, so a running command may push more.
 * Arena space is not reclaimed record by record: a live count per arena tells when its offset may
 * return to zero.
 */
#include "core/threads/qzcommandqueue.h"

// The context is kept as a bare pointer, so what it points at has to stay valid until the record
// has run.
qzcommand_contextcall::qzcommand_contextcall(function call, void* context, uint64_t value)
    : m_Function(call)
    , m_Context(context)
    , m_Value(value)
{
}

void qzcommand_contextcall::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Context, m_Value);
    }
}

// Copies the six values because the caller's array may be gone by the time the command runs.
qzcommand_conditions::qzcommand_conditions(function call, const double (&values)[6])
    : m_Function(call)
{
    for (int i = 0; i < 6; ++i)
    {
        m_Values[i] = values[i];
    }
}

void qzcommand_conditions::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Values[0], m_Values[1], m_Values[2], m_Values[3], m_Values[4], m_Values[5]);
    }
}

qzcommandqueue::qzcommandqueue()
{
    for (auto& arena : m_Arena)
    {
        for (unsigned char& byte : arena)
        {
            byte = 0;
        }
    }
}

qzcommandqueue::~qzcommandqueue()
{
    Clear();
}

// Goes by address alone. A command outside both arenas gives -1; it is still run and destroyed,
// but not counted.
int qzcommandqueue::ArenaOf(const qzcommand* command) const
{
    const auto* address = reinterpret_cast<const unsigned char*>(command);
    for (int arena = 0; arena < 2; ++arena)
    {
        if (address >= m_Arena[arena] && address < m_Arena[arena] + kArenaBytes)
        {
            return arena;
        }
    }
    return -1;
}

// A record starts at the next multiple of 16 above the bump offset, so the test below (made before that
// rounding, in 64 bits so that a size near 2^32 cannot wrap past it) keeps every record inside the arena.
void* qzcommandqueue::Reserve(uint64_t size)
{
    const int arena = m_Current;
    if (m_Bump[arena] + kAlignment + size >= kArenaBytes)
    {
        return nullptr;
    }
    // With an alignment of 16 the first record starts at 16. If it takes 24 bytes the offset
    // becomes 40, and the next record starts at 56 rounded down to 48.
    const uint64_t start = (m_Bump[arena] + kAlignment) & ~(kAlignment - 1);
    m_Bump[arena] = start + size;
    // Counted from the reservation, not from Push, so an arena cannot start over while a record is
    // still being built in it.
    ++m_Live[arena];
    return m_Arena[arena] + start;
}

void* qzcommandqueue::Allocate(uint32_t size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return Reserve(size);
}

void qzcommandqueue::Push(qzcommand* command)
{
    if (command == nullptr)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.PushBack(command);
}

qzcommand* qzcommandqueue::PostContextCall(qzcommand_contextcall::function call, void* context, uint64_t value)
{
    return Post<qzcommand_contextcall>(call, context, value);
}

qzcommand* qzcommandqueue::PostConditions(qzcommand_conditions::function call, const double (&values)[6])
{
    return Post<qzcommand_conditions>(call, values);
}

void qzcommandqueue::Execute()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A call made while a batch is running, even from one of its commands, returns at once;
        // records pushed meanwhile wait for a later call.
        if (m_Running)
        {
            return;
        }
        m_Running = true;
        m_Executing.Swap(m_Pending);
        // New records go to the other arena. It starts over only when nothing of it is alive: a record
        // allocated before the last swap but pushed after it may still wait there.
        m_Current = 1 - m_Current;
        if (m_Live[m_Current] == 0)
        {
            m_Bump[m_Current] = 0;
        }
    }
    // Tallied locally because the loop runs without the mutex, while Reserve changes m_Live under
    // it.
    uint64_t destroyed[2] = {0, 0};
    for (uint64_t i = 0; i < m_Executing.GetCount(); ++i)
    {
        qzcommand* command = m_Executing[i];
        command->Execute();
        const int arena = ArenaOf(command);
        command->~qzcommand();
        if (arena >= 0)
        {
            ++destroyed[arena];
        }
    }
    // Emptied before m_Running is cleared, so the next swap gives m_Pending an empty list.
    m_Executing.Clear();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Live[0] -= destroyed[0];
    m_Live[1] -= destroyed[1];
    m_Running = false;
}

void qzcommandqueue::Clear()
{
    // The mutex is held while destructors run, so the destructor of a pending command must not
    // call back into this queue.
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (qzcommand* command : m_Pending)
    {
        const int arena = ArenaOf(command);
        command->~qzcommand();
        if (arena >= 0)
        {
            --m_Live[arena];
        }
    }
    m_Pending.Clear();
    for (int arena = 0; arena < 2; ++arena)
    {
        // An arena whose records are still executing, or reserved but not yet pushed, has a count
        // above zero and keeps its offset.
        if (m_Live[arena] == 0)
        {
            m_Bump[arena] = 0;
        }
    }
}

uint64_t qzcommandqueue::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending.GetCount();
}

uint64_t qzcommandqueue::GetPendingCapacity() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending.capacity;
}

uint64_t qzcommandqueue::GetBumpOffset() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Bump[m_Current];
}
