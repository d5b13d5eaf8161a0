/*
 * Registers a type hidden in an unnamed namespace, whose Answer of 42 overrides its root's 0.
 */
#include "qztype_fixture.h"

namespace
{
class qztest_archived : public qztest_archive_root
{
public:
    QZ_DECLARE_TYPE(qztest_archived, qztest_archive_root, "qztest_archived");

    int Answer() const override { return 42; }
};

void qztest_archived::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(qztest_archived);
} // namespace
