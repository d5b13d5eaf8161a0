/*
 * Gives the test record classes their member tables, registers the classes, and fills one
 * qztest_everything with known values. Each DeclareMembers binds names to fields, and the text
 * form uses those names, so renaming one here changes which lines a saved file contains and which
 * lines can be read back. The order of the AddMember calls is the order of the saved lines, and
 * the tests compare some of that text exactly.
 */
#include "file/qz2file_fixture.h"

#include "core/types/qzmember_declare.h"

// Every node's "Child" is this one object, and it is its own child too, so text may nest Child
// blocks without end while all of them refer to the same storage. It is static, so values read
// into it stay for later tests in the same process.
qztest_node qztest_node::s_Shared;

void qztest_compressed::DeclareMembers(qztype& type)
{
    using C = qztest_compressed;
    type.AddMember(qzmember_Declare("SizeUncompressed", &C::m_SizeUncompressed));
    type.AddMember(qzmember_Declare("SizeCompressed", &C::m_SizeCompressed));
    type.AddMember(qzmember_Declare("ChecksumUncompressed", &C::m_ChecksumUncompressed));
    type.AddMember(qzmember_Declare("ChecksumCompressed", &C::m_ChecksumCompressed));
    type.AddMember(qzmember_Declare("Compressed", &C::m_Compressed));
}

void qztest_point::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("X", &qztest_point::m_X));
    type.AddMember(qzmember_Declare("Label", &qztest_point::m_Label));
}

void qztest_base::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Count", &qztest_base::m_Count));
}

void qztest_everything::DeclareMembers(qztype& type)
{
    using E = qztest_everything;
    // Count is missing from this list because qztest_base declares it; the tests still set it by
    // name on this class.
    type.AddMember(qzmember_Declare("Mass", &E::m_Mass));
    type.AddMember(qzmember_Declare("Label", &E::m_Label));
    type.AddMember(qzmember_Declare("Bool", &E::m_Bool));
    type.AddMember(qzmember_Declare("U8", &E::m_U8));
    type.AddMember(qzmember_Declare("U16", &E::m_U16));
    type.AddMember(qzmember_Declare("U32", &E::m_U32));
    type.AddMember(qzmember_Declare("U64", &E::m_U64));
    type.AddMember(qzmember_Declare("F32", &E::m_F32));
    type.AddMember(qzmember_Declare("V2f", &E::m_V2f));
    type.AddMember(qzmember_Declare("V3f", &E::m_V3f));
    type.AddMember(qzmember_Declare("V2", &E::m_V2));
    type.AddMember(qzmember_Declare("V3", &E::m_V3));
    type.AddMember(qzmember_Declare("V4", &E::m_V4));
    type.AddMember(qzmember_Declare("M3", &E::m_M3));
    type.AddMember(qzmember_Declare("M4", &E::m_M4));
    type.AddMember(qzmember_Declare("Q", &E::m_Q));
    type.AddMember(qzmember_Declare("Bytes8", &E::m_Bytes8));
    type.AddMember(qzmember_Declare("Doubles", &E::m_Doubles));
    type.AddMember(qzmember_Declare("Strings", &E::m_Strings));
    type.AddMember(qzmember_Declare("Fixed", &E::m_Fixed));
    type.AddMember(qzmember_Declare("Centre", &E::m_Centre));
    type.AddMember(qzmember_Declare("Points", &E::m_Points));
    type.AddMember(qzmember_Declare("Corners", &E::m_Corners));
    // The flag marks a link rather than a stored value: text that names Link must leave it
    // unconnected.
    type.AddMember(qzmember_Declare("Link", &E::m_Link, qzmemberbase::kFlagInputLink));
    // Speed has no field behind it. The lambda gets the object as an untyped pointer, which must
    // point to a qztest_everything, and returns its mass. The tests expect no Speed line in saved
    // text.
    type.AddMember(
        qzmember_DeclareOutput<double>("Speed", [](const void* o) { return static_cast<const E*>(o)->m_Mass; }));
}

void qztest_node::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Value", &qztest_node::m_Value));
    type.AddMember(qzmember_Declare("Values", &qztest_node::m_Values));
    type.AddMember(qzmember_DeclareStatic("Child", &qztest_node::s_Shared));
}

void qztest_words::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("A", &qztest_words::m_A));
    type.AddMember(qzmember_Declare("B", &qztest_words::m_B));
    type.AddMember(qzmember_Declare("C", &qztest_words::m_C));
}

void qztest_cultivation::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("A", &qztest_cultivation::m_A));
}

void qztest_corners4::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Corners", &qztest_corners4::m_Corners));
}

QZ_REGISTER_TYPE(qztest_compressed);
QZ_REGISTER_TYPE(qztest_point);
QZ_REGISTER_TYPE(qztest_base);
QZ_REGISTER_TYPE(qztest_everything);
QZ_REGISTER_TYPE(qztest_node);
QZ_REGISTER_TYPE(qztest_words);
QZ_REGISTER_TYPE(qztest_cultivation);
QZ_REGISTER_TYPE(qztest_corners4);

void qztest_FillEverything(qztest_everything& object)
{
    object.m_Count = -42;
    object.m_Mass = 1.25;
    object.m_Label = qzstring("a label with spaces");
    object.m_Bool = true;
    // These four unsigned values lie above the signed maximum of their width (200 against 127,
    // 60000 against 32767), so a detour through a signed type would show.
    object.m_U8 = 200;
    object.m_U16 = 60000;
    object.m_U32 = 4000000000u;
    object.m_U64 = 18000000000000000000ull;
    object.m_F32 = 0.1f;
    object.m_V2f = {1.5f, -2.5f};
    object.m_V3f = {1.0f, 2.0f, 3.0f};
    object.m_V2 = {0.1, 0.2};
    // The first two components are outside the range of float: narrowed on the way, they would
    // become zero and infinity.
    object.m_V3 = {1e-300, 2e300, -3.0};
    object.m_V4 = {1.0, 2.0, 3.0, 4.0};
    for (int i = 0; i < 9; ++i)
    {
        object.m_M3.m[i] = i * 0.5;
    }
    for (int i = 0; i < 16; ++i)
    {
        object.m_M4.m[i] = i - 8.0;
    }
    object.m_Q = {0.5, 0.5, -0.5, 0.5};
    object.m_Bytes8 = qzstring_u8("eight bit");
    // PushBack and EmplaceBack append, so the object must arrive with empty lists; a second call
    // would double them.
    object.m_Doubles.PushBack(3.14159265358979);
    object.m_Doubles.PushBack(-1.0);
    object.m_Strings.PushBack(qzstring("one"));
    object.m_Strings.PushBack(qzstring("two"));
    object.m_Fixed[0] = 7.0;
    object.m_Fixed[2] = 9.0;
    object.m_Centre.m_X = -4.0;
    object.m_Centre.m_Label = qzstring("centre");
    qztest_point* first = object.m_Points.EmplaceBack();
    first->m_X = 1.5;
    first->m_Label = qzstring("first");
    qztest_point* second = object.m_Points.EmplaceBack();
    second->m_X = 2.5;
    second->m_Label = qzstring("second");
    object.m_Corners[0].m_X = 10.0;
    object.m_Corners[1].m_X = 20.0;
    object.m_Corners[1].m_Label = qzstring("corner");
}
