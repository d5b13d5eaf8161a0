/*
 * Checks how a material binds textures to named channels and how its uv scales follow the entries
 * of its texture list. Use counts show who owns a reference: a successful binding takes over the
 * one it is handed, while a refused or needless one leaves it with the caller. Some tests push
 * entries straight into the list, which skips the replacement done by the setter and so allows
 * duplicate channels and entries without a texture.
 */
#include "renderer/qztexture_index_table.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/qzxglmaterial_testing.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <string>

using qzxglmaterial_testing::MakeTexture;

namespace
{
// An entry of the channel with the uv scaling, no texture bound.
qz_qztexture_index_pair Entry(const char* channel, float scaling, const char* textureName)
{
    qz_qztexture_index_pair entry;
    entry.SetChannel(qzstring_u8::ConstructFromChars(64, channel));
    entry.SetUvScaling(scaling);
    entry.SetName(qzstring::ConstructFromChars(64, textureName));
    return entry;
}
} // namespace

TEST(qzxglmaterial, SetTextureByIndexNameAppendsReplacesAndKeeps)
{
    qzxglmaterial material;
    qztexture_ref first = MakeTexture("material_first");
    qztexture_ref second = MakeTexture("material_second");
    qztexture* firstTexture = first.Get();
    // A successful call empties the reference it is given, so a copy goes in and 'first' stays
    // usable for the comparisons below.
    qztexture_ref bind = first;
    ASSERT_TRUE(material.SetTextureByIndexName("diffuse", bind));
    EXPECT_TRUE(bind.IsEmpty()) << "the reference is consumed";
    ASSERT_EQ(material.texture_list.count, 1u);
    // Only the channel name was passed; the index and the sampler name are derived from it.
    EXPECT_EQ(material.texture_list[0].index, 12u);
    EXPECT_EQ(qzxglmaterial_testing::Text(material.texture_list[0].sampler_name), "QZ_TEXTURE_DIFFUSE");
    EXPECT_EQ(material.GetTexture("diffuse").Get(), firstTexture);

    qztexture_ref same = first;
    ASSERT_TRUE(material.SetTextureByIndexName("diffuse", same));
    EXPECT_EQ(same.Get(), firstTexture) << "the same texture changes nothing, the reference stays";
    EXPECT_EQ(material.texture_list.count, 1u);

    qztexture_ref replacement = second;
    ASSERT_TRUE(material.SetTextureByIndexName("diffuse", replacement));
    EXPECT_TRUE(replacement.IsEmpty());
    ASSERT_EQ(material.texture_list.count, 1u);
    EXPECT_EQ(material.GetTexture("diffuse").Get(), second.Get());
    EXPECT_EQ(qzxglmaterial_testing::Text(material.GetTextureName("diffuse")), "material_second");
    // The material's share ended when the second texture took over the channel; had it been kept,
    // the count would be 3.
    EXPECT_EQ(first.GetUseCount(), 2u) << "ours and 'same'";
}

TEST(qzxglmaterial, UnknownChannelsLeaveTheMaterialAsItWas)
{
    qzxglmaterial material;
    qztexture_ref texture = MakeTexture("material_unknown");
    qztest_logcapture log;
    // Channel names are matched by case: 'diffuse' is accepted elsewhere, 'DIFFUSE' is not.
    EXPECT_FALSE(material.SetTextureByIndexName("DIFFUSE", texture));
    EXPECT_TRUE(log.Contains("index name 'DIFFUSE' is unknown\n"));
    // Index 45 is refused and 44 is accepted further down, so the two calls sit on either side of
    // the upper bound.
    EXPECT_FALSE(material.AddTexture(45, texture));
    EXPECT_TRUE(log.Contains("(fatal error AddTexture 45)\n"));
    EXPECT_EQ(material.texture_list.count, 0u);
    EXPECT_EQ(texture.GetUseCount(), 1u) << "a refused binding keeps the caller's reference";
    ASSERT_TRUE(material.AddTexture(44, texture));
    EXPECT_EQ(qzxglmaterial_testing::Text(material.texture_list[0].channel_name), "shadowmap_lookup");
}

