/*
 * Checks the OpenGL function table: its lookup names are distinct and end at index 293, a core
 * name and its EXT fallback lead to the same slot, and an installed table answers for qzgl() until
 * nullptr is installed.
 */
#include "renderer/opengl/qzwinogl_functions.h"

#include <gtest/gtest.h>

namespace
{
// Never called; its address is a non-null marker that the test can recognise in the slot.
void GenerateMipmapStandIn(GLenum)
{
}
} // namespace

#include <set>
#include <string>

TEST(qzwinogl_functions, LooksUpEachOf293NamesOnce)
{
    std::set<std::string> names;
    for (uint32_t i = 0; i < qzwinogl_functions::GetLookupNameCount(); ++i)
    {
        const char* name = qzwinogl_functions::GetLookupName(i);
        ASSERT_NE(name, nullptr);
        names.insert(name);
    }
    EXPECT_EQ(qzwinogl_functions::GetLookupNameCount(), 293u);
    EXPECT_EQ(names.size(), 293u);
    EXPECT_EQ(qzwinogl_functions::GetLookupName(293), nullptr);
    // 174 core and vendor slots take the looked-up names; fallbacks share them.
    EXPECT_EQ(qzwinogl_functions::GetSlotCount(), qzwinogl_functions::GetBaseNameCount() + 174u);
}

TEST(qzwinogl_functions, CoreNamesComeFirstAndFallbacksShareTheirSlot)
{
    EXPECT_STREQ(qzwinogl_functions::GetLookupName(0), "glBlendFuncSeparate");
    qzwinogl_functions table;
    const PFNGLGENERATEMIPMAPPROC marker = &GenerateMipmapStandIn;
    table.glGenerateMipmap = marker;
    EXPECT_EQ(table.GetSlot("glGenerateMipmapEXT"), reinterpret_cast<void*>(marker));
    EXPECT_EQ(table.GetSlot("glGenerateMipmap"), reinterpret_cast<void*>(marker));
    // An unknown name gives nullptr instead of some other slot, and Load reports it as false.
    EXPECT_EQ(table.GetSlot("glNoSuchFunction"), nullptr);
    EXPECT_FALSE(table.Load("glNoSuchFunction"));
    table.Clear();
    EXPECT_EQ(table.glGenerateMipmap, nullptr);
}

TEST(qzwinogl_functions, InstalledTableReplacesTheDriversUntilRemoved)
{
    qzwinogl_functions recording;
    qzwinogl_functions::Install(&recording);
    EXPECT_EQ(&qzgl(), &recording);
    // Has to come before recording goes out of scope, since qzgl() would otherwise keep returning
    // the address of a dead local.
    qzwinogl_functions::Install(nullptr);
    EXPECT_EQ(&qzgl(), &qzwinogl_functions::GetLoaded());
}
