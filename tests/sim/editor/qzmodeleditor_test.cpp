/*
 * Checks the editor's edit levels, its registered texts and what a start reads from the data
 * folder: a language file and the airfoil presets. StartEditorIn writes the language into a
 * settings file, empties the translation tables and calls qzmodeleditor_CreateWindows; tests then
 * look at a translated name or at the process airfoil library. The tables can be emptied between
 * starts, but the library is read once per process. Tests of what a first start loads therefore
 * run in a child process.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring_path.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/airfoil_library.h"
#include "shell/module_config.h"
#include "sim/editor/qzmodeleditor.h"
#include "sim/editor/qzmodeleditor_texts.h"
#include "sim/editor/qzmodeleditor_translations.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
qzstring_u8 EditorBytes(const std::string& text)
{
    return qzstring_u8::ConstructFromCString(text.c_str());
}

void WriteEditorTestFile(const std::filesystem::path& path, const std::string& text)
{
    // Callers pass paths in subfolders that do not exist yet. The file is opened as binary so that
    // line ends are written as given on every platform.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A data folder as the program finds it in its working directory: the editor's language files and the
// airfoil presets. Every test that starts the editor uses the same presets, since the process library is
// read by whichever start comes first.
class qzmodeleditor_datafolder
{
public:
    explicit qzmodeleditor_datafolder(const std::string& stem)
        : m_Folder(stem)
    {
        // HasTheFolderPresets expects these three names in this order, so the two have to change
        // together.
        WriteEditorTestFile(m_Folder.GetPath() / "aircraft" / "airfoils.qzd", R"(<[file][][]
    <[int32][dynamics][0]
        <[string8][object][airfoil]
            <[string8][Name][Flat Plate]>
        >
        <[string8][object][airfoil]
            <[string8][Name][Clark Y]>
        >
        <[string8][object][airfoil]
            <[string8][Name][NACA 0012]>
        >
    >
>
)");
        // The entry is in the partial list, which replaces part of a name: "MainRotor" becomes
        // "HauptRotor", although the file has no entry for the whole word.
        WriteEditorTestFile(m_Folder.GetPath() / "language" / "editor_de.txt", R"(<[file][][]
    <[qzmodeleditortranslations][][]
        <[list_qzmodeleditortranslation][partial][]
            <[qzmodeleditortranslation][element][]
                <[string8][original][Main]>
                <[string8][translated][Haupt]>
            >
        >
    >
>
)");
        // An existing but empty file, a different case from "it", for which no file is written at
        // all.
        WriteEditorTestFile(m_Folder.GetPath() / "language" / "editor_fr.txt", "");
        // Where a language that climbs out of the folder would lead.
        WriteEditorTestFile(m_Folder.GetPath() / "editor_.txt", R"(<[file][][]
    <[qzmodeleditortranslations][][]
        <[list_qzmodeleditortranslation][partial][]
            <[qzmodeleditortranslation][element][]
                <[string8][original][Main]>
                <[string8][translated][outside]>
            >
        >
    >
>
)");
    }

    // The closing slash marks the path as a folder, so that relative file names can be appended to
    // it.
    qzstring_path GetPath() const
    {
        const std::string text = m_Folder.GetPath().string() + "/";
        return qzstring_path::ConstructFromChars(text.size(), text.c_str());
    }

    std::string GetConfigFolder() const { return m_Folder.GetPath().string() + "/"; }

private:
    qztest_tempfolder m_Folder;
};

// The tables are global. Entries left from a German start would make a later start without a
// usable file look as if it had translated something.
void ClearEditorTranslations()
{
    qzmodeleditor_Translations.types.Clear();
    qzmodeleditor_Translations.properties.Clear();
    qzmodeleditor_Translations.objects.Clear();
    qzmodeleditor_Translations.partial.Clear();
}

// Starts the editor in the data folder with the language setting.
void StartEditorIn(const qzmodeleditor_datafolder& data, const std::string& language)
{
    // The language has to be in the record before the windows are created, because the start reads
    // it from there. The record is a local, and the module keeps its address; that is why the
    // pointer is cleared at the end.
    module_config settings(qzstring::ConstructFromChars(~0ull, data.GetConfigFolder().c_str()), qzstring("base.mcf"));
    settings.Write([&language](qzsettings_sim& values) { values.language = EditorBytes(language); });
    ClearEditorTranslations();
    qzmodeleditor_CreateWindows(&settings, data.GetPath());
    EXPECT_EQ(qzmodeleditor_Settings, &settings);
    qzmodeleditor_Settings = nullptr; // the record goes with this scope
}

// Whether the process library holds the data folder's three presets, in file order.
bool HasTheFolderPresets()
{
    const airfoil_library& library = airfoil_library::GetProcessLibrary();
    // The count is checked first, so a shorter library gives false before Get is asked for an
    // entry that is not there.
    return library.GetCount() == 3u && qztest_Narrow(library.Get(0)->GetName()) == "Flat Plate" &&
           qztest_Narrow(library.Get(1)->GetName()) == "Clark Y" &&
           qztest_Narrow(library.Get(2)->GetName()) == "NACA 0012";
}
} // namespace

TEST(qzmodeleditor, EditLevelStartsAtSimpleWithThresholdsZeroFourSeven)
{
    // Reads the value a process starts with, so a test that changes the level has to put it back,
    // as the next one does.
    EXPECT_EQ(qzmodeleditor_EditLevel, 2);
    EXPECT_EQ(static_cast<int32_t>(qzmodeleditor_level::Simple), 2);
    EXPECT_EQ(std::vector<int32_t>(std::begin(qzmodeleditor_EditLevelThresholds),
                                   std::end(qzmodeleditor_EditLevelThresholds)),
              (std::vector<int32_t>{0, 4, 7}));
}

TEST(qzmodeleditor, EditLevelDecidesWhichPropertiesShow)
{
    // Kept for the last line of the test. The loop uses EXPECT rather than ASSERT, so a failing
    // case does not skip the restore.
    const int32_t before = qzmodeleditor_EditLevel;

    // A property shows when its level reaches the threshold of the edit level: at edit level 1 the
    // threshold is 4, so 3 is hidden and 4 shown. Edit levels outside 0 to 2 act like Simple with
    // threshold 7, as the cases for -1 and 3 show.
    const struct
    {
        int32_t edit_level;
        int32_t property_level;
        bool shown;
    } cases[] = {
        {0, 0, true}, {0, 15, true}, {1, 3, false},  {1, 4, true},  {2, 6, false},
        {2, 7, true}, {2, 15, true}, {-1, 6, false}, {3, 6, false}, {3, 7, true},
    };

    for (const auto& c : cases)
    {
        qzmodeleditor_EditLevel = c.edit_level;
        EXPECT_EQ(qzmodeleditor_ShowsProperty(c.property_level), c.shown)
            << "edit level " << c.edit_level << ", property level " << c.property_level;
    }
    qzmodeleditor_EditLevel = before;
}

TEST(qzmodeleditor, BaseNamesItsType)
{
    const qzmodeleditor editor;
    EXPECT_EQ(editor.GetTypeName(), "qzmodeleditor");
}

TEST(qzmodeleditor, TextsAreRegisteredInOrderUnderTheEditorContext)
{
    std::vector<std::pair<std::string, std::u16string>> texts;
    for (const qzlocalizedtext* text : qzlocalizedtext::GetList())
    {
        // The list is shared by the whole process and can hold texts of other contexts, so these
        // are filtered out before comparing.
        if (qztest_Narrow(text->GetContext()) == "qzmodeleditor")
        {
            EXPECT_EQ(qztest_Narrow(text->GetSourceFile()), "ve5_gui_modeleditor");
            const qzstring& defaultText = text->GetDefaultText();
            texts.emplace_back(qztest_Narrow(text->GetKey()),
                               std::u16string(defaultText.GetData(), defaultText.GetLength()));
        }
    }
    // Many entries share the key "none", so position is what tells them apart. Inserting or moving
    // a text shifts the groups that are addressed by index, checked at the end of this test.
    const std::vector<std::pair<std::string, std::u16string>> expected{
        {"none", u"General Parameters"},
        {"none", u"AirFrame"},
        {"none", u"Electronics"},
        {"none", u"Joints"},
        {"none", u"Other Objects"},
        {"none", u"Edit Level:"},
        {"none", u"Developer"},
        {"none", u"Expert"},
        {"none", u"Simple"},
        {"none", u"Replace existing?"},
        {"none", u"The configuration already exists!\nDo you want to overwrite it?"},
        {"none", u"Edit"},
        {"none", u"Save As"},
        {"none", u"Revert All Parts"},
        {"none", u"Reset"},
        {"none", u"Save Aircraft As"},
        {"none", u""},
        {"none", u"Config Name"},
        {"none", u"Description"},
        {"SaveDialogText", u"Enter a new name below or select an existing configuration above to overwrite"},
        {"RevertText", u"Revert Part"},
        {"AirfoilSelectText", u"Select Airfoil Preset:"},
        {"SaveText", u"Save"},
        {"TestText", u"Test"},
        {"ML_modified", u"custom"},
        {"ML_ModifiedText", u"a modified "},
        {"none", u"Min"},
        {"none", u"Max"},
        {"none", u"Expo"},
        {"none", u"Offset"},
        {"none", u"Throttle (Normal-Mode)"},
        {"none", u"Pitch (Normal-Mode)"},
        {"none", u"Throttle (Acro-Mode)"},
        {"none", u"Pitch (Acro-Mode)"},
        {"none", u"Pitch (Autorotation)"},
        {"AngleText", u"angle"},
        {"LiftText", u"lift coeff."},
        {"DragText", u"drag coeff."},
        {"MomentText", u"moment coeff."},
    };
    EXPECT_EQ(texts, expected);
    // The positional groups point into that order.
    EXPECT_EQ(qztest_Narrow(qzmodeleditor_EditLevelTexts[2].GetText()), "Simple");
    // Index 4 is the last of the five curve texts, which begin with "Throttle (Normal-Mode)".
    EXPECT_EQ(qztest_Narrow(qzmodeleditor_CurveTexts[4].GetText()), "Pitch (Autorotation)");
}

TEST(qzmodeleditor, CreateWindowsLoadsTheLanguageFileAndTheAirfoilPresets)
{
    qzmodeleditor_datafolder data("qzmodeleditor_start");
    StartEditorIn(data, "de");
    EXPECT_EQ(qztest_Narrow(qzmodeleditor_TranslateObjectName(qzstring("MainRotor"))), "HauptRotor");
    ClearEditorTranslations();
    // The process library is read by the first start of the process, which in this program may be the GUI build
    // of another test: a fresh process shows what a start reads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs this test again in a child process from its beginning, so the
    // German start above comes first there too. Both folders hold the same presets, so the check
    // holds whichever of them was read. The exit code carries the result back to the parent.
    EXPECT_EXIT(
        {
            qzmodeleditor_datafolder fresh("qzmodeleditor_presets");
            StartEditorIn(fresh, "en");
            std::_Exit(HasTheFolderPresets() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(qzmodeleditor, CreateWindowsWithoutUsableLanguageFileTranslatesNothing)
{
    qzmodeleditor_datafolder data("qzmodeleditor_nofile");

    // The logged flag separates two outcomes that both leave names untranslated: a proper
    // two-letter code without a usable file passes silently, while a malformed code is reported.
    // The last case has two characters but three bytes, and é is not accepted as a letter.
    const struct
    {
        const char* language;
        bool logged;
    } cases[] = {
        {"it", false},           // no file
        {"fr", false},           // empty file
        {"", true},              // would read language/editor_.txt
        {"/../../editor", true}, // would leave the language folder
        {"../", true},
        {"d\xc3\xa9", true},
    };

    // The first start of the process reads the library; in a shuffled run that may be this test's.
    StartEditorIn(data, "it");
    // Compared with itself later and not with 3, because another test may have loaded the library
    // earlier in this process.
    const uint64_t presets = airfoil_library::GetProcessLibrary().GetCount();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        // A new capture per case, so a message logged for one language is not counted for the
        // next.
        qztest_logcapture log;
        StartEditorIn(data, c.language);
        EXPECT_EQ(qztest_Narrow(qzmodeleditor_TranslateObjectName(qzstring("MainRotor"))), "MainRotor");
        EXPECT_EQ(log.Contains("not a two-letter code"), c.logged) << log.GetText();
    }
    // The library is read once: later starts leave it as it was.
    EXPECT_TRUE(airfoil_library::GetProcessLibrary().IsLoaded());
    EXPECT_EQ(airfoil_library::GetProcessLibrary().GetCount(), presets);
}

TEST(qzmodeleditor, CreateWindowsWithoutAirfoilLibraryOffersNoPresets)
{
    // The process library is read once, so only a fresh process shows a start without the file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool empty_and_loaded = false;
            {
                qztest_tempfolder empty("qzmodeleditor_noairfoils");
                const std::string text = empty.GetPath().string() + "/";
                qztest_logcapture log;
                qzmodeleditor_CreateWindows(nullptr, qzstring_path::ConstructFromChars(text.size(), text.c_str()));
                const airfoil_library& library = airfoil_library::GetProcessLibrary();
                empty_and_loaded = library.IsLoaded() && library.GetCount() == 0;
                std::fprintf(stderr, "%s", log.GetText().c_str());
            }
            std::_Exit(empty_and_loaded ? 0 : 1);
        },
        testing::ExitedWithCode(0), "airfoils\\.qzd");
}
