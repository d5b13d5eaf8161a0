#include "core/types/qztype.h"
#include "physics/model/qztype_isa.h"

#include <gtest/gtest.h>

namespace
{
// Only the registered name of the class is used.
struct airfoil_name
{
    static constexpr qzstring_view kTypeName{"airfoil"};
};
} // namespace

TEST(qztype_IsA, ComparesNamesUpTheBases)
{
    qztype foil(qzstring_view("airfoil").hash.value, "airfoil");
    qztype middle(qzstring_view("library_entry").hash.value, "library_entry");
    qztype leaf(qzstring_view("thin_section").hash.value, "thin_section");
    middle.AddBase(foil);
    leaf.AddBase(middle);
    qztype other(qzstring_view("airfoils").hash.value, "airfoils"); // longer: not the same name
    qztype prefix(qzstring_view("airfoi").hash.value, "airfoi");

    EXPECT_TRUE(qztype_IsA<airfoil_name>(&foil));
    EXPECT_TRUE(qztype_IsA<airfoil_name>(&leaf)); // two bases up
    EXPECT_FALSE(qztype_IsA<airfoil_name>(&other));
    EXPECT_FALSE(qztype_IsA<airfoil_name>(&prefix));
    EXPECT_FALSE(qztype_IsA<airfoil_name>(nullptr));
    EXPECT_FALSE(qztype_IsNamed(&foil, "Airfoil")); // case counts
}
