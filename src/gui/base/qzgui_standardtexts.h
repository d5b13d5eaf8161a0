#pragma once
#include "core/strings/qzlocalizedtext.h"

// The localised labels of the toolkit's standard frames and dialogs and of the unit-system choice. Registered
// together, in this order, before the program entry; the language file replaces their current texts. Language
// files know them by the toolkit's source file names qzguibase.cpp, qzguitips.cpp and qzguitoolbox.cpp.
extern qzlocalizedtext qzgui_TextUnits;
extern qzlocalizedtext qzgui_TextMetricSI;
extern qzlocalizedtext qzgui_TextUS;
extern qzlocalizedtext qzgui_TextOK;
extern qzlocalizedtext qzgui_TextCancel;
extern qzlocalizedtext qzgui_TextPrevious;
extern qzlocalizedtext qzgui_TextNext;
extern qzlocalizedtext qzgui_TextYes;
extern qzlocalizedtext qzgui_TextNo;
extern qzlocalizedtext qzguitips_HelpText;
extern qzlocalizedtext qzguitips_CloseText;
extern qzlocalizedtext qzguitips_TipTitle;
extern qzlocalizedtext qzguitips_ShowTipsText;
extern qzlocalizedtext qzguitoolbox_TextLoad;
extern qzlocalizedtext qzguitoolbox_TextFilename;
extern qzlocalizedtext qzguitoolbox_TextSave;
extern qzlocalizedtext qzguitoolbox_TextSaveAs;
extern qzlocalizedtext qzguitoolbox_TextDescription;
extern qzlocalizedtext qzguitoolbox_TextDelete;
extern qzlocalizedtext qzguitoolbox_ConfigText2;
