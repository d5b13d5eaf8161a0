#pragma once
#include "core/memory/qzarray_owned.h"
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"

class qztype;

// What a resolver answers for a name: the object and what describes it (its qztype for typed
// references, its member descriptor for qualified properties); {null, null} when the name is unknown.
struct qzlink_target
{
    const void* descriptor = nullptr;
    void* object = nullptr;

    const qztype* GetType() const { return static_cast<const qztype*>(descriptor); }
};

using qzlink_function = qzfunction<qzlink_target(const qzstring& name)>;

// One resolver: answers names for references of one type record within one scope (null: any scope).
class qzlink_resolver
{
public:
    qzlink_resolver() = default;
    qzlink_resolver(const qztype* resolvedType, const void* resolvedScope, qzlink_function resolveName);
    virtual ~qzlink_resolver() = default;

    const qztype* type = nullptr;
    const void* scope = nullptr;
    qzlink_function function;
};

// Context of one link pass (a property or definition read): the resolvers through which references
// written as names become objects, and the last error text. Owned by the reader; one thread.
class qzlink_context
{
public:
    qzlink_context() = default;
    qzlink_context(const qzlink_context&) = delete;
    qzlink_context& operator=(const qzlink_context&) = delete;

    qzlink_resolver* AddResolver(const qztype* type, const void* scope, qzlink_function function);

    // The first resolver, in the order added, for the type and this scope; failing that the first for
    // the type with a null scope; null when there is none.
    const qzlink_resolver* FindResolver(const qztype* type, const void* scope) const;

    // The found resolver's answer; {null, null} when none is found or it holds an empty function.
    qzlink_target Resolve(const qztype* type, const void* scope, const qzstring& name) const;

    // Resolve for the generic typed-reference record {qztype, object}.
    qzlink_target ResolveTypedPointer(const void* scope, const qzstring& name) const;

    // The type record of typed references; the type registry sets it once when it builds that record.
    static void SetTypedPointerType(const qztype* type);
    static const qztype* GetTypedPointerType();

    void SetErrorText(const qzstring& text) { m_ErrorText = text; }

    const qzstring& GetErrorText() const { return m_ErrorText; }

    void ClearErrorText() { m_ErrorText = qzstring(); }

    const qzarray_owned<qzlink_resolver>& GetResolvers() const { return m_Resolvers; }

    // Deletes every resolver (their captures go with them), for an owner that is emptied.
    void ClearResolvers() { m_Resolvers.DeleteStorage(); }

private:
    qzarray_owned<qzlink_resolver> m_Resolvers;
    qzstring m_ErrorText; // a failed link's property name, one blank and the text read
};
