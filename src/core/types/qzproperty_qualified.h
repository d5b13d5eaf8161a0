#pragma once

class qzmemberbase;

// A member of one particular object (the "qzproperty_qualified" value type): what the link context
// answers for "object.member" texts. Both null when nothing was named.
struct qzproperty_qualified
{
    const qzmemberbase* member = nullptr;
    void* object = nullptr;
};
