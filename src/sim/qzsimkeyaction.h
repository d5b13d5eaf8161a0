#pragma once

// What a key command does when its key is pressed: posts a command into the simulator's queue, so that the
// work happens at the next simulation step. Owned by its key-command entry; invoked on the render thread.
class qzsimkeyaction
{
public:
    qzsimkeyaction() = default;
    qzsimkeyaction(const qzsimkeyaction&) = delete;
    qzsimkeyaction& operator=(const qzsimkeyaction&) = delete;
    virtual ~qzsimkeyaction() = default;

    // Posts the action's command; nothing when the queue is full.
    virtual void Invoke() const = 0;
    // True for the plain and the unit kind, whose entries the key table treats as fixed.
    virtual bool IsFixed() const = 0;
};
