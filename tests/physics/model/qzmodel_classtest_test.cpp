/*
 * Checks that a component's class is recognised by comparing names along its chain of base
 * records. The records are built by hand and linked with AddBase, then passed to qztype_IsA
 * directly or, through a small component that reports a chosen record, to qzuniverse_As. One chain
 * is shared by two of the tests and is not changed once built; the remaining test makes its own
 * records on the stack.
 */
#include "core/strings/qzstring_view.h"
#include "core/types/qztype.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzuniverse.h"

#include <gtest/gtest.h>

namespace
{
// The record is never freed, so the reference stays valid until the program ends.
qztype& HandMadeType(const qzstring_view& name)
{
    // Records built by hand, not registered under the component base, so that no class named after a real
    // one ever reaches creation by name in this program.
    return *new qztype(name.hash.value, name);
}

// jointmulti <- qzmodel_testjoint <- qzmodel_testspring, the second base of the last one depth first.
struct TypeChain
{
    TypeChain()
    {
        // The member initialisers have already bound all the references when this body runs. The
        // leaf gets the unrelated base first, so a search that gave up after one failed branch
        // would miss jointmulti behind the second.
        middle.AddBase(root);
        leaf.AddBase(other);
        leaf.AddBase(middle);
    }

    qztype& root = HandMadeType("jointmulti");
    qztype& middle = HandMadeType("qzmodel_testjoint");
    qztype& other = HandMadeType("qzmodel_testother");
    qztype& leaf = HandMadeType("qzmodel_testspring");
    qztype& lookalike = HandMadeType("jointmultj"); // same length, other bytes
    qztype& shorter = HandMadeType("jointmult");
};

TypeChain& GetChain()
{
    // Built on the first call, so the records are linked once however many tests ask for them.
    static TypeChain chain;
    return chain;
}

// A component whose class record is chosen by the test.
class qzmodel_testjointpart : public qzuniverse
{
public:
    explicit qzmodel_testjointpart(qztype& record)
        : m_Record(record)
    {
    }

    qztype& GetObjectType() const override { return m_Record; }

private:
    // Held by reference, so the record must outlive the component.
    qztype& m_Record;
};
} // namespace

TEST(qzmodel_class, JointMultiTestFollowsTheBasesByName)
{
    TypeChain& chain = GetChain();
    EXPECT_TRUE(qztype_IsA<qzmodel_class::jointmulti>(&chain.root));
    EXPECT_TRUE(qztype_IsA<qzmodel_class::jointmulti>(&chain.middle));
    EXPECT_TRUE(qztype_IsA<qzmodel_class::jointmulti>(&chain.leaf));
    EXPECT_FALSE(qztype_IsA<qzmodel_class::jointmulti>(&chain.other));
    EXPECT_FALSE(qztype_IsA<qzmodel_class::jointmulti>(&chain.lookalike));
    EXPECT_FALSE(qztype_IsA<qzmodel_class::jointmulti>(&chain.shorter));
    EXPECT_FALSE(qztype_IsA<qzmodel_class::jointmulti>(nullptr));
    EXPECT_FALSE(qztype_IsA<qzmodel_class::jointlinear>(&chain.leaf));
}

TEST(qzmodel_class, EachTestAnswersForItsOwnNameOnly)
{
    // Both arrays must keep the same order, because index t pairs a name with its test.
    const qzstring_view names[] = {"swimmer",  "jointlinear", "jointmulti", "aerofuselage",
                                   "aerowing", "wheelhull",   "rotorhead"};
    bool (*const tests[])(const qztype*) = {
        qztype_IsA<qzmodel_class::swimmer>,    qztype_IsA<qzmodel_class::jointlinear>,
        qztype_IsA<qzmodel_class::jointmulti>, qztype_IsA<qzmodel_class::aerofuselage>,
        qztype_IsA<qzmodel_class::aerowing>,   qztype_IsA<qzmodel_class::wheelhull>,
        qztype_IsA<qzmodel_class::rotorhead>};
    for (const qzstring_view& name : names)
    {
        SCOPED_TRACE(name.text);
        qztype record(name.hash.value, name);
        qztype derived(qzstring_view("qzmodel_testderived").hash.value, "qzmodel_testderived");
        derived.AddBase(record);
        for (uint64_t t = 0; t < std::size(tests); ++t)
        {
            // True for one t per name, so each record and its derived class pass one test and fail
            // the other six.
            const bool own = names[t] == name;
            EXPECT_EQ(tests[t](&record), own);
            EXPECT_EQ(tests[t](&derived), own);
        }
    }
}

TEST(qzmodel_class, AsJointMultiGivesTheComponentOrNull)
{
    TypeChain& chain = GetChain();
    qzmodel_testjointpart joint(chain.leaf);
    qzmodel_testjointpart lookalike(chain.lookalike);
    EXPECT_EQ(qzuniverse_As<qzmodel_class::jointmulti>(&joint), &joint);
    EXPECT_EQ(qzuniverse_As<qzmodel_class::jointmulti>(&lookalike), nullptr);
    EXPECT_EQ(qzuniverse_As<qzmodel_class::jointmulti>(nullptr), nullptr);
}
