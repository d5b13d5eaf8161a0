/*
 * Checks that scene info and animation records survive reading and writing through the type
 * registry. Target pairs an object with its registered type, Read feeds bytes to a loader that
 * finds out the form itself, and TextOf and Binary write an object back out. The tests chain
 * these: text is read into an object, the object is written as binary, that is read into a second
 * object, and the results are compared. Defaults, key order, missing keys and unknown keys are
 * checked along the way, with warnings caught by a log capture.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxgl_animation.h"
#include "xgl/geometry/qzxglscene_info.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The result holds the plain address of the object and does not keep it alive, so the object has
// to outlast its use. A temporary cannot be passed, since the parameter is a non-const reference.
template <typename T> qztyped_pointer Target(T& object)
{
    return {&qztype::Get<T>(), &object};
}

std::string TextOf(const qztyped_pointer& target)
{
    qzstring text;
    qz2file::WriteText(text, target);
    std::string out;
    for (char16_t unit : text)
    {
        // Keeps only the low byte of each 16-bit unit, which is enough because the texts compared
        // here are plain ASCII.
        out.push_back(char(unit));
    }
    return out;
}

// Reads bytes as if loaded from a file (text or binary, by the loader's own form test).
bool Read(const std::string& bytes, const qztyped_pointer& target)
{
    qz2file loader;
    for (char c : bytes)
    {
        // The bytes go straight into the loader's contents, so no file on disk is needed.
        // DetectForm then both recognises the form and fills the target, and its result tells
        // whether reading worked.
        loader.GetContents().PushBack(uint8_t(c));
    }
    return loader.DetectForm(target);
}

std::string Binary(const qztyped_pointer& target)
{
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, target);
    // The string serves as a byte container. Building it from a range keeps zero bytes, which a
    // constructor taking a C string would treat as the end.
    return std::string(bytes.begin(), bytes.end());
}

// clang-format off
const char kInfoFile[] =
    "<[file][][]\n"
    "    <[qzxglscene_info][][]\n"
    "        <[string8][filename][glider.qzb]>\n"
    "        <[list_qzxglscene_info_entry][geometries][]\n"
    "            <[qzxglscene_info_entry][element][0]\n"
    "                <[string8u][name][wing]>\n"
    "                <[vector3_float64][bb_min][-1 -2 -0.5]>\n"
    "                <[vector3_float64][bb_max][1 2 0.5]>\n"
    "                <[vector3_float64][bs_center][0 0.25 0]>\n"
    "                <[float64][bs_radius][2.5]>\n"
    "            >\n"
    "        >\n"
    "    >\n"
    ">\n";
// clang-format on
} // namespace

// The sample text is both input and expected output, so it must match the writer exactly, down to
// indentation, key order and the way numbers are printed. Changing the registered members of
// either type means changing that text too.
TEST(qzxglscene_info, FileWithAllKeysReadsBackAndWritesInKeyOrder)
{
    qzxglscene_info info;
    ASSERT_TRUE(Read(kInfoFile, Target(info)));
    EXPECT_EQ(info.filename, qzstring::ConstructFromChars(10, "glider.qzb"));
    ASSERT_EQ(info.geometries.count, 1u);
    const qzxglscene_info_entry& entry = info.geometries[0];
    EXPECT_EQ(entry.name, qzstring_u8("wing"));
    EXPECT_EQ(entry.bb_min.y, -2.0);
    EXPECT_EQ(entry.bb_max.z, 0.5);
    EXPECT_EQ(entry.bs_center.y, 0.25);
    EXPECT_EQ(entry.bs_radius, 2.5);
    EXPECT_EQ(TextOf(Target(info)), kInfoFile);

    qzxglscene_info fromBinary;
    // The same Read call is given binary data here, so this also covers the choice between the two
    // forms. Writing the second object as text compares the whole content at once.
    ASSERT_TRUE(Read(Binary(Target(info)), Target(fromBinary)));
    EXPECT_EQ(TextOf(Target(fromBinary)), kInfoFile);
}

TEST(qzxglscene_info, MissingRadiusIsZeroAndUnknownKeysWarn)
{
    std::string file = kInfoFile;
    const std::string radius = "                <[float64][bs_radius][2.5]>\n";
    // Swaps the radius line for a key the type does not have. One edit thus gives both a missing
    // key and an unknown one, and the entry around them must still load.
    file.replace(file.find(radius), radius.size(), "                <[float64][bs_weight][7]>\n");
    qzxglscene_info info;
    info.geometries.EmplaceBack()->bs_radius = 9.0; // the file's list replaces what was there
    // Has to be set up before reading, as the warning is logged during Read.
    qztest_logcapture log;
    ASSERT_TRUE(Read(file, Target(info)));
    EXPECT_TRUE(log.Contains("WARNING:  property 'bs_weight' is not a member of type 'qzxglscene_info_entry'"))
        << log.GetText();
    ASSERT_EQ(info.geometries.count, 1u);
    // Zero rather than 9 shows that the entry was newly made and the old one not reused; 2.5
    // cannot appear because its line was taken out.
    EXPECT_EQ(info.geometries[0].bs_radius, 0.0);
    EXPECT_EQ(info.geometries[0].bb_max.x, 1.0);
}

TEST(qzxgl_animation, NewRecordsHaveTheirDefaults)
{
    const qzxgl_animation_frame frame;
    EXPECT_EQ(frame.time, 0.0);
    // With w at 1 and the rest at 0 the orientation is the identity rotation, so a frame without
    // an orientation key does not turn anything.
    EXPECT_EQ(frame.orientation.w, 1.0);
    EXPECT_EQ(frame.orientation.x, 0.0);
    EXPECT_EQ(frame.orientation.y, 0.0);
    EXPECT_EQ(frame.orientation.z, 0.0);
    const qzxgl_animation animation;
    EXPECT_EQ(animation.duration, 0.0);
    // speed is a field with a default but is not among the registered keys checked below, so the
    // property reader and writer do not handle it.
    EXPECT_EQ(animation.speed, 1.0);

    // Created through the registry as the property reader does, keys in their order.
    const struct
    {
        const qztype* type;
        std::string keys;
    } cases[] = {
        {&qztype::Get<qzxgl_animation>(), "duration bone_list sequence_list "},
        {&qztype::Get<qzxgl_animation_bone>(), "id base_position frame_data_list "},
        {&qztype::Get<qzxgl_animation_sequence>(), "geometry_name_list geometry_name frame_data_list "},
        {&qztype::Get<qzxgl_animation_frame>(), "time position orientation "},
        {&qztype::Get<qzxglscene_info>(), "filename geometries "},
        {&qztype::Get<qzxglscene_info_entry>(), "name bb_min bb_max bs_center bs_radius "},
    };

    for (const auto& c : cases)
    {
        std::string keys;
        for (const qzmemberbase* member : c.type->GetMembers())
        {
            // Each name is followed by a space, so the joined string proves the names, their
            // number and their order together. This is why the expected strings end in a space.
            keys += std::string(member->GetName().text, member->GetName().length) + " ";
        }
        EXPECT_EQ(keys, c.keys);
    }
    // The instance comes from the registry, and the test has to release it with qzmemory_Destroy.
    // The w of the nested frame shows that the constructors ran and the memory was not merely
    // allocated.
    auto* created = static_cast<qzxgl_animation_bone*>(qztype::Get<qzxgl_animation_bone>().CreateInstance());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->base_position.orientation.w, 1.0);
    qzmemory_Destroy(created);
}

// The bone ids 7, 3, 5 are neither rising nor falling, so a reader that sorted them would be
// noticed. The bones have 1, 2 and 0 frames, which would reveal frames ending up with a
// neighbouring bone. The third bone has nothing but an id, to test the defaults.
TEST(qzxgl_animation, BonesKeepFileOrderWithTheirOwnFramesInBothForms)
{
    // clang-format off
    const std::string file =
        "<[file][][]\n"
        "    <[qzxgl_animation][][]\n"
        "        <[float64][duration][2]>\n"
        "        <[list_qzxgl_animation_bone][bone_list][]\n"
        "            <[qzxgl_animation_bone][element][0]\n"
        "                <[uint32][id][7]>\n"
        "                <[qzxgl_animation_frame][base_position][]\n"
        "                    <[vector3_float64][position][0 0 1]>\n"
        "                >\n"
        "                <[list_qzxgl_animation_frame][frame_data_list][]\n"
        "                    <[qzxgl_animation_frame][element][0]\n"
        "                        <[float64][time][0.5]>\n"
        "                        <[quaternion_float64][orientation][0 1 0 0]>\n"
        "                    >\n"
        "                >\n"
        "            >\n"
        "            <[qzxgl_animation_bone][element][1]\n"
        "                <[uint32][id][3]>\n"
        "                <[list_qzxgl_animation_frame][frame_data_list][]\n"
        "                    <[qzxgl_animation_frame][element][0]\n"
        "                        <[float64][time][1]>\n"
        "                    >\n"
        "                    <[qzxgl_animation_frame][element][1]\n"
        "                        <[float64][time][2]>\n"
        "                    >\n"
        "                >\n"
        "            >\n"
        "            <[qzxgl_animation_bone][element][2]\n"
        "                <[uint32][id][5]>\n"
        "            >\n"
        "        >\n"
        "        <[list_qzxgl_animation_sequence][sequence_list][]\n"
        "            <[qzxgl_animation_sequence][element][0]\n"
        "                <[list_string8u][geometry_name_list][flap_l flap_r ]>\n"
        "                <[string8u][geometry_name][rudder]>\n"
        "                <[float64][speed][3]>\n"
        "            >\n"
        "        >\n"
        "    >\n"
        ">\n";
    // clang-format on
    qzxgl_animation read;
    qztest_logcapture log;
    ASSERT_TRUE(Read(file, Target(read)));
    EXPECT_TRUE(log.Contains("'speed' is not a member of type 'qzxgl_animation_sequence'")) << log.GetText();
    qzxgl_animation fromBinary;
    ASSERT_TRUE(Read(Binary(Target(read)), Target(fromBinary)));
    // Runs the same checks on the object read from text and on the one that went through binary,
    // so a value lost in only one form fails here.
    for (const qzxgl_animation* animation : {&read, &fromBinary})
    {
        EXPECT_EQ(animation->duration, 2.0);
        ASSERT_EQ(animation->bone_list.count, 3u);
        const qzxgl_animation_bone* bones = animation->bone_list.data;
        EXPECT_EQ(bones[0].id, 7u);
        EXPECT_EQ(bones[1].id, 3u);
        EXPECT_EQ(bones[2].id, 5u);
        EXPECT_EQ(bones[0].base_position.position.z, 1.0);
        EXPECT_EQ(bones[0].base_position.orientation.w, 1.0); // keys the file leaves out keep their defaults
        EXPECT_EQ(bones[1].base_position.position.z, 0.0);
        EXPECT_EQ(bones[2].base_position.orientation.w, 1.0);
        ASSERT_EQ(bones[0].frame_data_list.count, 1u);
        EXPECT_EQ(bones[0].frame_data_list[0].time, 0.5);
        // The file gives the orientation as 0 1 0 0 with w first, so w is 0 and x is 1. Since the
        // default w is 1, this also proves that the key was read.
        EXPECT_EQ(bones[0].frame_data_list[0].orientation.w, 0.0);
        EXPECT_EQ(bones[0].frame_data_list[0].orientation.x, 1.0);
        ASSERT_EQ(bones[1].frame_data_list.count, 2u);
        EXPECT_EQ(bones[1].frame_data_list[1].time, 2.0);
        // This frame has only a time in the file, so its orientation must still be the identity,
        // even after the trip through binary.
        EXPECT_EQ(bones[1].frame_data_list[1].orientation.w, 1.0);
        EXPECT_EQ(bones[2].frame_data_list.count, 0u);

        ASSERT_EQ(animation->sequence_list.count, 1u);
        const qzxgl_animation_sequence& sequence = animation->sequence_list[0];
        ASSERT_EQ(sequence.geometry_name_list.count, 2u);
        EXPECT_EQ(sequence.geometry_name_list[0], qzstring_u8("flap_l"));
        EXPECT_EQ(sequence.geometry_name_list[1], qzstring_u8("flap_r"));
        EXPECT_EQ(sequence.geometry_name, qzstring_u8("rudder"));
    }
    EXPECT_EQ(TextOf(Target(fromBinary)), TextOf(Target(read)));
    // The writer puts a space after each list item, the last one included, and the expected text
    // keeps that space before the closing bracket.
    EXPECT_NE(TextOf(Target(read)).find("<[list_string8u][geometry_name_list][flap_l flap_r ]>"), std::string::npos);
}
