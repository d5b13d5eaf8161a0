#pragma once
#include "core/types/qzmember.h"

// A channel output of kind "plugable" (its type name; its value type is float64): a float64 field at an offset
// that a bound input reads directly, with the owning component recorded as the input's source. Inputs asking
// for float64 or plugable values may bind; any other value type is refused. Neither read from nor written to
// definitions. Owned by the declaring qztype.
class qzmember_plugable final : public qzmember
{
public:
    qzmember_plugable(const qzstring_view& name, uint32_t flags, int32_t offset);

    qzstring_u8 GetTypeName() const override;
    qztype* GetValueType() const override;
    // What the field holds: a plugable value, so that pointer<plugable> references accept the channel.
    qztype* GetDynamicType(const void* object) const override;
    void ConnectInput(void* object, const qzmemberbase& inputMember, void* inputObject) const override;
    bool ConnectInputIfType(void* object, void* inputRecord, const qztype* wanted) const override;

    bool IsNotSaved() const override { return true; }
};
