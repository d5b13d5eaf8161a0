/*
 * Turns names into objects through a list of resolvers, each tied to a type and optionally to a
 * scope. Resolve picks one resolver with FindResolver and passes it the name; if that one does not
 * know the name, no other is tried. Typed pointers take the same path, using one type record
 * shared by the whole process.
 */
#include "core/types/qzlink_context.h"

#include <utility>

namespace
{
const qztype*& TypedPointerType()
{
    static const qztype* type = nullptr;
    return type;
}
} // namespace

qzlink_resolver::qzlink_resolver(const qztype* resolvedType, const void* resolvedScope, qzlink_function resolveName)
    : type(resolvedType)
    , scope(resolvedScope)
    , function(std::move(resolveName))
{
}

qzlink_resolver* qzlink_context::AddResolver(const qztype* type, const void* scope, qzlink_function function)
{
    // The list owns the new resolver, so the returned pointer is valid only until ClearResolvers
    // or the context's destruction.
    return m_Resolvers.PushBack(new qzlink_resolver(type, scope, std::move(function)));
}

const qzlink_resolver* qzlink_context::FindResolver(const qztype* type, const void* scope) const
{
    const qzlink_resolver* unscoped = nullptr;
    for (std::uint64_t i = 0; i < m_Resolvers.GetCount(); ++i)
    {
        const qzlink_resolver* resolver = m_Resolvers[i];
        if (resolver == nullptr || resolver->type != type)
        {
            continue;
        }
        if (resolver->scope == scope)
        {
            return resolver;
        }
        // The search goes on after this match, because a later resolver with the exact scope still
        // wins. With (T, null) added before (T, s), a lookup for s returns the second and one for
        // another scope returns the first.
        if (resolver->scope == nullptr && unscoped == nullptr)
        {
            unscoped = resolver;
        }
    }
    return unscoped;
}

qzlink_target qzlink_context::Resolve(const qztype* type, const void* scope, const qzstring& name) const
{
    const qzlink_resolver* resolver = FindResolver(type, scope);
    if (resolver == nullptr || resolver->function.IsEmpty())
    {
        return {};
    }
    return resolver->function(name);
}

qzlink_target qzlink_context::ResolveTypedPointer(const void* scope, const qzstring& name) const
{
    return Resolve(GetTypedPointerType(), scope, name);
}

void qzlink_context::SetTypedPointerType(const qztype* type)
{
    TypedPointerType() = type;
}

const qztype* qzlink_context::GetTypedPointerType()
{
    return TypedPointerType();
}
