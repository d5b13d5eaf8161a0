#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_connect.h"
#include "core/types/qzproperty_qualified.h"
#include "core/types/qztype.h"

// An output setter (qzsetoutput<double>) at an offset: pushes values into another object's setter
// target, named in the definition text as a qualified property ("object.member").
class qzmember_output final : public qzmember
{
public:
    qzmember_output(const qzstring_view& name, uint32_t flags, int32_t offset);
    qzmember_output(const qzstring_view& name, uint32_t flags, void* address);

    qzstring_u8 GetTypeName() const override;
    qztype* GetValueType() const override;
    void ToText(qzstring& text, const void* object) const override;
    // Empty or number text: true, nothing bound. A setter target of float64: bound, true. Otherwise the
    // error text (member name, blank, text) and false.
    bool Link(void* object, const qzstring& text, qzlink_context& context, uint64_t index) const override;

    bool IsLink() const override { return true; }
};
