#pragma once
#include "core/strings/qzlocalizedtext.h"

// The model editor's texts (context "qzmodeleditor"). Entries of one group are picked by position, so each
// array keeps its order: category i, level i, column i, curve i.
extern qzlocalizedtext qzmodeleditor_CategoryTexts[5];  // part-tree categories
extern qzlocalizedtext qzmodeleditor_EditLevelLabel;    // "Edit Level:"
extern qzlocalizedtext qzmodeleditor_EditLevelTexts[3]; // Developer, Expert, Simple
extern qzlocalizedtext qzmodeleditor_ReplaceTitle;
extern qzlocalizedtext qzmodeleditor_ReplaceText;
extern qzlocalizedtext qzmodeleditor_EditText; // start of the window title
extern qzlocalizedtext qzmodeleditor_SaveAsText;
extern qzlocalizedtext qzmodeleditor_RevertAllText;
extern qzlocalizedtext qzmodeleditor_ResetText;
extern qzlocalizedtext qzmodeleditor_SaveDialogTitle;
extern qzlocalizedtext qzmodeleditor_SaveDialogColumns[3]; // hidden, "Config Name", "Description"
extern qzlocalizedtext qzmodeleditor_SaveDialogText;
extern qzlocalizedtext qzmodeleditor_RevertText;
extern qzlocalizedtext qzmodeleditor_AirfoilSelectText;
extern qzlocalizedtext qzmodeleditor_SaveText;
extern qzlocalizedtext qzmodeleditor_TestText;
extern qzlocalizedtext qzmodeleditor_ModifiedText;        // an airfoil changed from its preset
extern qzlocalizedtext qzmodeleditor_ModifiedDescription; // start of a new configuration's description
extern qzlocalizedtext qzmodeleditor_ShapeTexts[4];       // Min, Max, Expo, Offset
extern qzlocalizedtext qzmodeleditor_CurveTexts[5];       // the helicopter mixer's curves
extern qzlocalizedtext qzmodeleditor_AngleText;
extern qzlocalizedtext qzmodeleditor_LiftText;
extern qzlocalizedtext qzmodeleditor_DragText;
extern qzlocalizedtext qzmodeleditor_MomentText;
