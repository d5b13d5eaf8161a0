/*
 * Gathers one frame of messages from the scene's active local models and hands each record back to
 * the model its identifier names. The writing step fills the shared pump, copies it to
 * last_messages and empties it, then delivers from the copy, so a receiver never runs while the
 * pump still holds this frame. Delivery walks raw bytes, so it also serves buffers that this scene
 * did not write.
 */
#include "core/sys/qzsysdebug.h"
#include "physics/model/qzuniverse.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"

void qzscene::WriteModelMessages(double wallTime)
{
    message_pump.Clear();
    for (qzscenemodel* model : models)
    {
        if (model->active == 0 || model->remote != 0)
        {
            continue;
        }
        model->state.rotation_events.Clear();
        model->state.cameras.Clear();
        // A full pump refuses records silently: the frame then carries what fitted.
        message_pump.SendTime(qzmessagepump::MakeID(uint32_t(model->id), qzmessagepump::kTimeRecordNumber), time,
                              wallTime);
        for (qzuniverse* component : model->components)
        {
            component->WriteMessages(message_pump);
        }
    }
    // With nothing written, last_messages keeps the bytes of the last frame that had any.
    if (message_pump.GetLength() == 0)
    {
        return;
    }
    last_messages.Clear();
    last_messages.Reserve(message_pump.GetCapacity());
    last_messages.Append(message_pump.GetData(), message_pump.GetLength());
    message_pump.Clear();
    DispatchMessages(last_messages);
}

void qzscene::DispatchMessages(const qzmessagepump& buffer)
{
    DispatchMessages(buffer.GetData(), buffer.GetLength());
}

void qzscene::DispatchMessages(const uint8_t* data, uint64_t length)
{
    uint64_t rejected = 0;
    uint64_t offset = 0;
    qzmessagepump_record record;
    for (; qzmessagepump::ReadRecord(data, length, offset, record); offset = record.GetNextOffset())
    {
        const uint32_t identifier = record.GetID();
        // The upper 16 bits carry the model id plus one, cut to 8 bits: an upper half of 1 selects
        // model 0, and 0 wraps to 255.
        const int32_t slot = int32_t(((identifier >> 16) - 1) & 0xFFu);
        for (qzscenemodel* model : models)
        {
            if (model->id == slot)
            {
                if (!model->ReceiveMessage(identifier, data + record.GetPayloadOffset(), int32_t(record.size + 8)))
                {
                    ++rejected;
                }
                break;
            }
        }
    }
    // The walk ends at the first record ReadRecord refuses, so an offset short of length means the
    // rest was not delivered.
    if (offset < length || rejected != 0)
    {
        qzsysdebug::Debug(true, "qzscene",
                          "(damaged model messages: %u of %u bytes walked, %u records of a wrong size ignored)\n",
                          offset, length, rejected);
    }
}
