#include "physics/model/qzsound.h"

#include "core/qzmember_declare.h"
#include "core/qzstring_u8.h"
#include "core/qzsysdebug.h"
#include "physics/model/qzmodel_services.h"
#include "physics/model/qzsound_voices.h"

#include <cstring>

namespace
{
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
    if (IsSeparator(text[0]) || (length >= 2 && text[1] == ':'))
    {
        return true;
    }
    uint64_t start = 0;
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
    instance = services->LoadSound(qzstring::ConstructFromBytes(name), soundFolder, modelFolder, true);
}

void qzsound::DeleteInstance(qzsoundinstance*& instance)
{
    if (instance == nullptr)
    {
        return;
    }
    if (qzsound_voices* voices = qzsound_voices::GetCurrent())
    {
        voices->Stop(instance);
    }
    if (const qzmodel_services* services = qzmodel_services::Get())
    {
        services->DeleteSound(instance);
    }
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
    double values[3];
    std::memcpy(values, payload, sizeof(values));
    value = qzvector3d{values[0], values[1], values[2]};
    return true;
}
