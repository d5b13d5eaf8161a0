#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qztype.h"

#include <cstdint>

class qzsoundinstance;
class qzstring_u8;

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

    // The user's variometer volume (0 to 1), given before each Update of a variometer; others ignore it.
    virtual void SetVarioVolume(double /*volume*/) {}

    // The simulator's view flag, process-wide: true while pilot 0's active view is inside the model. Set once a
    // frame by the simulator (which physics cannot reach); sounds heard inside or outside read it. Render thread.
    static void SetInternalView(bool internal);
    static bool IsInternalView();

    // The frame's time stamp (s) of the last update, which a vario tone paces its beeps by.
    void SetFrameStamp(double stamp) { m_FrameStamp = stamp; }

    double GetFrameStamp() const { return m_FrameStamp; }

    const qzstring& GetName() const { return m_Name; }

    void SetName(const qzstring& name) { m_Name = name; }

protected:
    // Loads the named file into instance (the model folder first, then the sound folder) through the installed
    // model services; instance stays null without them, for an empty name or a missing file. A name that is
    // absolute or holds a ".." segment is refused with a warning: a definition reads no file outside the two
    // folders.
    static void LoadFile(const qzstring_u8& name, const qzstring& modelFolder, const qzstring& soundFolder,
                         qzsoundinstance*& instance);
    // Stops the voice and hands the instance back to the sound system; instance becomes null.
    static void DeleteInstance(qzsoundinstance*& instance);
    // Plays or follows a looping positioned voice: started when the system reports it not playing.
    static void Loop3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity, double pitch,
                       double loudness);
    // The same for an unpositioned voice.
    static void Loop2D(qzsoundinstance* instance, double pitch, double loudness);
    // Stops the voice when the system reports it playing.
    static void StopPlaying(qzsoundinstance* instance);
    static bool IsPlaying(qzsoundinstance* instance);

    // Payload readers: false, nothing read, for a payload shorter than the values (a peer's or a recording's
    // message may be cut short).
    static bool ReadValue(const void* payload, uint32_t size, double& value);
    static bool ReadVector(const void* payload, uint32_t size, qzvector3d& value);
    // A position (three finite values; others are ignored) or a velocity (three values, zero when any is not
    // finite) of the two ids; false for any other id.
    static bool TakePose(uint32_t id, const void* payload, uint32_t size, uint32_t positionId, uint32_t velocityId,
                         qzvector3d& position, qzvector3d& velocity);
    static bool AllFinite(const qzvector3d& v);
    // Moves the velocity 1 % of the way to the payload's three values (zero when any is not finite); a short
    // payload moves nothing.
    static void SmoothVelocity(const void* payload, uint32_t size, qzvector3d& velocity);

private:
    qzstring m_Name;
    double m_FrameStamp = 0.0; // s
};
