/*
 * Gives the model's sounds a base whose message, load, update and stop methods do nothing, and the
 * helpers for playing. Instances come from qzmodel_services and play through the current
 * qzsound_voices; where one of these is absent its step is skipped, so a model can run silently.
 * LoadFile fills an instance pointer, the loop helpers start or update its voice, and
 * DeleteInstance ends both. The message helpers check the payload's size before copying from it.
 */
#include "physics/model/qzsound.h"

#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzsound_voices.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// Relaxed order is enough, because the flag stands alone and announces no other data.
std::atomic<bool> g_InternalView{false};

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// An absolute name (also a drive-letter one, which a definition written elsewhere may carry) or one with a ".."
// segment would reach outside the model and sound folders.
bool EscapesFolders(const char* text, uint64_t length)
{
    if (length == 0)
    {
        return false;
    }
    // The length test comes before text[1] is read, as a name may have a single character.
    if (IsSeparator(text[0]) || (length >= 2 && text[1] == ':'))
    {
        return true;
    }
    uint64_t start = 0;
    // Runs one step past the last character so that the end closes the final segment as a
    // separator would. In "a/../b" the segment from 2 to 4 is two dots and is refused; "a..b" is
    // one segment of 4 and passes.
    for (uint64_t i = 0; i <= length; ++i)
    {
        if (i == length || IsSeparator(text[i]))
        {
            if (i - start == 2 && text[start] == '.' && text[start + 1] == '.')
            {
                return true;
            }
            start = i + 1;
        }
    }
    return false;
}
} // namespace

void qzsound::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Name", &qzsound::m_Name));
}

QZ_REGISTER_TYPE(qzsound);

qztype& qzsound::GetObjectType() const
{
    return GetType();
}

qzsound::~qzsound() = default;

bool qzsound::HandleMessage(uint32_t, const void*, uint32_t)
{
    return false;
}

void qzsound::LoadSamples(const qzstring&, const qzstring&)
{
}

void qzsound::Update()
{
}

void qzsound::Stop()
{
}

void qzsound::LoadFile(const qzstring_u8& name, const qzstring& modelFolder, const qzstring& soundFolder,
                       qzsoundinstance*& instance)
{
    // Set first so that every early return leaves null. An instance still held here is not
    // released, so the caller must delete it before.
    instance = nullptr;
    if (name.IsEmpty())
    {
        return;
    }
    if (EscapesFolders(name.GetData(), name.GetLength()))
    {
        qzsysdebug::Debug(false, "qzsound", "\nWARNING: sound file '%s' refused: outside the model and sound folders\n",
                          name);
        return;
    }
    const qzmodel_services* services = qzmodel_services::Get();
    if (services == nullptr)
    {
        return;
    }
    // The folders change places here: LoadSound takes the sound folder first.
    instance = services->LoadSound(qzstring::ConstructFromBytes(name), soundFolder, modelFolder, true);
}

void qzsound::DeleteInstance(qzsoundinstance*& instance)
{
    if (instance == nullptr)
    {
        return;
    }
    // The voice is stopped before the deletion, so that it does not play from a deleted instance.
    if (qzsound_voices* voices = qzsound_voices::GetCurrent())
    {
        voices->Stop(instance);
    }
    if (const qzmodel_services* services = qzmodel_services::Get())
    {
        services->DeleteSound(instance);
    }
    // Clearing the caller's pointer makes a second call return at once.
    instance = nullptr;
}

void qzsound::Loop3D(qzsoundinstance* instance, const qzvector3d& position, const qzvector3d& velocity, double pitch,
                     double loudness)
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (voices == nullptr || instance == nullptr)
    {
        return;
    }
    // Suits repeated calls: the voice is started when it is not playing and otherwise only
    // updated, so it does not restart each time.
    if (voices->IsPlaying(instance))
    {
        voices->Update3D(instance, position, velocity, pitch, loudness);
    }
    else
    {
        voices->Play3D(instance, true, position, velocity, pitch, loudness);
    }
}

bool qzsound::ReadValue(const void* payload, uint32_t size, double& value)
{
    // On false the value is untouched. A longer payload is accepted and only its first double
    // read; memcpy is used because the payload need not be aligned.
    if (payload == nullptr || size < sizeof(double))
    {
        return false;
    }
    std::memcpy(&value, payload, sizeof(double));
    return true;
}

bool qzsound::ReadVector(const void* payload, uint32_t size, qzvector3d& value)
{
    if (payload == nullptr || size < 3 * sizeof(double))
    {
        return false;
    }
    // Needs three doubles, 24 bytes, in the order x, y, z; the array keeps the copy independent of
    // the vector's layout.
    double values[3];
    std::memcpy(values, payload, sizeof(values));
    value = qzvector3d{values[0], values[1], values[2]};
    return true;
}

void qzsound::SetInternalView(bool internal)
{
    g_InternalView.store(internal, std::memory_order_relaxed);
}

bool qzsound::IsInternalView()
{
    return g_InternalView.load(std::memory_order_relaxed);
}

void qzsound::Loop2D(qzsoundinstance* instance, double pitch, double loudness)
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (voices == nullptr || instance == nullptr)
    {
        return;
    }
    // The same start-or-update choice as in Loop3D, without position and velocity.
    if (voices->IsPlaying(instance))
    {
        voices->Update2D(instance, pitch, loudness);
    }
    else
    {
        voices->Play(instance, true, pitch, loudness);
    }
}

void qzsound::StopPlaying(qzsoundinstance* instance)
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    if (voices != nullptr && instance != nullptr && voices->IsPlaying(instance))
    {
        voices->Stop(instance);
    }
}

bool qzsound::IsPlaying(qzsoundinstance* instance)
{
    qzsound_voices* voices = qzsound_voices::GetCurrent();
    return voices != nullptr && instance != nullptr && voices->IsPlaying(instance);
}

bool qzsound::AllFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool qzsound::TakePose(uint32_t id, const void* payload, uint32_t size, uint32_t positionId, uint32_t velocityId,
                       qzvector3d& position, qzvector3d& velocity)
{
    // Refused before the comparisons, so that a position or velocity id of 0 matches no message.
    if (id == 0)
    {
        return false;
    }
    qzvector3d value;
    if (id == positionId)
    {
        // A short or non-finite position keeps the last good one, yet the message still counts as
        // taken.
        if (ReadVector(payload, size, value) && AllFinite(value))
        {
            position = value;
        }
        return true;
    }
    if (id == velocityId)
    {
        if (ReadVector(payload, size, value))
        {
            // A non-finite velocity becomes zero instead of keeping the old one; a short payload
            // leaves it unchanged.
            velocity = AllFinite(value) ? value : qzvector3d{};
        }
        return true;
    }
    return false;
}

void qzsound::SmoothVelocity(const void* payload, uint32_t size, qzvector3d& velocity)
{
    // Each call moves the velocity 1 % of the way to the new value: from 0 towards 100 it gives 1,
    // then 1.99. The smoothing therefore depends on how often messages arrive.
    constexpr double kShare = 0.01;
    qzvector3d w;
    if (!ReadVector(payload, size, w))
    {
        return;
    }
    // One NaN blended in would stay in the velocity for good, so a non-finite input counts as
    // zero.
    w = AllFinite(w) ? w : qzvector3d{};
    velocity = qzvector3d{(1.0 - kShare) * velocity.x + kShare * w.x, (1.0 - kShare) * velocity.y + kShare * w.y,
                          (1.0 - kShare) * velocity.z + kShare * w.z};
}
