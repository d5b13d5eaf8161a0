#include "core/qzstring.h"
#include "file/qzimage.h"
#include "qzguiart.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kSource = QZ_SOURCE_DIR;

qzimage Load(const std::string& path)
{
    qzimage image;
    qzimage::LoadBmp(image, qzstring::ConstructFromChars(path.size(), path.c_str()), true);
    return image;
}
} // namespace

TEST(qzguiart, RegeneratingChangesNothing)
{
    qztest_tempfolder folder("qzguiart");
    ASSERT_TRUE(qzguiart::WritePointers(folder.File("menu")));
    ASSERT_TRUE(qzguiart::WriteRegionSource(folder.File("qzgui_regiontable.cpp")));
    for (const char* name : {"mousepointers.bmp", "mousepointers_trans.bmp"})
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File("menu/") + name),
                  qztest_tempfolder::Read(kSource + "/data/menu/" + name))
            << name;
    }
    EXPECT_EQ(qztest_tempfolder::Read(folder.File("qzgui_regiontable.cpp")),
              qztest_tempfolder::Read(kSource + "/src/gui/qzgui_regiontable.cpp"));
}

TEST(qzguiart, EverySpriteHasItsOpaqueShapeAroundTheHotSpotAndAClearBorder)
{
    qztest_tempfolder folder("qzguiart");
    ASSERT_TRUE(qzguiart::WritePointers(folder.File("menu")));
    const qzimage alpha = Load(folder.File("menu/mousepointers_trans.bmp"));
    ASSERT_EQ(alpha.width, qzguiart::kCell * qzguiart::kShapes);
    ASSERT_EQ(alpha.height, qzguiart::kCell * 2);
    for (int cell = 0; cell < qzguiart::kShapes * 2; ++cell)
    {
        const int x0 = (cell % qzguiart::kShapes) * qzguiart::kCell;
        const int y0 = (cell / qzguiart::kShapes) * qzguiart::kCell;
        int opaque = 0;
        int edge = 0;
        for (int y = 0; y < qzguiart::kCell; ++y)
        {
            for (int x = 0; x < qzguiart::kCell; ++x)
            {
                const uint8_t a = alpha.data[(uint64_t(y0 + y) * alpha.width + x0 + x) * alpha.components];
                opaque += a > 0 ? 1 : 0;
                const bool border = x < 4 || y < 4 || x >= qzguiart::kCell - 4 || y >= qzguiart::kCell - 4;
                edge += border && a > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, 60) << cell; // a visible shape
        EXPECT_EQ(edge, 0) << cell;    // nothing bleeds into the neighbouring cell
    }
}