TEST(qzxglmaterial, RemoveDuplicateChannelsKeepsTheFirstAndRecomputesScales)
{
    qzxglmaterial material;
    material.texture_list.PushBack(Entry("diffuse", 2.0f, "a.ttx"));
    material.texture_list.PushBack(Entry("normal", 0.5f, "n.ttx"));
    material.texture_list.PushBack(Entry("diffuse", 3.0f, "b.ttx"));
    qztest_logcapture log;
    material.RemoveDuplicateChannels();
    ASSERT_EQ(material.texture_list.count, 2u);
    EXPECT_EQ(qzxglmaterial_testing::Text(material.texture_list[0].channel_name), "diffuse");
    EXPECT_EQ(material.texture_list[0].uv_scaling, 2.0f);
    EXPECT_EQ(qzxglmaterial_testing::Text(material.texture_list[1].channel_name), "normal");
    EXPECT_TRUE(log.Contains("(remove double index name texture (diffuse a.ttx) -> (diffuse b.ttx)\n"));
    // The entries were pushed without setting these scales, so the values come from the
    // recomputation: 2.0 from the kept diffuse entry, not 3.0 from the dropped one, and 1.0 for
    // channels without an entry.
    EXPECT_EQ(material.diffuse_uv_scale, 2.0);
    EXPECT_EQ(material.normal_uv_scale, 0.5);
    EXPECT_EQ(material.specular_uv_scale, 1.0);
    EXPECT_EQ(material.luminance_uv_scale, 1.0);
}

TEST(qzxglmaterial, TextureNameReportsEntriesWithoutTexture)
{
    qzxglmaterial material;
    material.name = "hull";
    material.texture_list.PushBack(Entry("diffuse", 1.0f, "unbound.ttx"));
    qztexture_ref texture = MakeTexture("material_named");
    // Appending directly gives the channel a second entry. The lookup has to log the unbound one
    // before it and still go on to this one.
    material.texture_list.EmplaceBack(*qztexture_index_table::FindByChannelName("diffuse", 7), texture);
    qztest_logcapture log;
    EXPECT_EQ(qzxglmaterial_testing::Text(material.GetTextureName("diffuse")), "material_named");
    EXPECT_EQ(log.Count("(material 'hull' -> texture not set for index 'diffuse')\n"), 1);
    EXPECT_EQ(qzxglmaterial_testing::Text(material.GetTextureName("normal")), "");
    EXPECT_TRUE(material.GetTexture("normal").IsEmpty());
    EXPECT_EQ(log.Count("texture not set"), 1) << "a channel without entries is silent";
}

TEST(qzxglmaterial, RemoveTextureTakesEveryEntryOfTheChannel)
{
    qzxglmaterial material;
    material.texture_list.PushBack(Entry("diffuse", 2.0f, "a"));
    material.texture_list.PushBack(Entry("normal", 0.5f, "n"));
    material.texture_list.PushBack(Entry("diffuse", 3.0f, "b"));
    material.texture_list.PushBack(Entry("specular", 4.0f, "s"));
    // Removal does not keep the order: a, n, b, s becomes s, n.
    material.RemoveTexture("diffuse");
    ASSERT_EQ(material.texture_list.count, 2u);
    EXPECT_EQ(qzxglmaterial_testing::Text(material.texture_list[0].channel_name), "specular")
        << "the last entry fills the gap";
    EXPECT_EQ(qzxglmaterial_testing::Text(material.texture_list[1].channel_name), "normal");
    EXPECT_EQ(material.diffuse_uv_scale, 1.0);
    EXPECT_EQ(material.specular_uv_scale, 4.0);
}

TEST(qzxglmaterial, UseCountsReturnToTheirStart)
{
    // The cache may already hold textures, so the final check compares with this count and not
    // with zero.
    const uint64_t cached = qztexturecache::GetCount();
    {
        qztexture_ref a = MakeTexture("material_count_a");
        qztexture_ref b = MakeTexture("material_count_b");
        {
            qzxglmaterial material;
            for (int round = 0; round < 3; ++round)
            {
                qztexture_ref bindA = a;
                qztexture_ref bindB = b;
                material.SetTextureByIndexName("diffuse", bindA);
                material.SetTextureByIndexName("diffuse", bindB); // replaces a
                qztexture_ref bindA2 = a;
                // Index 13 is the normal channel, which is why removing "normal" below gives this
                // reference back.
                material.AddTexture(13, bindA2);
                // Each texture is counted once for the local reference and once for the material:
                // b in diffuse, a in normal. Later rounds start with b already bound and must
                // still end at 2.
                EXPECT_EQ(a.GetUseCount(), 2u);
                EXPECT_EQ(b.GetUseCount(), 2u);
                material.RemoveTexture("normal");
                EXPECT_EQ(a.GetUseCount(), 1u);
            }
            qzxglmaterial moved(std::move(material));
            qzxglmaterial assigned;
            assigned = std::move(moved);
            // After two moves one material owns b besides the local reference; a moved-from
            // material that kept its share would push the count above 2.
            EXPECT_EQ(b.GetUseCount(), 2u);
        }
        EXPECT_EQ(a.GetUseCount(), 1u);
        EXPECT_EQ(b.GetUseCount(), 1u);
    }
    EXPECT_EQ(qztexturecache::GetCount(), cached);
}
