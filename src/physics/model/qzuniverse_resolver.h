#pragma once
#include "core/memory/qzlist.h"
#include "core/types/qzproperty_qualified.h"

#include <cstdint>

class qzlink_context;
class qzmemberbase;
class qzstring;
class plugable;
class qzuniverse;
struct qzvector3d;

// Name lookups over one component list, and the link-context resolvers built on them, through which
// references, inputs and pushing links of those components find each other by name. A component is
// named by its whole Name (case-sensitive); "Name.Member" names a member of it. Names are narrowed to
// 8-bit text first ("?" for units above 255). The list must outlive the context the resolvers sit in.
// One thread: the one reading or linking the model.
class qzuniverse_resolver
{
public:
    // First component of the list whose Name equals the name; null when none.
    static qzuniverse* FindComponent(const qzlist<qzuniverse*>& components, const qzstring& name);
    // The text before the first "." names the component, the rest a member of its type (own members, then
    // bases); {null, null} without a "." or when either is missing.
    static qzproperty_qualified FindMember(const qzlist<qzuniverse*>& components, const qzstring& name);
    // The address of a single 3-vector member ("Name.Member") held in the component; null otherwise.
    static qzvector3d* FindVector3(const qzlist<qzuniverse*>& components, const qzstring& name);
    // The address of a member ("Name.Member") that holds a plugable value, such as a receiver channel; null
    // for any other member.
    static plugable* FindPlugable(const qzlist<qzuniverse*>& components, const qzstring& name);

    // Adds to the context, for the scope (null: any): the typed-reference resolver (a component by Name,
    // with its type record), the qualified-property resolver ("Name.Member": member descriptor and
    // component, for inputs and pushing links) and the own resolvers of the 3-vector and plugable reference
    // kinds.
    static void AddResolvers(qzlink_context& context, const qzlist<qzuniverse*>& components,
                             const void* scope = nullptr);
};
