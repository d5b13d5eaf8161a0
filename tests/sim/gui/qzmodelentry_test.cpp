/*
 * Builds small aircraft folders on disk and checks how a model entry turns them into
 * configurations, paint schemes and previews, how its selection becomes model settings, and how
 * the loader collects entries. The helper folder must exist before an entry or a loader is used,
 * because it makes its temporary tree the working folder and paths such as "aircraft/" are
 * relative. Files are written first and read afterwards by FindConfigurations and
 * LoadPaintSchemes; FillModelSettings then combines the results of both. The lists of an entry run
 * in parallel, so one index must mean the same item in each. Rejected input shows up in the log,
 * so the capture has to start before the call under test.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzmodelentry.h"
#include "sim/gui/qzmodelfolder.h"
#include "sim/gui/qzmodelloader.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzsettings_model.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace
{
qzstring AircraftText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Copies the string unit by unit without converting anything, so results can be compared with
// plain literals.
std::string AircraftUtf8(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

std::vector<std::string> AircraftNames(const qzlist<qzstring>& list)
{
    std::vector<std::string> names;
    for (const qzstring& name : list)
    {
        names.push_back(AircraftUtf8(name));
    }
    return names;
}

// A missing preview becomes an empty string, so a test can compare it like any other name without
// touching a null texture.
std::string PreviewOf(const qztexture_ref& texture)
{
    return texture.IsEmpty() ? std::string() : AircraftUtf8(texture.Get()->name.ToString());
}

// A working folder with "aircraft/" and a user folder "user/" (with its "aircraft_mod/"); the tests run in it, so
// "menu/nomodelpreview.png" resolves to the committed placeholder through a link to data/menu.
class model_folder
{
public:
    model_folder()
        : m_Temp("qzmodelentry")
    {
        // The error_code overloads do not throw, so a failed step does not end the constructor
        // early. The old working folder is read before it is changed, because the destructor needs
        // it.
        std::error_code error;
        m_Previous = std::filesystem::current_path(error);
        std::filesystem::create_directories(m_Temp.GetPath() / "aircraft", error);
        std::filesystem::create_directory_symlink(std::filesystem::path(QZ_SOURCE_DIR) / "data" / "menu",
                                                  m_Temp.GetPath() / "menu", error);
        std::filesystem::current_path(m_Temp.GetPath(), error);
        // Comes after the change of folder and gets a path inside the temporary folder, so user
        // models stay separate from the program's own "aircraft/".
        qzsim::CreateUserFolders(AircraftText(m_Temp.File("user")));
    }

    // The body of a destructor runs before the members are destroyed, so the process has left the
    // temporary folder by the time m_Temp goes away.
    ~model_folder()
    {
        std::error_code error;
        std::filesystem::current_path(m_Previous, error);
    }

    // folder/file.qzc with that mass and display name.
    static void Configuration(const std::filesystem::path& folder, const std::string& file, double mass = 1.5,
                              const std::string& shown = "Shown", uint32_t kinds = modelinformation::kAirplane)
    {
        std::filesystem::create_directories(folder);
        modelinformation info;
        info.m_Mass = mass;
        info.m_DisplayName = AircraftText(shown);
        info.m_Airplane = (kinds & modelinformation::kAirplane) != 0;
        info.m_Glider = (kinds & modelinformation::kGlider) != 0;
        info.m_Gear = false;
        const std::string path = (folder / (file + ".qzc")).string();
        // ASSERT leaves only this helper, not the calling test, so after a failed save the test
        // goes on and reports its own failures too.
        ASSERT_TRUE(modelinformation::Save(qzstring_path::ConstructFromChars(path.size(), path.c_str()), info));
    }

    // Creates the missing parent folders and replaces an existing file. Without text the file has
    // zero bytes, which some tests want.
    static void Touch(const std::filesystem::path& path, const std::string& text = "")
    {
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the bytes as given, which the bitmap test needs. The temporary stream
        // is closed at the end of the statement, so the content can be read at once.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    const std::filesystem::path& GetPath() const { return m_Temp.GetPath(); }

private:
    qztest_tempfolder m_Temp;
    std::filesystem::path m_Previous;
};

// Compares the lengths only: names, previews and display names for the paint schemes, names and
// infos for the configurations. The order inside the lists is checked by the tests themselves.
void ExpectAligned(const qzmodelentry& entry)
{
    EXPECT_EQ(entry.paint_scheme_names.GetCount(), entry.previews.GetCount());
    EXPECT_EQ(entry.paint_scheme_names.GetCount(), entry.paint_scheme_display_names.GetCount());
    EXPECT_EQ(entry.configuration_names.GetCount(), entry.configuration_infos.GetCount());
}

// A complete paint scheme file whose one field is the name "Shiny Blue". That differs from every
// folder name used here, so a test can tell whether the display name came from the file or from
// the folder.
const std::string kScheme = "<[file][][]\n<[qzmodel_paintscheme][][]\n<[string8][name][Shiny Blue]>\n>\n>\n";
} // namespace

// Of the six files three are left. A mass of 0 and an empty display name are refused with a log
// line, the file of zero bytes is passed over silently, and the one from the user's aircraft_mod
// comes after the program's own.
TEST(qzmodelentry, ConfigurationsComeInNameOrderThenTheModifiedOnes)
{
    model_folder f;
    model_folder::Configuration(f.GetPath() / "aircraft/n", "n");
    model_folder::Configuration(f.GetPath() / "aircraft/n", "n_float");
    model_folder::Configuration(f.GetPath() / "aircraft/n", "n_heavy", 0.0);
    model_folder::Configuration(f.GetPath() / "aircraft/n", "n_noname", 1.0, "");
    model_folder::Touch(f.GetPath() / "aircraft/n/n_empty.qzc");
    model_folder::Configuration(f.GetPath() / "user/aircraft_mod/n", "n_mine");
    qztest_logcapture log;
    qzmodelentry entry(AircraftText("aircraft/"), AircraftText("n"));
    entry.FindConfigurations();
    EXPECT_EQ(AircraftNames(entry.configuration_names), (std::vector<std::string>{"n", "n_float", "n_mine"}));
    ExpectAligned(entry);
    ASSERT_NE(entry.GetPrimaryInfo(), nullptr);
    EXPECT_EQ(entry.GetPrimaryInfo(), entry.configuration_infos[0].get());
    EXPECT_TRUE(log.Contains("(model qzc 'aircraft/n/n_heavy.qzc' is invalid)"));
    EXPECT_TRUE(log.Contains("(model qzc 'aircraft/n/n_noname.qzc' is invalid)"));
    EXPECT_FALSE(log.Contains("n_empty"));
    entry.SelectConfiguration(AircraftText("n_mine"));
    // The list is n, n_float, n_mine, so the index is 2.
    EXPECT_EQ(entry.selected_configuration, 2u);
    EXPECT_EQ(entry.GetPrimaryInfo(), entry.configuration_infos[0].get()); // selecting keeps the primary
    // The search is case-sensitive, and a name that is not found selects entry 0 instead of
    // keeping the previous choice of 2.
    entry.SelectConfiguration(AircraftText("N_MINE"));
    EXPECT_EQ(entry.selected_configuration, 0u);
}

// A folder becomes a model only through a valid configuration: "heavy" has just one with mass 0,
// and "nothing" has none. The program's folder is scanned before the user's, so "good" precedes
// "mine".
TEST(qzmodelentry, ScanListsOnlyFoldersWithAValidConfigurationAndMarksUserModels)
{
    model_folder f;
    model_folder::Configuration(f.GetPath() / "aircraft/good", "good");
    model_folder::Configuration(f.GetPath() / "aircraft/heavy", "heavy", 0.0);
    model_folder::Touch(f.GetPath() / "aircraft/nothing/readme.txt");
    model_folder::Configuration(f.GetPath() / "user/aircraft/mine", "mine");
    qzmodelloader loader;
    qzmodelloader_ScanModels(loader);
    ASSERT_EQ(loader.models.GetCount(), 2u);
    EXPECT_EQ(AircraftUtf8(loader.models[0]->name), "good");
    EXPECT_EQ(loader.models[0]->GetCategoryBits(), int32_t(modelinformation::kAirplane));
    EXPECT_EQ(AircraftUtf8(loader.models[1]->name), "mine");
    // A model from the user's folder carries the extra bit 0x200 beside its kind bits, so code
    // comparing categories must mask it.
    EXPECT_EQ(loader.models[1]->GetCategoryBits(), int32_t(modelinformation::kAirplane) | 0x200);
    EXPECT_EQ(loader.FindModel(AircraftText("heavy")), nullptr);
}

TEST(qzmodelentry, PaintSchemesKeepTheirThreeListsAligned)
{
    model_folder f;
    const std::filesystem::path n = f.GetPath() / "aircraft/n";
    model_folder::Configuration(n, "n");
    qzmodelentry entry(AircraftText("aircraft/"), AircraftText("n"));
    qztest_logcapture log;
    // The standard scheme is listed even without any picture: an empty name, the display name
    // "(Standard)" and an empty preview keep its place at index 0.
    entry.LoadPaintSchemes(); // no standard preview at all
    EXPECT_EQ(AircraftNames(entry.paint_scheme_names), (std::vector<std::string>{""}));
    EXPECT_EQ(AircraftUtf8(entry.paint_scheme_display_names[0]), "(Standard)");
    EXPECT_TRUE(entry.previews[0].IsEmpty());
    EXPECT_TRUE(log.Contains("WARNING:  no preview for stock model 'aircraft/n/preview.bmp' found"));
    ExpectAligned(entry);

    std::filesystem::copy_file(std::filesystem::path(QZ_SOURCE_DIR) / "data/aircraft/trainer40/preview.bmp",
                               n / "preview.bmp");
    // Each folder covers one case. "sound" has neither a preview nor a .tps and is left out with a
    // warning; a .tps alone or a preview alone is enough for a scheme to be listed.
    model_folder::Touch(n / "sound/engine.wav", "RIFF");                          // neither preview nor .tps
    model_folder::Touch(n / "blue/blue.tps", kScheme);                            // .tps without a preview
    model_folder::Touch(n / "broken/broken.tps", "<[file][][]\n<[qzmodel_pai");   // .tps that does not parse
    model_folder::Touch(n / "odd name & more/odd name & more.tps", "not a file"); // odd folder name
    std::filesystem::create_directories(n / "red");
    std::filesystem::copy_file(n / "preview.bmp", n / "red" / "preview.bmp");
    // Loading a second time must replace the lists and not add to them: the result is the standard
    // scheme plus four folders, five entries and not six.
    entry.LoadPaintSchemes();
    ExpectAligned(entry);
    EXPECT_EQ(AircraftNames(entry.paint_scheme_names),
              (std::vector<std::string>{"", "blue", "broken", "odd name & more", "red"}));
    // Only "blue" has a readable .tps with a name. The two files that do not parse and "red",
    // which has none, fall back to the folder name.
    EXPECT_EQ(AircraftNames(entry.paint_scheme_display_names),
              (std::vector<std::string>{"(Standard)", "Shiny Blue", "broken", "odd name & more", "red"}));
    EXPECT_EQ(PreviewOf(entry.previews[0]), "aircraft/n/preview.bmp");
    // A scheme without its own picture gets the placeholder, which is found through the menu link
    // of the working folder.
    EXPECT_EQ(PreviewOf(entry.previews[1]), "menu/nomodelpreview.bmp");
    EXPECT_EQ(PreviewOf(entry.previews[4]), "aircraft/n/red/preview.bmp");
    EXPECT_TRUE(log.Contains("WARNING: aircraft folder 'n' contains a subfolder 'sound' without preview or info file"));
    EXPECT_TRUE(log.Contains("WARNING:  no preview for paintscheme 'blue' found"));
}

TEST(qzmodelentry, FortySchemesAndSelectionsBeyondTheListsStayInBounds)
{
    model_folder f;
    const std::filesystem::path n = f.GetPath() / "aircraft/n";
    model_folder::Configuration(n, "n");
    for (int i = 0; i < 40; ++i)
    {
        // Counting from 100 keeps all the names at three digits, so name order equals number order
        // and s139 is certain to be last.
        const std::string scheme = "s" + std::to_string(100 + i);
        model_folder::Touch(n / scheme / (scheme + ".tps"), kScheme);
    }
    qzmodelentry entry(AircraftText("aircraft/"), AircraftText("n"));
    entry.FindConfigurations();
    entry.LoadPaintSchemes();
    // The 40 folders and the standard scheme at index 0 make 41, so the last valid index is 40.
    EXPECT_EQ(entry.paint_scheme_names.GetCount(), 41u);
    ExpectAligned(entry);

    entry.SelectPaintScheme(AircraftText("s139"));
    EXPECT_EQ(entry.selected_paint_scheme, 40u);
    // Both selections are set past the end by hand: there is one configuration, so 7 is far
    // outside, while 41 is exactly one beyond the last scheme.
    entry.selected_configuration = 7;
    entry.selected_paint_scheme = 41;
    qztest_logcapture log;
    const qzsettings_model settings = entry.FillModelSettings();
    EXPECT_EQ(settings.model_config.GetLength(), 0u);
    EXPECT_EQ(settings.model_paint.GetLength(), 0u);
    EXPECT_EQ(settings.model_display.GetLength(), 0u);
    EXPECT_EQ(AircraftUtf8(settings.model), "n");
    // The selected configuration is needed for two settings, its name and its display name, so it
    // is reported twice; the paint scheme is needed once. The model's own name depends on no
    // selection and stays filled.
    EXPECT_EQ(log.Count("SelectedConfiguration out of range"), 2);
    EXPECT_EQ(log.Count("SelectedPaintScheme out of range"), 1);
    EXPECT_TRUE(entry.GetSelectedPreview().IsEmpty());
    // Asking for the preview checks the index again and adds one more message, from 1 to 2.
    EXPECT_EQ(log.Count("SelectedPaintScheme out of range"), 2);
}

// Nothing is selected explicitly, so index 0 of both lists applies. The standard scheme's name is
// empty, and that empty text is what goes into model_paint; the display name comes from the
// configuration.
TEST(qzmodelentry, StandardSchemeFillsAnEmptyPaintMember)
{
    model_folder f;
    model_folder::Configuration(f.GetPath() / "aircraft/n", "n", 2.0, "Nice");
    qzmodelentry entry(AircraftText("aircraft/"), AircraftText("n"));
    entry.FindConfigurations();
    entry.LoadPaintSchemes();
    const qzsettings_model settings = entry.FillModelSettings();
    EXPECT_EQ(AircraftUtf8(settings.model_path), "aircraft/");
    EXPECT_EQ(AircraftUtf8(settings.model), "n");
    EXPECT_EQ(AircraftUtf8(settings.model_geometry), "n");
    EXPECT_EQ(AircraftUtf8(settings.model_config), "n");
    EXPECT_EQ(settings.model_paint.GetLength(), 0u);
    EXPECT_EQ(AircraftUtf8(settings.model_display), "Nice");
}

TEST(qzmodelentry, NeverFlownMeansLessThanOneSecondUnderTheAsciiLoweredName)
{
    // Declared before the loader, which keeps a pointer to it, so it is destroyed after the
    // loader.
    qzflighttimes times;
    // Each record is filled before the next one is added, so no pointer is used after the list may
    // have grown.
    qzflighttime* half = times.flight_times.EmplaceBack();
    half->name = AircraftText("half");
    half->flight_time = 0.5;
    qzflighttime* one = times.flight_times.EmplaceBack();
    one->name = AircraftText("one");
    one->flight_time = 1.0;
    qzflighttime* accented = times.flight_times.EmplaceBack();
    accented->name = qzstring::ConstructFromUtf16(4, u"\u00E9t\u00E9");
    accented->flight_time = 5.0;

    qzmodelloader loader;
    loader.flight_times = &times;
    for (const char16_t* name : {u"Half", u"ONE", u"\u00C9T\u00C9"})
    {
        loader.models.PushBack(new qzmodelentry(AircraftText("aircraft/"), qzstring::ConstructFromUtf16(8, name)));
    }
    EXPECT_EQ(loader.models[0]->GetFlightTime(&times), 0.5);
    EXPECT_EQ(loader.models[1]->GetFlightTime(&times), 1.0);
    // The capital accented letters are not lowered, so this name does not match the record of 5
    // seconds and the model counts as having no flight time.
    EXPECT_EQ(loader.models[2]->GetFlightTime(&times), 0.0); // only A to Z are lowered
    QZ_LOCALIZED_TEXT(s_NeverFlown, "test", "none", "Never flown");
    const qzmodelfolder* never = qzmodelloader_AddNeverFlownFolder(loader, s_NeverFlown, AircraftText("NeverFlown"));
    // The limit is strict: 0.5 is below one second and counts as never flown, exactly 1.0 does
    // not. The third model is included because its record was not found.
    ASSERT_EQ(never->models.GetCount(), 2u);
    // The folder holds the loader's own entries, not copies, in the loader's order.
    EXPECT_EQ(never->models[0], loader.models[0]);
    EXPECT_EQ(never->models[1], loader.models[2]);
}

// File names are case-sensitive here: the data ships lower-case names, and "Preview.BMP" is not the preview.
TEST(qzmodelentry, AnUpperCasePreviewNameIsNotThePreview)
{
    model_folder f;
    const std::filesystem::path n = f.GetPath() / "aircraft/n";
    model_folder::Configuration(n, "n");
    // The copied file is a usable picture, so its spelling is the only reason it can be passed
    // over.
    std::filesystem::copy_file(std::filesystem::path(QZ_SOURCE_DIR) / "data/aircraft/trainer40/preview.bmp",
                               n / "Preview.BMP");
    qzmodelentry entry(AircraftText("aircraft/"), AircraftText("n"));
    qztest_logcapture log;
    entry.LoadPaintSchemes();
    // The standard scheme does not take the placeholder that a scheme folder would get; its
    // preview stays empty.
    EXPECT_TRUE(entry.previews[0].IsEmpty());
    EXPECT_TRUE(log.Contains("WARNING:  no preview for stock model 'aircraft/n/preview.bmp' found"));
}

// The picker's pictures run v down the image: a bitmap preview is loaded with its top row first, or the aircraft
// would stand on its head.
TEST(qzmodelentry, PreviewBitmapsAreLoadedTopRowFirstForThePictures)
{
    model_folder f;
    const std::filesystem::path n = f.GetPath() / "aircraft/n";
    model_folder::Configuration(n, "n");
    // 1 x 2 pixels, 24 bits, rows padded to 4 bytes and stored bottom row first: blue below, red on top.
    // clang-format off
    const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 255, 0, 0, 0,  // bottom row: blue, green, red, padding
                                 0, 0, 255, 0}; // top row
    // clang-format on
    model_folder::Touch(n / "preview.bmp", std::string(reinterpret_cast<const char*>(bmp), sizeof(bmp)));
    qzmodelentry entry(AircraftText("aircraft/"), AircraftText("n"));
    entry.LoadPaintSchemes();
    ASSERT_FALSE(entry.previews[0].IsEmpty());
    const qztexture& texture = *entry.previews[0].Get();
    ASSERT_EQ(texture.height, 2);
    // One pixel of three bytes is enough, since the two rows have different colours and the first
    // pixel shows which row came first.
    ASSERT_GE(texture.pixel_data.GetCount(), 3u);
    // The file stores blue, green, red, but the loaded pixel starts with red, so the top row reads
    // 255, 0, 0. With the blue bottom row first, index 0 would be 0 and index 2 would be 255.
    EXPECT_EQ(texture.pixel_data[0], 255); // red first: the top row
    EXPECT_EQ(texture.pixel_data[2], 0);
    EXPECT_EQ(texture.clamp_s, 1);
}
