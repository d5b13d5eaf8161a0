/*
 * Checks the scenery records through their registered types: what a registry-created instance
 * holds, which members the text form lists and in what order, and whether both file forms read
 * back what was written. A record reaches the reader and writer as a typed pointer, and saved text
 * or bytes serve as the means of comparing whole records. The last test covers the ownership of
 * strings and nested lists when a list of records grows or a record is moved.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "support/qztest_tempfolder.h"
#include "world/plant.h"
#include "world/qzplant_file_creation_info.h"
#include "world/scenery_info.h"
#include "world/tonarrow_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
qzstring InfoText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

// The typed pointer carries a mutable object pointer, so const is cast away here. That is fine for
// the writers, which get const records; a record passed for loading must itself be non-const,
// since the reader changes it.
template <typename T> qztyped_pointer Target(const T& record)
{
    return {&qztype::Get<T>(), const_cast<T*>(&record)};
}

template <typename T> std::string SavedText(const T& record)
{
    qzstring text;
    qz2file::WriteText(text, Target(record));
    return ToNarrow(text);
}

// Raw bytes for comparing two records; unlike the text form they show a difference in the last bit
// of a number.
template <typename T> std::vector<uint8_t> Binary(const T& record)
{
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, Target(record));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The member names of a saved record, in the order the text form writes them.
std::vector<std::string> SavedMemberNames(const std::string& text)
{
    std::vector<std::string> names;
    // A saved line has the form <[type][name][value], so the first "][" on it ends the type and
    // starts the name. In "<[list_description][descriptions_ml][]" the search stops behind
    // list_description and the name runs to the next bracket.
    for (size_t at = text.find("][", 0); at != std::string::npos; at = text.find("][", at + 1))
    {
        const size_t end = text.find(']', at + 2);
        if (end > at + 2) // the file root and the record are nameless
        {
            names.push_back(text.substr(at + 2, end - at - 2));
        }
        // Jumps to the end of the line; otherwise the "][" between name and value would be taken
        // for another member.
        at = text.find('\n', at);
        if (at == std::string::npos)
        {
            break;
        }
    }
    return names;
}

// A text long enough to live outside the string's inline buffer.
qzstring LongText(const std::string& stem)
{
    return InfoText(stem + " with enough letters to need its own heap block");
}

// A record type, what its registry-created instance must hold, and how to free it.
struct DefaultsCase
{
    const qztype* type;
    // Receives the object untyped and casts it back, so records of different types fit in one
    // table.
    std::function<void(const void*)> check;
    // An object cannot be deleted through a void pointer, so each case carries a function that
    // knows its type.
    void (*destroy)(void*);
};

// Ties the registered type, the check and the destroy function to the same T. The casts are valid
// only for an object of exactly that type, which the test asserts before calling either.
template <typename T> DefaultsCase Defaults(std::function<void(const T&)> check)
{
    return {&qztype::Get<T>(), [check](const void* object) { check(*static_cast<const T*>(object)); },
            [](void* object) { qzmemory_Destroy(static_cast<T*>(object)); }};
}

scenery_info SampleScenery()
{
    scenery_info info;
    info.time_of_day = 0.65;
    info.has_ocean = true;
    info.ocean_level_base = -2.5;
    info.f3a_grid = true;
    info.f3a_grid_position = {150.0, -20.0, 101.25};
    for (int i = 0; i < 2; ++i)
    {
        // The pointer is used only until the next EmplaceBack on the same list, because growth can
        // move the records.
        start_position* start = info.start_positions.EmplaceBack();
        start->type_heli = i == 1;
        start->sphere = uint32_t(i);
        start->acft_position = {10.0 * i, -5.0, 100.5};
        start->acft_angle = 0.25 * i;
        start->acft_radius = 7.0;
        // A turn by 0.5 rad gives matrix entries without a short decimal form, which makes the
        // rounding of the text form visible.
        start->winch_orientation = qzmatrix3d::FromAxisAngle(0.5, {0.0, 0.0, 1.0});
        start->runway_name = LongText("runway " + std::to_string(i));
        start->dynamic_soaring_name = InfoText("ridge");
        start->modes.PushBack(InfoText("aerotow")); // list texts are blank-separated words
    }
    photo_sphere* sphere = info.photo_spheres.EmplaceBack();
    sphere->texture_name = InfoText("photo/field_a");
    sphere->tile_x = 8;
    sphere->tile_y = 4;
    sphere->sphere_position = {1.0, 2.0, 3.0};
    // Changes a single element, so the matrix is no longer the default one and its position in the
    // array is checked too.
    sphere->sphere_transform.m[12] = 4.0;
    sphere->has_vr_look_direction = true;
    sphere->vr_look_direction = {0.0, 1.0};
    description* text = info.descriptions_ml.EmplaceBack();
    text->language = InfoText("en");
    text->name = InfoText("Test Field");
    return info;
}
} // namespace

// Creates each record by its own registered name, as a loader that knows only the name would, and
// checks the values its constructor leaves.
TEST(scenery_info, RegistryCreatesEveryRecordWithItsDefaults)
{
    // The float32 0.1 widened to double is about 0.10000000149, so an exact comparison with the
    // double 0.1 would fail.
    const double ambient = double(0.1f);
    const DefaultsCase cases[] = {
        Defaults<windfield>(
            [](const windfield& r)
            {
                EXPECT_EQ(r.max_ground_height, 100000.0);
                EXPECT_EQ(r.probe_height, 100000.0);
                EXPECT_EQ(r.resolution, 0.0);
                EXPECT_FALSE(r.indoor);
            }),
        Defaults<dynamic_object>(
            [](const dynamic_object& r)
            {
                EXPECT_EQ(r.index, -1);
                const qzmatrix3d identity;
                for (int i = 0; i < 9; ++i)
                {
                    // Only nine elements are compared: this orientation is a 3 by 3 matrix, while
                    // the viewer matrix of a start position has an element 15.
                    EXPECT_EQ(r.orientation.m[i], identity.m[i]);
                }
                EXPECT_TRUE(r.name.IsEmpty());
            }),
        Defaults<photo_sphere>(
            [ambient](const photo_sphere& r)
            {
                EXPECT_EQ(r.sphere_radius, 5000.0);
                EXPECT_EQ(r.vr_look_direction.x, 1.0);
                EXPECT_EQ(r.vr_look_direction.y, 0.0);
                EXPECT_FALSE(r.has_vr_look_direction);
                EXPECT_EQ(r.light_direction.x, 0.0);
                EXPECT_EQ(r.light_direction.y, 0.0);
                EXPECT_EQ(r.light_direction.z, 1.0);
                EXPECT_EQ(r.light_direction.w, 1.0);
                EXPECT_EQ(r.ambient_color.x, ambient);
                EXPECT_NE(r.ambient_color.x, 0.1) << "the float32 0.1 widened, not the float64 0.1";
                EXPECT_EQ(r.ambient_color.w, 1.0);
                EXPECT_EQ(r.sphere_ambient_color.y, double(0.2f));
                EXPECT_EQ(r.specular_color.z, double(0.99f));
                EXPECT_EQ(r.tint_color.x, 0.75f);
                EXPECT_EQ(r.marker_object, nullptr);
            }),
        Defaults<wind_setting>([](const wind_setting& r) { EXPECT_EQ(r.thermals_max_height, 4000.0); }),
        Defaults<start_position>(
            [](const start_position& r)
            {
                EXPECT_FALSE(r.type_all) << "the reader, not the constructor, makes a start suit every model";
                EXPECT_EQ(r.acft_radius, 0.0);
                EXPECT_EQ(r.start_flags, 0);
                EXPECT_EQ(r.viewer_matrix.m[15], 1.0);
            }),
        Defaults<scenery_info>(
            [](const scenery_info& r)
            {
                EXPECT_EQ(r.time_of_day, 0.4);
                EXPECT_EQ(r.visibility, 1.0);
                EXPECT_EQ(r.ocean_level_delta, 0.2);
                EXPECT_EQ(r.sun_backlight_strength, 1.0);
                EXPECT_TRUE(r.fixed_view_force_height);
                EXPECT_TRUE(r.start_positions.IsEmpty());
            }),
        Defaults<plant>(
            [](const plant& r)
            {
                EXPECT_TRUE(r.type.IsEmpty());
                EXPECT_EQ(r.sub_type, 0);
                EXPECT_EQ(r.position.x, 0.0);
                EXPECT_EQ(r.position.z, 0.0);
                EXPECT_EQ(r.height, 0.0f);
                EXPECT_EQ(r.rotation, 0.0f);
            }),
        Defaults<qzplant_file_creation_info>(
            [](const qzplant_file_creation_info& r)
            {
                EXPECT_EQ(r.density, 1.0);
                EXPECT_EQ(r.xy_randomness, 0.5);
                EXPECT_TRUE(r.plant_types.IsEmpty());
            }),
    };
    for (const DefaultsCase& c : cases)
    {
        const qzstring_view& name = c.type->GetName();
        SCOPED_TRACE(name.text);
        const qztyped_pointer created = c.type->CreateByName(name.text, name.length);
        // Must stop the test here, because the check and the destroy function cast the object to
        // the type of this row.
        ASSERT_EQ(created.type, c.type);
        ASSERT_NE(created.object, nullptr);
        c.check(created.object);
        // The registry hands over ownership, so the object has to be freed by the caller.
        c.destroy(created.object);
    }
}

// The order of the members is part of the text form, so reordering or renaming a registration
// breaks this test even when values still load.
TEST(scenery_info, TextFormListsMembersInRegistrationOrder)
{
    description text;
    EXPECT_EQ(SavedMemberNames(SavedText(text)),
              (std::vector<std::string>{"language", "name", "region", "country", "description"}));
    plant tree;
    EXPECT_EQ(SavedMemberNames(SavedText(tree)),
              (std::vector<std::string>{"type", "sub_type", "position", "height", "rotation"}));

    const std::string info = SavedText(scenery_info());
    EXPECT_NE(info.find("<[list_start_position][start_positions][]"), std::string::npos);
    EXPECT_NE(info.find("<[list_description][descriptions_ml][]"), std::string::npos);
    // The field exists and defaults to true, as the defaults test shows, but it is not saved, so a
    // value set in memory does not survive a save and load.
    EXPECT_EQ(info.find("fixed_view_force_height"), std::string::npos) << "unregistered fields stay out";
}

// Sends one filled record through both forms and compares twice: first the whole record by its
// saved text or bytes, then selected members by value.
TEST(scenery_info, TextAndBinaryFormsReadBackEqual)
{
    const scenery_info original = SampleScenery();
    const std::string originalText = SavedText(original);
    qztest_tempfolder folder("scenery_info_test");

    const std::string textFile = folder.File("info.txt");
    ASSERT_TRUE(qz2file().SaveFile(ToPath(textFile), Target(original)));
    scenery_info fromText;
    ASSERT_TRUE(qz2file().LoadFile(ToPath(textFile), Target(fromText)));
    // Equal text proves only 15 digits of each number, which is why the values are compared again
    // further down.
    EXPECT_EQ(SavedText(fromText), originalText);

    const std::string binaryFile = folder.File("info.bin");
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, Target(original));
    // The binary bytes are put on disk as they are, and the same LoadFile call then has to read
    // either form.
    ASSERT_TRUE(qzsysfile_WriteFile(ToPath(binaryFile), bytes));
    scenery_info fromBinary;
    ASSERT_TRUE(qz2file().LoadFile(ToPath(binaryFile), Target(fromBinary)));
    EXPECT_EQ(Binary(fromBinary), Binary(original)) << "the binary form keeps every value bit for bit";

    // The text form writes 15 significant digits, the binary form the values themselves.
    const std::pair<const scenery_info*, double> reads[] = {{&fromText, 5e-15}, {&fromBinary, 0.0}};
    // Rounding to 15 significant digits changes a number by at most half a unit in the last one, a
    // relative 5e-15. The binary form gets a tolerance of 0, which demands equal values.
    for (const auto& [read, relative] : reads)
    {
        SCOPED_TRACE(read == &fromText ? "text" : "binary");
        ASSERT_EQ(read->start_positions.GetCount(), 2u);
        ASSERT_EQ(read->photo_spheres.GetCount(), 1u);
        const start_position& second = read->start_positions[1];
        EXPECT_TRUE(second.type_heli);
        // Short decimals such as 10 and 101.25 fit in 15 digits, so they are compared exactly in
        // both forms.
        EXPECT_EQ(second.acft_position.x, 10.0);
        EXPECT_EQ(ToNarrow(second.runway_name), ToNarrow(LongText("runway 1")));
        ASSERT_EQ(second.modes.GetCount(), 1u);
        EXPECT_EQ(ToNarrow(second.modes[0]), "aerotow");
        // For a turn of 0.5 rad about z this element is sin 0.5 apart from its sign, about 0.479,
        // which 15 digits cannot hold exactly.
        const double winch = original.start_positions[1].winch_orientation.m[1];
        EXPECT_NEAR(second.winch_orientation.m[1], winch, relative * std::fabs(winch));
        const photo_sphere& sphere = read->photo_spheres[0];
        EXPECT_EQ(ToNarrow(sphere.texture_name), "photo/field_a");
        EXPECT_EQ(sphere.tile_x, 8);
        EXPECT_EQ(sphere.sphere_transform.m[12], 4.0);
        EXPECT_TRUE(sphere.has_vr_look_direction);
        // Left at its default by the sample. The widened float32 0.1 needs more than 15 digits, so
        // the text form loses about 1.2e-16 of it, within the 5e-16 allowed.
        EXPECT_NEAR(sphere.ambient_color.x, double(0.1f), relative * 0.1);
        EXPECT_EQ(read->f3a_grid_position.z, 101.25);
        EXPECT_EQ(ToNarrow(read->descriptions_ml[0].name), "Test Field");
    }
}

// Growth has to carry over records that own heap blocks. Long texts are used because a bad
// transfer of a heap pointer shows as lost or damaged text, which a text kept inline might not
// reveal.
TEST(scenery_info, FifthStartPositionGrowsTheListAndKeepsEveryText)
{
    scenery_info info;
    for (int i = 0; i < 5; ++i)
    {
        start_position* start = info.start_positions.EmplaceBack();
        start->runway_name = LongText("runway " + std::to_string(i));
        start->dynamic_soaring_name = LongText("wind " + std::to_string(i));
        start->modes.PushBack(LongText("mode " + std::to_string(i)));
        // The first record reserves room for 4 and the fifth raises it to 10, so the records move
        // exactly once in this loop.
        EXPECT_EQ(info.start_positions.GetCapacity(), i < 4 ? 4u : 10u);
    }
    // Read only after the growth, so the first four records are checked at their new place and the
    // fifth at the place it was created in.
    for (int i = 0; i < 5; ++i)
    {
        const start_position& start = info.start_positions[i];
        EXPECT_EQ(ToNarrow(start.runway_name), ToNarrow(LongText("runway " + std::to_string(i))));
        EXPECT_EQ(ToNarrow(start.dynamic_soaring_name), ToNarrow(LongText("wind " + std::to_string(i))));
        ASSERT_EQ(start.modes.GetCount(), 1u);
        EXPECT_EQ(ToNarrow(start.modes[0]), ToNarrow(LongText("mode " + std::to_string(i))));
    }

    start_position source;
    source.runway_name = LongText("moved");
    // The text is short, but the list holding it owns its own storage, so this covers the move of
    // the list as well.
    source.modes.PushBack(InfoText("a"));
    const start_position moved(std::move(source));
    EXPECT_EQ(ToNarrow(moved.runway_name), ToNarrow(LongText("moved")));
    EXPECT_TRUE(source.runway_name.IsEmpty()) << "a move takes the text over";
    EXPECT_TRUE(source.modes.IsEmpty());
}
