/*
 * Checks how a texture entry keeps its stored channel, sampler and texture settings in step with
 * the texture bound to it. A table row or an accepted channel key sets the index and the sampler
 * fields together, while an unknown key leaves the defaults standing. Binding takes the caller's
 * reference over instead of copying it, which the tests follow through use counts. With a texture
 * bound, the getters return its clamp, scale and name in place of the stored values and write them
 * back, so field checks come after the getter calls.
 */
#include "renderer/qztexture_index_table.h"
#include "support/qztest_logcapture.h"
#include "xgl/qzxglmaterial_testing.h"
#include "xgl/textures/qz_qztexture_index_pair.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <string>

using qzxglmaterial_testing::MakeTexture;

TEST(qz_qztexture_index_pair, EntryWithoutRowHoldsTheDefaults)
{
    qz_qztexture_index_pair entry;
    EXPECT_TRUE(entry.texture.IsEmpty());
    EXPECT_EQ(entry.index, 0u);
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.sampler_name), "QZ_TEXTURE_0");
    EXPECT_EQ(entry.sampler_kind, 0);
    EXPECT_EQ(entry.stages, 2);
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.GetChannel()), "uninitialized");
    EXPECT_TRUE(entry.channel_hash == qzstringhash("uninitialized"));
    EXPECT_EQ(entry.texture_name.GetLength(), 0u);
    EXPECT_FALSE(entry.repeat_s);
    EXPECT_FALSE(entry.repeat_t);
    EXPECT_EQ(entry.uv_scaling, 1.0f);
}

TEST(qz_qztexture_index_pair, ConstructionFromRowTakesTheTextureOver)
{
    qztexture_ref texture = MakeTexture("pair_construct", 1, 0);
    qztexture_ref handed = texture;
    // The constructor moves the reference out of handed, so the count stays at 2, one for texture
    // and one for entry. A copy would make it 3.
    const qz_qztexture_index_pair entry(*qztexture_index_table::FindByIndex(13), handed);
    EXPECT_TRUE(handed.IsEmpty());
    EXPECT_EQ(texture.GetUseCount(), 2u);
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.channel_name), "normal");
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.sampler_name), "QZ_TEXTURE_NORMAL");
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.texture_name), "pair_construct");
    EXPECT_FALSE(entry.repeat_s) << "clamp s 1";
    EXPECT_TRUE(entry.repeat_t);
    qz_qztexture_index_pair copy = entry;
    EXPECT_EQ(texture.GetUseCount(), 3u);
    qz_qztexture_index_pair target;
    // Copying the entry raised the count from 2 to 3. The move assignment only passes that share
    // from copy to target, so it stays at 3.
    target = std::move(copy);
    EXPECT_EQ(texture.GetUseCount(), 3u);
    EXPECT_TRUE(copy.texture.IsEmpty()) << "the target held no texture to hand back";
}

TEST(qz_qztexture_index_pair, ChannelKeyAcceptsTableNamesOnly)
{
    struct refused
    {
        const char* name;
        std::string channel;
    };

    const refused cases[] = {
        {"upper case", "DIFFUSE"},
        {"unknown", "glow"},
        {"longer than any name", std::string(300, 'd')},
        {"high bytes", "diffuse\xC3\xA9"},
        {"sampler name", "QZ_TEXTURE_DIFFUSE"},
    };
    for (const refused& test : cases)
    {
        SCOPED_TRACE(test.name);
        // A new entry for each case, so index 0 and "uninitialized" prove that the refused key
        // changed nothing. The name has to be set before SetChannel because the log message quotes
        // it.
        qz_qztexture_index_pair entry;
        entry.SetName(qzstring::ConstructFromChars(5, "a.bmp"));
        qztest_logcapture log;
        entry.SetChannel(qzstring_u8::ConstructFromChars(test.channel.size(), test.channel.c_str()));
        EXPECT_TRUE(log.Contains("(index name '" + test.channel + "' not supported.  texture='a.bmp')\n"))
            << log.GetText();
        EXPECT_EQ(qzxglmaterial_testing::Text(entry.GetChannel()), "uninitialized");
        EXPECT_EQ(entry.index, 0u);
    }
    qz_qztexture_index_pair entry;
    entry.SetChannel("shadowmap_map");
    EXPECT_EQ(entry.index, 42u);
    EXPECT_EQ(entry.sampler_kind, 3);
}

TEST(qz_qztexture_index_pair, ReadingKeysTakesTheBoundTexturesSettings)
{
    qztexture_ref texture = MakeTexture("pair_keys", 1, 2);
    texture->uv_scale = 0.25f;
    qz_qztexture_index_pair entry;
    entry.SetRepeatS(true);
    entry.SetRepeatT(false);
    entry.SetUvScaling(4.0f);
    EXPECT_TRUE(entry.GetRepeatS()) << "no texture: the stored value";
    qztexture_ref bind = texture;
    entry.SetTexture(bind);
    // Set again after the bind so that both stored flags contradict the texture: clamp s 1 means
    // no repeat and clamp t 2 means repeat. The getters must therefore consult the texture to
    // pass.
    entry.SetRepeatS(true);
    entry.SetRepeatT(false);
    EXPECT_FALSE(entry.GetRepeatS()) << "clamp s 1";
    EXPECT_FALSE(entry.repeat_s) << "and stored";
    EXPECT_TRUE(entry.GetRepeatT()) << "clamp t 2 repeats";
    EXPECT_EQ(entry.GetUvScaling(), 0.25f);
    EXPECT_EQ(entry.uv_scaling, 0.25f);
    entry.SetName(qzstring::ConstructFromChars(3, "old"));
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.GetTextureName()), "pair_keys");
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.GetName()), "pair_keys");
}

TEST(qz_qztexture_index_pair, SetTextureReleasesTheOldOne)
{
    qztexture_ref first = MakeTexture("pair_old", 0, 0);
    qztexture_ref second = MakeTexture("pair_new", 0, 0);
    qz_qztexture_index_pair entry;
    qztexture_ref bind = first;
    entry.SetTexture(bind);
    EXPECT_TRUE(bind.IsEmpty());
    EXPECT_EQ(first.GetUseCount(), 2u);
    bind = second;
    entry.SetTexture(bind);
    // The old texture isn't handed back through bind: it is empty again and first drops from 2
    // holders to 1.
    EXPECT_TRUE(bind.IsEmpty());
    EXPECT_EQ(first.GetUseCount(), 1u);
    EXPECT_EQ(second.GetUseCount(), 2u);
    EXPECT_EQ(qzxglmaterial_testing::Text(entry.texture_name), "pair_new");
}
