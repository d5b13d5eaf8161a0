#pragma once
#include "core/types/qztype.h"

// Root of a class that only the fixture library defines and registers (qztype_fixture.cpp): the tests
// find it by name to show that linking keeps self-registering objects nobody references.
class qztest_archive_root
{
public:
    QZ_DECLARE_TYPE(qztest_archive_root, void, "qztest_archive_root");
    virtual ~qztest_archive_root() = default;

    virtual int Answer() const { return 0; }
};

inline void qztest_archive_root::DeclareMembers(qztype&)
{
}
