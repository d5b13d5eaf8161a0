/*
 * Holds the model editor's shared state and its start-up. qzmodeleditor_CreateWindows stores the
 * settings pointer, registers the curve and airfoil editors, then loads the translations and the
 * airfoil library. Later unit queries read through the stored pointer, so the settings object must
 * outlive them.
 */
#include "sim/editor/qzmodeleditor.h"

#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "physics/aero/airfoil_library.h"
#include "shell/module_config.h"
#include "sim/editor/qzmodeleditor_airfoil.h"
#include "sim/editor/qzmodeleditor_curveeditors.h"
#include "sim/editor/qzmodeleditor_translations.h"

qzmodeleditor_window* qzmodeleditor_Window = nullptr;
qzguisavedialog* qzmodeleditor_SaveDialog = nullptr;
qzguiquestionbox* qzmodeleditor_ReplaceQuestion = nullptr;
qzmodel** qzmodeleditor_Model = nullptr;
int32_t qzmodeleditor_EditLevel = static_cast<int32_t>(qzmodeleditor_level::Simple);
module_config* qzmodeleditor_Settings = nullptr;

namespace
{
bool IsEditorLanguageCode(const qzstring_u8& language)
{
    if (language.GetLength() != 2)
    {
        return false;
    }
    for (uint64_t i = 0; i < 2; ++i)
    {
        const char c = language.GetData()[i];
        // ASCII ranges keep characters such as '.' and '/' out of the file name; the length test
        // above makes both indexes valid.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        {
            return false;
        }
    }
    return true;
}
} // namespace

int32_t qzmodeleditor_GetEditLevelThreshold()
{
    int32_t level = qzmodeleditor_EditLevel;
    // The level is a writable global, so it is checked before it indexes the table: 3 becomes
    // Simple (2), whose threshold is 7.
    if (level < 0 || level >= qzmodeleditor_kEditLevelCount)
    {
        level = static_cast<int32_t>(qzmodeleditor_level::Simple);
    }
    return qzmodeleditor_EditLevelThresholds[level];
}

bool qzmodeleditor_ShowsProperty(int32_t propertyLevel)
{
    // At Expert the threshold is 4, so a property of level 5 shows and one of level 3 does not.
    return propertyLevel >= qzmodeleditor_GetEditLevelThreshold();
}

int qzmodeleditor_GetUnitSystem()
{
    int32_t units = 0;
    if (qzmodeleditor_Settings != nullptr)
    {
        qzmodeleditor_Settings->Read([&units](const qzsettings_sim& values) { units = values.units; });
    }
    // Folds any nonzero setting to 1, so callers see only 0 or 1.
    return units != 0 ? 1 : 0;
}

void qzmodeleditor_CreateWindows(module_config* settings, const qzstring_path& folder)
{
    qzmodeleditor_Settings = settings;
    qzmodeleditor_RegisterCurveEditors();
    qzmodeleditor_RegisterAirfoilEditor();
    qzstring_u8 language("en");
    if (settings != nullptr)
    {
        // Copies the string out, so it can be used after Read has returned.
        settings->Read([&language](const qzsettings_sim& values) { language = values.language; });
    }
    if (IsEditorLanguageCode(language))
    {
        const qzstring_path path = folder.ConcatPath(qzstring_path("language/editor_"))
                                       .ConcatBytes(language)
                                       .ConcatPath(qzstring_path(".txt"));
        // A size of zero or less skips the load without a log line; the default "en" takes this
        // path too, with editor_en.txt.
        if (qzsysfile_GetFileSize(path) > 0)
        {
            qzmodeleditor_LoadTranslations(path);
        }
    }
    else
    {
        qzsysdebug::Debug(true, "qzmodeleditor", "language \"%s\" is not a two-letter code: no editor translations",
                          language);
    }
    // The editor window, the save dialog and the replace question are made here once those windows exist.
    airfoil_LoadLibrary(folder.ConcatPath(qzstring_path("aircraft/")));
}
