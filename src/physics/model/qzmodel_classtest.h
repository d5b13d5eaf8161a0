#pragma once
#include "core/strings/qzstring_view.h"
#include "core/types/qztype.h"
#include "physics/model/qztype_isa.h"
#include "physics/model/qzuniverse.h"

#include <type_traits>

// The component classes that loading treats specially, known by their registered names alone. The class
// tests compare names, so qztype_IsA<qzmodel_class::jointmulti>(record) answers without the class's own
// definition or library, and also for a record of the same name that another library registered.
struct qzmodel_class
{
    struct swimmer // keeps the geometries that swimmers use when unused ones are removed
    {
        static constexpr qzstring_view kTypeName{"swimmer"};
    };

    struct jointlinear // rigid-body systems
    {
        static constexpr qzstring_view kTypeName{"jointlinear"};
    };

    struct jointmulti // multibody chains
    {
        static constexpr qzstring_view kTypeName{"jointmulti"};
    };

    struct aerofuselage // automatic hulls
    {
        static constexpr qzstring_view kTypeName{"aerofuselage"};
    };

    struct aerowing // automatic hulls
    {
        static constexpr qzstring_view kTypeName{"aerowing"};
    };

    struct wheelhull // automatic hulls
    {
        static constexpr qzstring_view kTypeName{"wheelhull"};
    };

    struct rotorhead // the training aids' search for the rotor head
    {
        static constexpr qzstring_view kTypeName{"rotorhead"};
    };
};

// The component when its class is C or derives from it, else null (also for null). With a name tag of
// qzmodel_class the answer stays a qzuniverse*; with a component class it is that class's pointer.
template <typename C> auto qzuniverse_As(qzuniverse* component)
{
    using Result = std::conditional_t<std::is_base_of_v<qzuniverse, C>, C*, qzuniverse*>;
    if (component == nullptr || !qztype_IsA<C>(&component->GetObjectType()))
    {
        return static_cast<Result>(nullptr);
    }
    return static_cast<Result>(component);
}
