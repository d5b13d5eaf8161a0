/*
 * Checks the sound effect record in three ways: its reflected member list, a round trip through a
 * temporary file, and the log line for a missing file. The round trip saves through the same type
 * description whose key names, types and order the first test pins, so a renamed or moved member
 * shows up there first.
 */
#include "core/types/qzmemberbase.h"
#include "file/qz2file.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsoundeffect_data.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}
} // namespace

TEST(qzsoundeffect_data, DeclaresItsThreeKeysInFileOrder)
{
    const qztype& type = qztype::Get<qzsoundeffect_data>();
    EXPECT_EQ(std::string(type.GetName().text, type.GetName().length), "qzsoundeffect_data");
    const std::pair<const char*, const char*> expected[] = {
        {"format", "string8u"}, {"frequency", "float32"}, {"data", "list_uint8"}};
    // The loop below indexes the list, so a wrong count has to stop the test here.
    ASSERT_EQ(type.GetMembers().GetCount(), 3u);
    for (uint64_t i = 0; i < 3; ++i)
    {
        const qzmemberbase& member = *type.GetMembers()[i];
        EXPECT_EQ(std::string(member.GetName().text, member.GetName().length), expected[i].first);
        const qzstring_u8 typeName = member.GetTypeName();
        EXPECT_EQ(std::string(typeName.GetData(), typeName.GetLength()), expected[i].second);
    }
    qzsoundeffect_data* created = qzsoundeffect_data::Create();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->frequency, 0.0f);
    EXPECT_TRUE(created->format.IsEmpty());
    // The caller owns what Create returns and releases it with qzmemory_Destroy.
    qzmemory_Destroy(created);
}

TEST(qzsoundeffect_data, LoadsWhatTheWriterSaved)
{
    qztest_tempfolder folder("qzsoundeffect_data");
    qzsoundeffect_data saved;
    saved.format = "mono8";
    saved.frequency = 22050.0f;
    // These are the ends and the middle of the byte range; 128 and 255 would change if a sample
    // were treated as signed on the way.
    for (uint8_t b : {0, 128, 255})
    {
        saved.data.PushBack(b);
    }
    const qzstring_path path = ToPath(folder.File("s.tsb"));
    ASSERT_TRUE(qz2file().SaveFile(path, qztyped_pointer{&qztype::Get<qzsoundeffect_data>(), &saved}));

    qzsoundeffect_data loaded;
    ASSERT_TRUE(qzsoundeffect_data::LoadFile(path, loaded));
    EXPECT_TRUE(loaded.format == saved.format);
    EXPECT_EQ(loaded.frequency, 22050.0f);
    ASSERT_EQ(loaded.data.GetCount(), 3u);
    EXPECT_EQ(loaded.data[2], 255);
}

TEST(qzsoundeffect_data, MissingFileIsLoggedUnderTheSoundSystem)
{
    qztest_tempfolder folder("qzsoundeffect_data");
    qztest_logcapture log;
    qzsoundeffect_data record;
    EXPECT_FALSE(qzsoundeffect_data::LoadFile(ToPath(folder.File("none.tsb")), record));
    EXPECT_TRUE(log.Contains("qzsyssound:")) << log.GetText();
    // The message names the full path that was passed in, not just the file name.
    EXPECT_TRUE(log.Contains("(sound file '" + folder.File("none.tsb") + "' not found)\n")) << log.GetText();
}
