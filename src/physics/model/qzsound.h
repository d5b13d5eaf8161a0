#pragma once
#include "core/qzstring.h"
#include "core/qztype.h"

#include <cstdint>

// Base of the sound objects of a model (not a component): a named sound created by class name from the sound
// section of a definition, fed by the model's messages. Only what the model record and its loader use is here;
// the sound classes build on it. Owned by its model; loading thread, then the scene's per-frame code.
class qzsound
{
public:
    QZ_DECLARE_TYPE(qzsound, void, "qzsound");

    qzsound() = default;
    qzsound(const qzsound&) = delete;
    qzsound& operator=(const qzsound&) = delete;

    static qztype& GetType() { return qztype::Get<qzsound>(); }

    virtual qztype& GetObjectType() const;
    virtual ~qzsound();
    // Whether the object takes the message id; the base takes none.
    virtual bool HandleMessage(uint32_t id, const void* payload, uint32_t size);
    // Loads the object's sound files from the model's folder or the shared sound folder.
    virtual void LoadSamples(const qzstring& modelFolder, const qzstring& soundFolder);
    // Once a frame while the aircraft is heard: plays or follows what the model's messages last set. Stop silences
    // it until the next Update. The base has nothing to play.
    virtual void Update();
    virtual void Stop();

    // A variometer tone, which plays only while the pilot asks for it.
    virtual bool IsVario() const { return false; }

    // The frame's time stamp (s) of the last update, which a vario tone paces its beeps by.
    void SetFrameStamp(double stamp) { m_FrameStamp = stamp; }

    double GetFrameStamp() const { return m_FrameStamp; }

    const qzstring& GetName() const { return m_Name; }

    void SetName(const qzstring& name) { m_Name = name; }

private:
    qzstring m_Name;
    double m_FrameStamp = 0.0; // s
};
