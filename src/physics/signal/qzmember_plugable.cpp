#include "physics/signal/qzmember_plugable.h"

#include "core/strings/qzstring_u8.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qztype.h"
#include "physics/signal/plugable.h"

namespace
{
void Bind(void* object, const double* field, qzgetinput<double>& record)
{
    qzmember_BindInput(
        record, [field]() -> double { return *field; }, object);
}
} // namespace

qzmember_plugable::qzmember_plugable(const qzstring_view& name, uint32_t flags, int32_t offset)
    : qzmember(name, flags, offset)
{
}

qzstring_u8 qzmember_plugable::GetTypeName() const
{
    return qzstring_u8("plugable");
}

qztype* qzmember_plugable::GetValueType() const
{
    // The loader binds an input only to a member of the input's own value type, and a channel holds a float64.
    return &qztype::Get<double>();
}

qztype* qzmember_plugable::GetDynamicType(const void*) const
{
    return &plugable::GetType();
}

void qzmember_plugable::ConnectInput(void* object, const qzmemberbase& inputMember, void* inputObject) const
{
    const double* field = static_cast<const double*>(GetAddress(object));
    qzgetinput<double>* record = qzmember_FindInputRecord<double>(inputMember, inputObject);
    if (field != nullptr && record != nullptr)
    {
        Bind(object, field, *record);
    }
}

bool qzmember_plugable::ConnectInputIfType(void* object, void* inputRecord, const qztype* wanted) const
{
    // A channel holds a float64, so the float64 inputs of mixers and servos read it as well as plugable ones.
    if (wanted != &plugable::GetType() && wanted != &qztype::Get<double>())
    {
        return false;
    }
    const double* field = static_cast<const double*>(GetAddress(object));
    if (field == nullptr || inputRecord == nullptr)
    {
        return false;
    }
    Bind(object, field, *static_cast<qzgetinput<double>*>(inputRecord));
    return true;
}
