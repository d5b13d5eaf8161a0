#pragma once
#include "core/strings/qzstring_path.h"

#include <cstdint>
#include <string_view>

class module_config;
class qzguiquestionbox;
class qzguisavedialog;
class qzmodel;
class qzmodeleditor_window;

// The shared base of every model-editor window and frame, beside its GUI base: lets the editor tell its own
// windows apart from the rest of the GUI.
class qzmodeleditor
{
public:
    qzmodeleditor() = default;
    qzmodeleditor(const qzmodeleditor&) = delete;
    qzmodeleditor& operator=(const qzmodeleditor&) = delete;
    virtual ~qzmodeleditor() = default;

    // The same signature as the GUI objects' type name, so that one override in a class deriving from both answers
    // for both bases.
    virtual std::string_view GetTypeName() const { return "qzmodeleditor"; }

    // Rebuilds the window's tree and part frames from the current model (qzmodeleditor_Model): its components,
    // then its merged bodies, under five categories, parts attached to another grouped under it (at most
    // category, group, part). Without a model the five categories stay empty.
    static void BuildPartTree(qzmodeleditor_window& window);
};

// The edit levels, in list order; a lower level shows more properties.
enum class qzmodeleditor_level : int32_t
{
    Developer = 0,
    Expert = 1,
    Simple = 2,
};

inline constexpr int32_t qzmodeleditor_kEditLevelCount = 3;
// The lowest property level each edit level shows, by edit-level index.
inline constexpr int32_t qzmodeleditor_EditLevelThresholds[qzmodeleditor_kEditLevelCount] = {0, 4, 7};

// The module state, created once and kept for the program's lifetime; the GUI root owns the windows.
// Render thread only.
extern qzmodeleditor_window* qzmodeleditor_Window;
extern qzguisavedialog* qzmodeleditor_SaveDialog;
extern qzguiquestionbox* qzmodeleditor_ReplaceQuestion;
extern qzmodel** qzmodeleditor_Model;         // the scene model's model pointer of the aircraft being edited
extern int32_t qzmodeleditor_EditLevel;       // index of the current edit level; Simple at start
extern module_config* qzmodeleditor_Settings; // the settings the editor was created with; null: metric, English

// The settings value units (0 metric SI, 1 US), read under the settings mutex; 0 without settings.
int qzmodeleditor_GetUnitSystem();
// The lowest property level the current edit level shows (an edit level outside the list counts as Simple).
int32_t qzmodeleditor_GetEditLevelThreshold();

// Whether a property of the given level (0 to 15) is shown at the current edit level. An edit level outside
// the list counts as Simple, the level that shows least.
bool qzmodeleditor_ShowsProperty(int32_t propertyLevel);

// Start-up of the editor: copies the language setting (settings may be null: English), loads
// folder + "language/editor_" + language + ".txt" when it holds anything, and loads the airfoil library from
// folder + "aircraft/". folder is empty for the working directory, else ends with "/". A language that is
// not two ASCII letters is logged and loads no translations, so the path stays in the language folder.
void qzmodeleditor_CreateWindows(module_config* settings, const qzstring_path& folder = qzstring_path());
