/*
 * Defines the model editor's texts as global objects, each made by one helper that adds the shared
 * source and context to a key and an English text. Within this source they are constructed from
 * top to bottom, and array entries from index 0 up. Many entries share the key "none", so the key
 * can't tell those apart and their place in the sequence has to. Other code reaches the texts by
 * object name, and array entries by index.
 */
#include "sim/editor/qzmodeleditor_texts.h"

namespace
{
// Compile-time constants, so they are set before any text object below is constructed from them.
constexpr const char* kModelEditorTextSource = "ve5_gui_modeleditor";
constexpr const char* kModelEditorTextContext = "qzmodeleditor";

qzlocalizedtext ModelEditorText(const char* key, const char16_t* text)
{
    return qzlocalizedtext(kModelEditorTextSource, kModelEditorTextContext, key, text);
}
} // namespace

// Definition order is registration order; the language file and the code's positions both rely on it.
// clang-format off
qzlocalizedtext qzmodeleditor_CategoryTexts[5] = {
    ModelEditorText("none", u"General Parameters"),
    ModelEditorText("none", u"AirFrame"),
    ModelEditorText("none", u"Electronics"),
    ModelEditorText("none", u"Joints"),
    ModelEditorText("none", u"Other Objects"),
};
// An entry inserted, removed or moved shifts the registration position of those after it, so a
// change to the sequence has to be matched in the language file.
qzlocalizedtext qzmodeleditor_EditLevelLabel = ModelEditorText("none", u"Edit Level:");
qzlocalizedtext qzmodeleditor_EditLevelTexts[3] = {
    ModelEditorText("none", u"Developer"),
    ModelEditorText("none", u"Expert"),
    ModelEditorText("none", u"Simple"),
};
qzlocalizedtext qzmodeleditor_ReplaceTitle = ModelEditorText("none", u"Replace existing?");
qzlocalizedtext qzmodeleditor_ReplaceText = ModelEditorText("none", u"The configuration already exists!\nDo you want to overwrite it?");
qzlocalizedtext qzmodeleditor_EditText = ModelEditorText("none", u"Edit");
qzlocalizedtext qzmodeleditor_SaveAsText = ModelEditorText("none", u"Save As");
qzlocalizedtext qzmodeleditor_RevertAllText = ModelEditorText("none", u"Revert All Parts");
qzlocalizedtext qzmodeleditor_ResetText = ModelEditorText("none", u"Reset");
qzlocalizedtext qzmodeleditor_SaveDialogTitle = ModelEditorText("none", u"Save Aircraft As");
// Column 0 has an empty title because it carries the file name in a column of width 0; columns 1
// and 2 stand over each row's display name and description.
qzlocalizedtext qzmodeleditor_SaveDialogColumns[3] = {
    ModelEditorText("none", u""),
    ModelEditorText("none", u"Config Name"),
    ModelEditorText("none", u"Description"),
};
qzlocalizedtext qzmodeleditor_SaveDialogText = ModelEditorText("SaveDialogText", u"Enter a new name below or select an existing configuration above to overwrite");
qzlocalizedtext qzmodeleditor_RevertText = ModelEditorText("RevertText", u"Revert Part");
qzlocalizedtext qzmodeleditor_AirfoilSelectText = ModelEditorText("AirfoilSelectText", u"Select Airfoil Preset:");
qzlocalizedtext qzmodeleditor_SaveText = ModelEditorText("SaveText", u"Save");
qzlocalizedtext qzmodeleditor_TestText = ModelEditorText("TestText", u"Test");
qzlocalizedtext qzmodeleditor_ModifiedText = ModelEditorText("ML_modified", u"custom");
// The trailing space is needed: the save dialog appends the model's display name directly, so
// "Heli" becomes "a modified Heli".
qzlocalizedtext qzmodeleditor_ModifiedDescription = ModelEditorText("ML_ModifiedText", u"a modified ");
qzlocalizedtext qzmodeleditor_ShapeTexts[4] = {
    ModelEditorText("none", u"Min"),
    ModelEditorText("none", u"Max"),
    ModelEditorText("none", u"Expo"),
    ModelEditorText("none", u"Offset"),
};
qzlocalizedtext qzmodeleditor_CurveTexts[5] = {
    ModelEditorText("none", u"Throttle (Normal-Mode)"),
    ModelEditorText("none", u"Pitch (Normal-Mode)"),
    ModelEditorText("none", u"Throttle (Acro-Mode)"),
    ModelEditorText("none", u"Pitch (Acro-Mode)"),
    ModelEditorText("none", u"Pitch (Autorotation)"),
};
qzlocalizedtext qzmodeleditor_AngleText = ModelEditorText("AngleText", u"angle");
qzlocalizedtext qzmodeleditor_LiftText = ModelEditorText("LiftText", u"lift coeff.");
qzlocalizedtext qzmodeleditor_DragText = ModelEditorText("DragText", u"drag coeff.");
qzlocalizedtext qzmodeleditor_MomentText = ModelEditorText("MomentText", u"moment coeff.");
// clang-format on
