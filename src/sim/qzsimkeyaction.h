#pragma once

class qzsimplayer;

// What a key command does when its key is pressed: posts a command into the simulator's queue, so that the
// work happens at the next simulation step. Owned by its key-command entry; invoked on the render thread.
class qzsimkeyaction
{
public:
    qzsimkeyaction() = default;
    qzsimkeyaction(const qzsimkeyaction&) = delete;
    qzsimkeyaction& operator=(const qzsimkeyaction&) = delete;
    virtual ~qzsimkeyaction() = default;

    // Posts the action's command; nothing when the queue is full. pilot: the pilot the key addresses, carried in
    // the command for the pilot kinds (the command runs a frame later); the others ignore it.
    virtual void Invoke(qzsimplayer* pilot) const = 0;
    // True for the plain and the unit kind: the pilot actions, whose entries the key table treats as fixed.
    virtual bool IsFixed() const = 0;
};
