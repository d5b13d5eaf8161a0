/*
 * Checks that a field, a window given by offset and length into a longer UTF-16 text, yields just
 * its own characters and hashes like the plain name.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "file/qzpropertyfield.h"
#include "file/qzpropertyhandler_fixture.h"

#include <gtest/gtest.h>

TEST(qzpropertyfield, HashesTheLowBytesLikeARegisteredName)
{
    const char16_t text[] = u"<[float64][Mass][1]>";
    // Index 11 is the M: two opening characters, the seven of float64 and "][" come before it.
    const qzpropertyfield name{text, 11, 4};
    EXPECT_EQ(qztest_Narrow(name.ToString()), "Mass");
    EXPECT_EQ(name.GetNameHash(), qzstringhash("Mass").value);
    const qzpropertyfield empty{text, 2, 0};
    EXPECT_TRUE(empty.ToString().IsEmpty());
    EXPECT_EQ(empty.GetNameHash(), qzstringhash("").value);
}
