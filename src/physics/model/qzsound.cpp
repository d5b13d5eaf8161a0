#include "physics/model/qzsound.h"

#include "core/qzmember_declare.h"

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
