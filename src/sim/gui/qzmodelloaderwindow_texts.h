#pragma once
#include "core/strings/qzlocalizedtext.h"

// The aircraft picker's localised texts (context "ve5_gui_modelloader"), registered together in this order before
// the program entry. The six sort texts and the thirteen category names share the key "none".
extern qzlocalizedtext qzmodelloader_TitleText;
extern qzlocalizedtext qzmodelloader_LoadText;
extern qzlocalizedtext qzmodelloader_PaintSchemeText;
extern qzlocalizedtext qzmodelloader_AvailableConfigsText;
extern qzlocalizedtext qzmodelloader_ScalingText;
extern qzlocalizedtext qzmodelloader_SizeText;
extern qzlocalizedtext qzmodelloader_MassText;
extern qzlocalizedtext qzmodelloader_StallingText;
extern qzlocalizedtext qzmodelloader_StallingSoftText;
extern qzlocalizedtext qzmodelloader_StallingHardText;
extern qzlocalizedtext qzmodelloader_DescriptionText;
extern qzlocalizedtext qzmodelloader_SortByText;
extern qzlocalizedtext qzmodelloader_DisplayTypeText;
extern qzlocalizedtext qzmodelloader_DisplayThumbsText;
extern qzlocalizedtext qzmodelloader_DisplayListText;
extern qzlocalizedtext qzmodelloader_AddToFavoritesText;
extern qzlocalizedtext qzmodelloader_RemoveFromFavoritesText;
extern qzlocalizedtext qzmodelloader_StockUserText;
extern qzlocalizedtext qzmodelloader_StandardText;
extern qzlocalizedtext qzmodelloader_NeverFlownText;
extern qzlocalizedtext qzmodelloader_ModelDataText;
extern qzlocalizedtext qzmodelloader_NewAircraftText;

// Name, Type, Span, Mass, Scale, Time: the sort entries and the column titles.
extern qzlocalizedtext* const qzmodelloader_SortTexts[6];
// The name of category bit n (1 << n), n = 0 to 12.
extern qzlocalizedtext* const qzmodelloader_CategoryTexts[13];
// The in-flight GUI's standard aircraft folders (context "qzmainmenu"), in qzsimgui::kAircraftFolders order.
extern qzlocalizedtext* const qzmodelloader_FolderTexts[11];
