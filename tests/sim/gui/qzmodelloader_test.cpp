/*
 * Tests the model loader from three sides: folders filled by kind bits, favorites and recent lists
 * kept in files, and the comparison used for sorting. The file-based tests write aircraft into a
 * temporary folder, scan them into entries, hand these to a loader and then add folders, in that
 * order, because a folder is filled from the models already present. The sorting tests skip the
 * disk and build entries in memory. The last test scans the sample aircraft in the source tree and
 * therefore depends on that data staying as it is.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmemberbase.h"
#include "file/qz2file.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelfolder.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzfolder_models.h"
#include "sim/settings/qzfolder_sceneries.h"
#include "sim/settings/qzmodel_paintscheme.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Passes the length along with the characters, so the std::string's own size decides how much is
// taken.
qzstring ModelText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Casts each element to a single char without any encoding step, so only ASCII text is sure to
// compare as expected; the names used in these tests keep to that.
std::string ModelUtf8(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// The last argument is the text that ends up as the folder name, as the kind folder test checks
// with "Gliders".
QZ_LOCALIZED_TEXT(s_TestAirplanes, "test", "none", "Airplanes");
QZ_LOCALIZED_TEXT(s_TestGliders, "test", "none", "Gliders");
QZ_LOCALIZED_TEXT(s_TestAll, "test", "none", "All models");
QZ_LOCALIZED_TEXT(s_TestHelis, "test", "none", "Helis");
QZ_LOCALIZED_TEXT(s_TestQuads, "test", "none", "Quadcopter");

// Aircraft folders under base/ with their configurations (and paint-scheme folders) written as files, scanned into
// entries by hand, and a configuration folder beside them.
struct model_fixture
{
    model_fixture()
        : temp("qzmodelloader")
    {
        // Creates config up front, since the favorites and recent files are written straight into
        // it; base appears with the first aircraft written.
        std::filesystem::create_directories(temp.GetPath() / "config");
    }

    // Writes base/name/configuration.qzc; kinds are the booleans set besides the default "airplane".
    void WriteConfiguration(const std::string& name, const std::string& configuration, uint32_t kinds,
                            double mass = 1.0, const std::string& displayName = "Shown")
    {
        std::filesystem::create_directories(temp.GetPath() / "base" / name);
        modelinformation info;
        info.m_Mass = mass;
        info.m_DisplayName = ModelText(displayName);
        // Each boolean is assigned from its own bit, so a kind that is not passed is stored as
        // false. Passing kHelicopter alone therefore also clears the airplane boolean instead of
        // leaving its default.
        info.m_Airplane = (kinds & modelinformation::kAirplane) != 0;
        info.m_Helicopter = (kinds & modelinformation::kHelicopter) != 0;
        info.m_Quadcopter = (kinds & modelinformation::kQuadcopter) != 0;
        info.m_Glider = (kinds & modelinformation::kGlider) != 0;
        info.m_FloatPlane = (kinds & modelinformation::kFloatPlane) != 0;
        info.m_Jet = (kinds & modelinformation::kJet) != 0;
        info.m_Gear = false;
        const std::string path = temp.File("base/" + name + "/" + configuration + ".qzc");
        // A failed ASSERT leaves only this helper, not the test that called it; the test runs on
        // and fails later on the absent model. The macro also requires the helper to return void.
        ASSERT_TRUE(modelinformation::Save(qzstring_path::ConstructFromChars(path.size(), path.c_str()), info));
    }

    // A paint scheme is a folder inside the aircraft's folder holding a .tps file of the same
    // name, for example base/alpha/red/red.tps. The file has just a file element without content.
    // Call this before Add, which looks for schemes once.
    void WriteScheme(const std::string& name, const std::string& scheme)
    {
        std::filesystem::create_directories(temp.GetPath() / "base" / name / scheme);
        qztest_tempfolder::Write(temp.File("base/" + name + "/" + scheme + "/" + scheme + ".tps"),
                                 {'<', '[', 'f', 'i', 'l', 'e', ']', '[', ']', '[', ']', '\n', '>', '\n'});
    }

    // Does by hand what a scan would do for one aircraft, so its files must be written first. The
    // entry goes to the end of loader.models, which makes the order of Add calls the order tests
    // rely on when they index models. The returned pointer is that same entry, so selections made
    // through it are seen by the loader.
    qzmodelentry* Add(const std::string& name)
    {
        auto* entry = new qzmodelentry(ModelText(temp.File("base") + "/"), ModelText(name));
        entry->FindConfigurations();
        entry->LoadPaintSchemes();
        loader.models.PushBack(entry);
        return entry;
    }

    std::string Config(const std::string& file) const { return temp.File("config/" + file); }

    qzstring ConfigFolder() const { return ModelText(temp.File("config") + "/"); }

    // Keeps the folder's order, so comparing the result with a list checks the sequence as well as
    // the content.
    static std::vector<std::string> Members(const qzmodelfolder& folder)
    {
        std::vector<std::string> names;
        for (const qzmodelentry* entry : folder.models)
        {
            names.push_back(ModelUtf8(entry->name));
        }
        return names;
    }

    // Declared before loader and so destroyed after it: the files outlive the loader that was
    // filled from them.
    qztest_tempfolder temp;
    qzmodelloader loader;
};

qzfolder_models ReadModels(const std::string& path)
{
    qzfolder_models record;
    qz2file file;
    // EXPECT is used because ASSERT cannot return from a function with a result. After a failed
    // load the record still goes back to the caller, whose count check then stops the test.
    EXPECT_TRUE(file.LoadFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                              {&qzfolder_models::GetType(), &record}));
    return record;
}
} // namespace

// A model joins a folder when it has the required bits and none of the excluded ones. The glider
// carries both the airplane and the glider bit, so it meets 0x1 but is turned away by the excluded
// 0x8. The quadcopter likewise has the helicopter bit and is kept out of the helicopter folder by
// 0x4.
TEST(qzmodelloader, KindFoldersTakeRequiredBitsAndLeaveOutExcludedOnes)
{
    model_fixture f;
    f.WriteConfiguration("glider", "glider", modelinformation::kAirplane | modelinformation::kGlider);
    f.WriteConfiguration("plane", "plane", modelinformation::kAirplane);
    f.WriteConfiguration("quad", "quad", modelinformation::kHelicopter | modelinformation::kQuadcopter);
    f.WriteConfiguration("heli", "heli", modelinformation::kHelicopter);
    for (const char* name : {"glider", "plane", "quad", "heli"})
    {
        f.Add(name);
    }
    const qzmodelfolder* airplanes =
        qzmodelloader_AddFolder(f.loader, s_TestAirplanes, 0x1, 0x8 | 0x40, ModelText("Airplane"));
    const qzmodelfolder* gliders = qzmodelloader_AddFolder(f.loader, s_TestGliders, 0x8, 0, ModelText("Glider"));
    // With both masks zero there is nothing to require or exclude, so all four models appear in
    // the order they were added.
    const qzmodelfolder* all = qzmodelloader_AddFolder(f.loader, s_TestAll, 0, 0, ModelText("All"));
    const qzmodelfolder* helis = qzmodelloader_AddFolder(f.loader, s_TestHelis, 0x2, 0x4, ModelText("Heli"));
    const qzmodelfolder* quads = qzmodelloader_AddFolder(f.loader, s_TestQuads, 0x4, 0, ModelText("Quadcopter"));
    EXPECT_EQ(model_fixture::Members(*airplanes), (std::vector<std::string>{"plane"}));
    EXPECT_EQ(model_fixture::Members(*gliders), (std::vector<std::string>{"glider"}));
    EXPECT_EQ(model_fixture::Members(*all), (std::vector<std::string>{"glider", "plane", "quad", "heli"}));
    EXPECT_EQ(model_fixture::Members(*helis), (std::vector<std::string>{"heli"}));
    EXPECT_EQ(model_fixture::Members(*quads), (std::vector<std::string>{"quad"}));
    EXPECT_EQ(ModelUtf8(gliders->name), "Gliders");
    // A kind folder is worked out from the models and has no file behind it, unlike favorites,
    // whose path the next test checks.
    EXPECT_EQ(gliders->path.GetLength(), 0u);
    EXPECT_EQ(f.loader.folders.GetCount(), 5u);
}

TEST(qzmodelloader, FavoritesRoundTripKeepsConfigurationAndPaintScheme)
{
    model_fixture f;
    f.WriteConfiguration("alpha", "alpha", modelinformation::kAirplane);
    f.WriteConfiguration("alpha", "alpha_float", modelinformation::kAirplane);
    f.WriteScheme("alpha", "red");
    f.WriteConfiguration("beta", "beta", modelinformation::kAirplane);
    qzmodelentry* alpha = f.Add("alpha");
    qzmodelentry* beta = f.Add("beta");
    // Neither file exists yet, so the names and icons checked below cannot have come from disk.
    qzmodelloader_AddFavoritesFolder(f.loader, f.ConfigFolder(), ModelText("folder_favorite_aircraft.qzc"));
    qzmodelloader_AddRecentFolder(f.loader, f.ConfigFolder(), ModelText("folder_recent_aircraft.qzc"));
    EXPECT_EQ(ModelUtf8(f.loader.favorites->name), "Favorites");
    EXPECT_EQ(ModelUtf8(f.loader.favorites->icon), "Favorites");
    EXPECT_EQ(ModelUtf8(f.loader.recent->name), "Recently flown");
    EXPECT_EQ(ModelUtf8(f.loader.recent->icon), "Recent");

    // Picks values other than the defaults, so that finding them after reloading shows they came
    // through the file. beta keeps its default scheme, which is stored as an empty string.
    alpha->SelectConfiguration(ModelText("alpha_float"));
    alpha->SelectPaintScheme(ModelText("red"));
    qzmodelloader_AddFavorite(f.loader, beta);
    qzmodelloader_AddFavorite(f.loader, alpha);
    // Adding alpha again must not produce a second line: the saved list holds two models, beta at
    // 0 and alpha at 1.
    qzmodelloader_AddFavorite(f.loader, alpha);
    ASSERT_TRUE(qzmodelloader_SaveFolders(f.loader));
    const qzfolder_models saved = ReadModels(f.Config("folder_favorite_aircraft.qzc"));
    ASSERT_EQ(saved.models.GetCount(), 2u);
    EXPECT_EQ(ModelUtf8(saved.models[1].model_name), "alpha");
    EXPECT_EQ(ModelUtf8(saved.models[1].configuration), "alpha_float");
    EXPECT_EQ(ModelUtf8(saved.models[1].paint_scheme), "red");
    EXPECT_EQ(ModelUtf8(saved.models[0].paint_scheme), "");

    // A second start: selections reset, the file applies them again.
    model_fixture::Members(*f.loader.favorites);
    // Uses new entries scanned from the same disk, with nothing selected by the test. Only the
    // favorites file can bring alpha_float and red back.
    qzmodelloader again;
    for (const char* name : {"alpha", "beta"})
    {
        auto* entry = new qzmodelentry(ModelText(f.temp.File("base") + "/"), ModelText(name));
        entry->FindConfigurations();
        entry->LoadPaintSchemes();
        again.models.PushBack(entry);
    }
    // The models must be in place before this call, because stored names are matched against them
    // and the stored selections are applied to the matching entries.
    qzmodelloader_AddFavoritesFolder(again, f.ConfigFolder(), ModelText("folder_favorite_aircraft.qzc"));
    // The order follows the file, beta then alpha, although the models were added the other way
    // round.
    EXPECT_EQ(model_fixture::Members(*again.favorites), (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(ModelUtf8(again.models[0]->GetSelectedConfiguration()), "alpha_float");
    EXPECT_EQ(ModelUtf8(again.models[0]->GetSelectedPaintScheme()), "red");
    EXPECT_EQ(ModelUtf8(again.favorites->path), f.Config("folder_favorite_aircraft.qzc"));
}

TEST(qzmodelloader, StoredEntriesAreDroppedMergedOrResetWithoutAMessage)
{
    model_fixture f;
    f.WriteConfiguration("alpha", "alpha", modelinformation::kAirplane);
    f.WriteConfiguration("alpha", "alpha_b", modelinformation::kAirplane);
    f.Add("alpha");
    qzfolder_models record;
    record.folder = ModelText("stored");
    record.icon = ModelText("Favorites");
    // Gives three lines: alpha with alpha_b, gone with alpha_b, and alpha once more, whose
    // configuration is then changed to one that was never written. They cover a good entry, an
    // uninstalled model, and a double with an unknown configuration.
    for (const char* name : {"alpha", "gone", "alpha"})
    {
        qzfolder_model* stored = record.models.EmplaceBack();
        stored->model_name = ModelText(name);
        stored->configuration = ModelText("alpha_b");
    }
    record.models[2].configuration = ModelText("removed");
    qz2file writer;
    const std::string path = f.Config("folder_favorite_aircraft.qzc");
    ASSERT_TRUE(writer.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                                {&qzfolder_models::GetType(), &record}));
    // Starts capturing only after the file is written, so the empty log speaks for loading alone.
    // It covers the uninstalled model as well as the double.
    qztest_logcapture log;
    qzmodelloader_AddFavoritesFolder(f.loader, f.ConfigFolder(), ModelText("folder_favorite_aircraft.qzc"));
    EXPECT_EQ(model_fixture::Members(*f.loader.favorites), (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(log.GetText(), ""); // the double is dropped silently
    // The last stored line names a configuration that no longer exists: the first one is selected.
    EXPECT_EQ(f.loader.models[0]->selected_configuration, 0u);
    // Saving writes the list as it stands after loading, so the three stored lines shrink to one
    // in the file.
    ASSERT_TRUE(qzmodelloader_SaveFolders(f.loader));
    const qzfolder_models saved = ReadModels(path);
    ASSERT_EQ(saved.models.GetCount(), 1u);
    EXPECT_EQ(ModelUtf8(saved.models[0].model_name), "alpha");
}

// Adding m0 to m9 puts each at the front, and the tenth pushes out m0, leaving m9 down to m1.
// Adding m4 again moves it to the front instead of listing it twice, so the count stays at nine.
TEST(qzmodelloader, RecentKeepsNineNewestFirst)
{
    model_fixture f;
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "m" + std::to_string(i);
        f.WriteConfiguration(name, name, modelinformation::kAirplane);
        f.Add(name);
    }
    qzmodelloader_AddFavoritesFolder(f.loader, f.ConfigFolder(), ModelText("folder_favorite_aircraft.qzc"));
    qzmodelloader_AddRecentFolder(f.loader, f.ConfigFolder(), ModelText("folder_recent_aircraft.qzc"));
    for (int i = 0; i < 10; ++i)
    {
        qzmodelloader_AddToRecent(f.loader, ModelText("m" + std::to_string(i)));
    }
    qzmodelloader_AddToRecent(f.loader, ModelText("m4"));
    // A name that matches no loaded model leaves the list unchanged.
    qzmodelloader_AddToRecent(f.loader, ModelText("not-installed"));
    const std::vector<std::string> expected = {"m4", "m9", "m8", "m7", "m6", "m5", "m3", "m2", "m1"};
    EXPECT_EQ(model_fixture::Members(*f.loader.recent), expected);
    // The test never calls SaveFolders here, so the file holding m4 in front shows that adding to
    // the recent list writes it at once.
    const qzfolder_models saved = ReadModels(f.Config("folder_recent_aircraft.qzc"));
    ASSERT_EQ(saved.models.GetCount(), 9u);
    EXPECT_EQ(ModelUtf8(saved.models[0].model_name), "m4");
    EXPECT_TRUE(std::filesystem::exists(f.Config("folder_favorite_aircraft.qzc")));

    // m4 is not a favorite at this point, so removing it must do nothing. Then m1 and m2 go in,
    // being models[1] and models[2], and m1 is taken out, which leaves m2.
    qzmodelloader_RemoveFavorite(f.loader, ModelText("m4"));
    qzmodelloader_AddFavorite(f.loader, f.loader.models[1]);
    qzmodelloader_AddFavorite(f.loader, f.loader.models[2]);
    qzmodelloader_RemoveFavorite(f.loader, ModelText("m1"));
    EXPECT_EQ(model_fixture::Members(*f.loader.favorites), (std::vector<std::string>{"m2"}));
}

// Pins the registered type and member names along with their order. Renaming or reordering a
// member of these records has to be matched in this table.
TEST(qzmodelloader, FolderRecordsAreRegisteredWithTheirMembersInOrder)
{
    const struct
    {
        qztype& type;
        const char* name;
        std::vector<std::string> members;
        // CreateInstance hands back a void pointer, so each case supplies a function that casts it
        // to the real type before destroying it. The lambdas capture nothing, which lets them
        // convert to plain function pointers.
        void (*destroy)(void*);
    } cases[] = {
        {qzfolder_models::GetType(),
         "qzfolder_models",
         {"folder", "icon", "models"},
         [](void* p) { qzmemory_Destroy(static_cast<qzfolder_models*>(p)); }},
        {qzfolder_model::GetType(),
         "qzfolder_model",
         {"model_name", "configuration", "paint_scheme"},
         [](void* p) { qzmemory_Destroy(static_cast<qzfolder_model*>(p)); }},
        {qzfolder_sceneries::GetType(),
         "qzfolder_sceneries",
         {"folder", "icon", "sceneries"},
         [](void* p) { qzmemory_Destroy(static_cast<qzfolder_sceneries*>(p)); }},
        {qzmodel_paintscheme::GetType(),
         "qzmodel_paintscheme",
         {"name"},
         [](void* p) { qzmemory_Destroy(static_cast<qzmodel_paintscheme*>(p)); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Builds the string from text and length together, so the check does not depend on a
        // terminating zero.
        EXPECT_EQ(std::string(c.type.GetName().text, c.type.GetName().length), c.name);
        std::vector<std::string> members;
        for (const qzmemberbase* member : c.type.GetMembers())
        {
            members.push_back(std::string(member->GetName().text, member->GetName().length));
        }
        EXPECT_EQ(members, c.members);
        void* object = c.type.CreateInstance();
        EXPECT_NE(object, nullptr);
        c.destroy(object);
    }
}

namespace
{
// An entry held in memory: one configuration with the kind flags, span, mass and scale given.
qzmodelentry* MakeEntry(const std::string& name, const std::string& shown, uint32_t flags, double span, double mass,
                        double scale)
{
    auto* entry = new qzmodelentry(ModelText("aircraft/"), ModelText(name));
    auto info = std::make_unique<modelinformation>();
    info->m_DisplayName = ModelText(shown);
    // Sets the flag word directly, where WriteConfiguration goes through the separate booleans, so
    // callers can pass a mix such as 0x41 | 0x100.
    info->m_Flags = flags;
    info->m_WingSpan = span;
    info->m_Mass = mass;
    info->m_Scale = scale;
    // The entry takes over the information here; info is empty afterwards and must not be used
    // again.
    entry->AppendConfiguration(ModelText(name), std::move(info));
    return entry;
}

// The comparison reads key and direction from the loader, so both are set before sorting and stay
// set afterwards. Sorting is done on a local list and the names are returned in the resulting
// order.
std::vector<std::string> Sorted(qzmodelloader& loader, int32_t key, int32_t direction)
{
    loader.sort_key = key;
    loader.sort_direction = direction;
    qzlist<qzmodelentry*> list = loader.models;
    list.Sort([&](qzmodelentry* a, qzmodelentry* b) { return qzmodelloader_CompareEntries(loader, a, b); });
    std::vector<std::string> names;
    for (const qzmodelentry* entry : list)
    {
        names.push_back(ModelUtf8(entry->name));
    }
    return names;
}
} // namespace

// Display names, spans, masses and scales are chosen so that each key gives a different order. Key
// 0 ignores case: alpha, bravo, Charlie, delta, Echo, where plain character order would put the
// capitals first. Key 1 runs backwards compared with the others: direction 1 lists the flags from
// 0x141 through 0x11, 0x9 and 0x2 down to 0x1.
TEST(qzmodelloader, CompareEntriesOrdersEachKeyAndTypeTheOtherWayRound)
{
    qzmodelloader loader;
    qzflighttimes times;
    times.AddTime(ModelText("jet"), 30.0);
    times.AddTime(ModelText("heli"), 5.0);
    // Key 5 takes its times from here, matched by entry name: 30 for jet, 5 for heli and nothing
    // for the other three.
    loader.flight_times = &times;
    loader.models.PushBack(MakeEntry("plane", "delta", 0x1, 1.5, 2.0, 0.2));
    loader.models.PushBack(MakeEntry("heli", "Charlie", 0x2, 1.2, 3.0, 0.15));
    loader.models.PushBack(MakeEntry("glider", "bravo", 0x9, 3.0, 1.5, 0.25));
    loader.models.PushBack(MakeEntry("floats", "Echo", 0x41 | 0x100, 1.6, 2.5, 0.3));
    loader.models.PushBack(MakeEntry("jet", "alpha", 0x11, 1.0, 4.0, 0.1));

    const struct
    {
        int32_t key;
        int32_t direction;
        std::vector<std::string> order;
    } cases[] = {
        {1, 1, {"floats", "jet", "glider", "heli", "plane"}},
        {1, -1, {"plane", "heli", "glider", "jet", "floats"}},
        {0, 1, {"jet", "glider", "heli", "plane", "floats"}},
        {2, 1, {"jet", "heli", "plane", "floats", "glider"}},
        {3, -1, {"jet", "heli", "floats", "plane", "glider"}},
        {4, 1, {"jet", "heli", "plane", "glider", "floats"}},
        {5, -1, {"jet", "heli"}}, // the three never flown tie at 0 in any order
    };

    for (const auto& c : cases)
    {
        // Packs both values into one number for the failure message: key 3 with direction -1 shows
        // as 29, key 1 with direction 1 as 11.
        SCOPED_TRACE(c.key * 10 + c.direction);
        std::vector<std::string> order = Sorted(loader, c.key, c.direction);
        // Cuts the result to the length of the expected list, so the key 5 case compares only jet
        // and heli and leaves out the tied rest.
        order.resize(c.order.size());
        EXPECT_EQ(order, c.order);
    }
    // A key outside the known ones must compare as equal rather than fall back to some other
    // order.
    loader.sort_key = 9;
    EXPECT_EQ(qzmodelloader_CompareEntries(loader, loader.models[0], loader.models[1]), 0);
}

// Sorting needs a comparison that gives opposite answers when its arguments are swapped. This
// checks that for every pair of 25 entries, under six keys and both directions.
TEST(qzmodelloader, CompareEntriesIsAntisymmetricAndZeroForTheSameEntry)
{
    // The fixed seed makes a failure repeatable. The checks themselves hold for whatever values
    // are drawn.
    std::mt19937 random(20261214);
    // Only four choices per property for 24 entries forces many ties, and the names include pairs
    // that differ only in case. Ties are where a comparison most easily contradicts itself.
    std::uniform_int_distribution<int> pick(0, 3);
    const uint32_t kinds[] = {0x1, 0x2, 0x9, 0x41};
    const char* names[] = {"able", "Able", "baker", "BAKER"};
    qzmodelloader loader;
    qzflighttimes times;
    loader.flight_times = &times;
    for (int i = 0; i < 24; ++i)
    {
        const std::string name = "m" + std::to_string(i);
        loader.models.PushBack(MakeEntry(name, names[pick(random)], kinds[pick(random)], 1.0 + pick(random),
                                         1.0 + pick(random), 0.1 * pick(random)));
        times.AddTime(ModelText(name), double(pick(random)));
    }
    // Being in the list, it is compared with each other entry from both sides and with itself, so
    // the comparison has to cope with missing information on either side.
    loader.models.PushBack(new qzmodelentry(ModelText("aircraft/"), ModelText("empty"))); // no primary info
    for (int32_t key = 0; key < 6; ++key)
    {
        for (int32_t direction : {1, -1})
        {
            loader.sort_key = key;
            loader.sort_direction = direction;
            for (qzmodelentry* a : loader.models)
            {
                EXPECT_EQ(qzmodelloader_CompareEntries(loader, a, a), 0);
                for (qzmodelentry* b : loader.models)
                {
                    // The results must be exact negatives, not merely of opposite sign: 1 one way
                    // and -2 the other would fail.
                    EXPECT_EQ(qzmodelloader_CompareEntries(loader, a, b), -qzmodelloader_CompareEntries(loader, b, a))
                        << key << " " << ModelUtf8(a->name) << " " << ModelUtf8(b->name);
                }
            }
        }
    }
}

TEST(qzmodelloader, TheSampleAircraftAreListedWithPreviewsSchemesAndKinds)
{
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    // ScanModels is given no folder, so the working directory is what leads it to the sample data.
    // The error_code form does not throw; a failed change shows up as a wrong list of names.
    std::filesystem::current_path(std::string(QZ_SOURCE_DIR) + "/data", error);
    {
        // Lives in an inner block, so the loader is gone before the working directory is changed
        // back.
        qzmodelloader loader;
        qzmodelloader_ScanModels(loader);
        std::vector<std::string> names;
        for (const qzmodelentry* entry : loader.models)
        {
            names.push_back(ModelUtf8(entry->name));
            EXPECT_FALSE(entry->previews[0].IsEmpty()) << names.back();
        }
        // The names are expected in alphabetical order, so a new sample aircraft has to be
        // inserted at its sorted place here.
        EXPECT_EQ(names, (std::vector<std::string>{"glider2m", "jettrainer", "trainer40", "trainer40aero",
                                                   "trainer40floats", "trainer40glow", "trainerheli", "trainerquad"}));
        const qzmodelentry* trainer = loader.FindModel(ModelText("trainer40"));
        ASSERT_NE(trainer, nullptr);
        // trainer40 has one scheme of its own, but the list counts two because the standard look
        // takes index 0.
        ASSERT_EQ(trainer->paint_scheme_display_names.GetCount(), 2u);
        EXPECT_EQ(ModelUtf8(trainer->paint_scheme_display_names[0]), "(Standard)");
        EXPECT_EQ(ModelUtf8(trainer->paint_scheme_display_names[1]), "Red");
        EXPECT_FALSE(trainer->previews[1].IsEmpty());
        // Compares just the first 19 characters, so the rest of the description may change freely.
        EXPECT_EQ(ModelUtf8(modelinformation::GetDescription(*trainer->GetPrimaryInfo())).substr(0, 19),
                  "A high-wing electri");

        // The kind folders as the simulator GUI adds them.
        const struct
        {
            // A reference is enough because the texts are defined at file scope and outlive this
            // table.
            const qzlocalizedtext& name;
            int32_t required;
            int32_t excluded;
            std::vector<std::string> members;
        } folders[] = {
            {s_TestAll, 0, 0, names},
            {s_TestAirplanes, 0x1, 0x8 | 0x40, {"jettrainer", "trainer40", "trainer40aero", "trainer40glow"}},
            {s_TestGliders, 0x8, 0, {"glider2m"}},
            {s_TestHelis, 0x2, 0x4, {"trainerheli"}},
            {s_TestQuads, 0x4, 0, {"trainerquad"}},
        };

        for (const auto& folder : folders)
        {
            SCOPED_TRACE(ModelUtf8(folder.name.GetText()));
            const qzmodelfolder* made =
                qzmodelloader_AddFolder(loader, folder.name, folder.required, folder.excluded, ModelText("All"));
            EXPECT_EQ(model_fixture::Members(*made), folder.members);
        }
        // trainer40floats has both the 0x1 and the 0x40 bit. It was missing from the airplane
        // folder above because 0x40 was excluded there; requiring 0x40 finds it alone.
        const qzmodelfolder* floatplanes = qzmodelloader_AddFolder(loader, s_TestAll, 0x40, 0, ModelText("All"));
        EXPECT_EQ(model_fixture::Members(*floatplanes), (std::vector<std::string>{"trainer40floats"}));
        // Excluding only 0x8 lets the float plane back in beside the other airplanes, while the
        // glider stays out.
        const qzmodelfolder* planes = qzmodelloader_AddFolder(loader, s_TestAll, 0x1, 0x8, ModelText("All"));
        EXPECT_EQ(model_fixture::Members(*planes), (std::vector<std::string>{"jettrainer", "trainer40", "trainer40aero",
                                                                             "trainer40floats", "trainer40glow"}));
    }
    std::filesystem::current_path(previous, error);
}
