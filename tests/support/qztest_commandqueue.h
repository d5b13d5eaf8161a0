#pragma once
#include "core/threads/qzcommandqueue.h"

// Helpers of tests that post into command queues. Tests only.

// One record that leaves no room in the arena for even the smallest command. It is posted like any command, so
// the queue's next Execute runs it and frees its arena; a bare Allocate would keep that arena from starting over.
class qztest_arenafiller final : public qzcommand
{
public:
    void Execute() override {}

private:
    unsigned char m_Padding[qzcommandqueue::kArenaBytes - 2 * qzcommandqueue::kAlignment - sizeof(void*)] = {};
};

// Fills the arena posts go to; false when the queue already held too much for the filler.
inline bool qztest_FillCommandQueue(qzcommandqueue& queue)
{
    return queue.Post<qztest_arenafiller>() != nullptr;
}

// Runs two one-command batches, so that both of the queue's lists hold storage and later batches of up to eight
// commands allocate none: a count of live blocks then sees only what the commands themselves hold.
inline void qztest_WarmCommandQueue(qzcommandqueue& queue)
{
    for (int batch = 0; batch < 2; ++batch)
    {
        queue.PostFunction([] {});
        queue.Execute();
    }
}
