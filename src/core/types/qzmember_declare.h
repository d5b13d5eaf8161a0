#pragma once
#include "core/memory/qzlist.h"
#include "core/memory/qzmemory.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_accessor.h"
#include "core/types/qzmember_array.h"
#include "core/types/qzmember_codec.h"
#include "core/types/qzmember_input.h"
#include "core/types/qzmember_input_list.h"
#include "core/types/qzmember_list.h"
#include "core/types/qzmember_object.h"
#include "core/types/qzmember_object_array.h"
#include "core/types/qzmember_object_list.h"
#include "core/types/qzmember_output.h"
#include "core/types/qzmember_output_getter.h"
#include "core/types/qzmember_pointer.h"
#include "core/types/qzmember_pointer_array.h"
#include "core/types/qzmember_pointer_list.h"
#include "core/types/qzmember_setter_target.h"
#include "core/types/qzmember_value.h"
#include "core/types/qzsetoutput.h"
#include "core/types/qztype.h"

#include <cstddef>
#include <initializer_list>

// Creating member descriptors in a class's DeclareMembers: the kind follows from the member's C++ type.
//     type.AddMember(qzmember_Declare("Mass", &qzwidget::m_Mass));                // float64
//     type.AddMember(qzmember_Declare("Points", &qzwidget::point_list));          // list_float64
//     type.AddMember(qzmember_Declare("Throttle", &qzwidget::m_Throttle, qzmemberbase::kFlagInputLink | 4));
// Descriptors are counted blocks owned by the qztype they are added to; null only when memory ran out.

// The kind of a member of type T (held at an offset or a static address).
template <typename T> struct qzmember_kind_for;

template <qzmember_codec_type T> struct qzmember_kind_for<T>
{
    using type = qzmember_value<T>;
};

template <qzmember_codec_type T, uint64_t Step> struct qzmember_kind_for<qzlist<T, Step>>
{
    using type = qzmember_list<T, Step>;
};

template <qzmember_codec_type T, size_t N> struct qzmember_kind_for<T[N]>
{
    using type = qzmember_array<T, N>;
};

template <qztype_registered C> struct qzmember_kind_for<C>
{
    using type = qzmember_object<C>;
};

template <qztype_registered C, uint64_t Step> struct qzmember_kind_for<qzlist<C, Step>>
{
    using type = qzmember_object_list<C, Step>;
};

template <qztype_registered C, uint64_t Step> struct qzmember_kind_for<qzlist<C*, Step>>
{
    using type = qzmember_pointer_list<C, Step>;
};

template <qztype_registered C, size_t N> struct qzmember_kind_for<C[N]>
{
    using type = qzmember_object_array<C, N>;
};

template <qztype_registered C> struct qzmember_kind_for<C*>
{
    using type = qzmember_pointer<C>;
};

template <qztype_registered C, size_t N>
struct qzmember_kind_for<C* [N]> { using type = qzmember_pointer_array<C, N>; };

template <qzmember_input_type V> struct qzmember_kind_for<qzgetinput<V>>
{
    using type = qzmember_input<V>;
};

template <uint64_t Step> struct qzmember_kind_for<qzlist<qzgetinput<double>, Step>>
{
    using type = qzmember_input_list<Step>;
};

template <> struct qzmember_kind_for<qzsetoutput<double>>
{
    using type = qzmember_output;
};

// A member held at its offset inside objects of class C.
template <typename C, typename T>
qzmemberbase* qzmember_Declare(const qzstring_view& name, T C::*field, uint32_t flags = 0)
{
    using Kind = typename qzmember_kind_for<T>::type;
    return qzmemory_Create<Kind>(name, flags, qzmember_OffsetOf(field));
}

// A member of a record that exists once, at its static address; the object argument is ignored.
template <typename T> qzmemberbase* qzmember_DeclareStatic(const qzstring_view& name, T* address, uint32_t flags = 0)
{
    using Kind = typename qzmember_kind_for<T>::type;
    return qzmemory_Create<Kind>(name, flags, static_cast<void*>(address));
}

template <qzmember_codec_type T>
qzmemberbase* qzmember_DeclareAccessor(const qzstring_view& name, typename qzmember_accessor<T>::Getter getter,
                                       typename qzmember_accessor<T>::Setter setter, uint32_t flags = 0)
{
    return qzmemory_Create<qzmember_accessor<T>>(name, flags, getter, setter);
}

// inputsRead: the object's inputs the getter reads, for an output that passes them on rather than being state.
template <typename T>
qzmemberbase* qzmember_DeclareOutput(const qzstring_view& name, typename qzmember_output_getter<T>::Getter getter,
                                     uint32_t flags = qzmemberbase::kFlagOutput,
                                     std::initializer_list<qzstring_view> inputsRead = {})
{
    return qzmemory_Create<qzmember_output_getter<T>>(name, flags, getter, inputsRead);
}

template <typename T>
qzmemberbase* qzmember_DeclareSetterTarget(const qzstring_view& name, typename qzmember_setter_target<T>::Setter setter,
                                           uint32_t flags = 0)
{
    return qzmemory_Create<qzmember_setter_target<T>>(name, flags, setter);
}
