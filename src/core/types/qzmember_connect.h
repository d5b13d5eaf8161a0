#pragma once
#include "core/types/qzgetinput.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qzsetoutput.h"
#include "core/types/qztype.h"

#include <concepts>
#include <utility>

class qzstring;
class qzstringhash;
struct qzmatrix4d;
struct qzvector3d;

// Shared steps of the kinds that connect inputs and outputs. Any thread that owns the objects involved.

// The value types an input link can carry.
template <typename T>
concept qzmember_input_type =
    std::same_as<T, double> || std::same_as<T, qzvector3d> || std::same_as<T, qzmatrix4d> || std::same_as<T, qzstring>;

// The value types a held value can feed into a caller's input record: the input kinds', and a name hash (a
// flash pattern read by another node), which has no input kind of its own in definitions.
template <typename T>
concept qzmember_bindable_type = qzmember_input_type<T> || std::same_as<T, qzstringhash>;

// The input record of inputMember in inputObject when that member is one input link of value type T;
// null otherwise, so a mismatched member is never written through as the wrong record.
template <qzmember_input_type T>
qzgetinput<T>* qzmember_FindInputRecord(const qzmemberbase& inputMember, void* inputObject)
{
    if (inputMember.IsList() || inputMember.IsArray() || inputMember.GetValueType() != &qztype::Get<qzgetinput<T>>())
    {
        return nullptr;
    }
    return static_cast<qzgetinput<T>*>(inputMember.GetAddress(inputObject));
}

// Swaps a new fetch function into the record, destroys the old one and remembers the source object.
template <typename T, typename F> void qzmember_BindInput(qzgetinput<T>& record, F&& fetch, void* source)
{
    qzfunction<T()> fresh(std::forward<F>(fetch));
    qzfunction<T()>::Swap(record.function, fresh);
    fresh.Destroy();
    record.source = source;
}

// The output setter record of outputMember in outputObject when it is a single qzsetoutput<T>; else null.
template <typename T> qzsetoutput<T>* qzmember_FindOutputRecord(const qzmemberbase& outputMember, void* outputObject)
{
    if (outputMember.IsList() || outputMember.IsArray() ||
        outputMember.GetValueType() != &qztype::Get<qzsetoutput<T>>())
    {
        return nullptr;
    }
    return static_cast<qzsetoutput<T>*>(outputMember.GetAddress(outputObject));
}

template <typename T, typename F> void qzmember_BindOutput(qzsetoutput<T>& record, F&& push)
{
    qzfunction<void(T)> fresh(std::forward<F>(push));
    qzfunction<void(T)>::Swap(record.function, fresh);
}
