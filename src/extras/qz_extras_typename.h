#pragma once

// The second interface of the extras windows and their score panel: code holding only this interface tells an
// extras object by its name, and deleting through it destroys the whole object. The GUI type name of the object
// stays its toolkit class's.
class qz_extras_typename
{
public:
    virtual const char* GetExtrasTypeName() const { return "qz_extras_base"; }

    virtual ~qz_extras_typename() = default;
};
