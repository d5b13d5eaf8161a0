#pragma once

class qztype;

// An object together with the descriptor of its class (the "qztyped_pointer" value type); {null, null}
// when there is none. Also the answer of the lookups that create or find objects by name.
struct qztyped_pointer
{
    qztype* type = nullptr;
    void* object = nullptr;
};
