#include "gui/base/qzgui_standardtexts.h"

// One translation unit fixes the registration order. The source names are those the language files carry,
// not this file's; entries of one context sharing the key "none" are told apart by their English texts.
namespace
{
constexpr const char* kBase = "qzguibase.cpp";
constexpr const char* kTips = "qzguitips.cpp";
constexpr const char* kToolbox = "qzguitoolbox.cpp";
} // namespace

// clang-format off
qzlocalizedtext qzgui_TextUnits(kBase, "qzgui", "none", u"Units:");
qzlocalizedtext qzgui_TextMetricSI(kBase, "qzgui", "none", u"metric SI");
qzlocalizedtext qzgui_TextUS(kBase, "qzgui", "none", u"US");
qzlocalizedtext qzgui_TextOK(kBase, "qzgui", "qzgui::TextOK", u"OK");
qzlocalizedtext qzgui_TextCancel(kBase, "qzgui", "qzgui::TextCancel", u"Cancel");
qzlocalizedtext qzgui_TextPrevious(kBase, "qzgui", "qzgui::TextPrevious", u"< Previous");
qzlocalizedtext qzgui_TextNext(kBase, "qzgui", "qzgui::TextNext", u"Next >");
qzlocalizedtext qzgui_TextYes(kBase, "qzgui", "qzgui::TextYes", u"Yes");
qzlocalizedtext qzgui_TextNo(kBase, "qzgui", "qzgui::TextNo", u"No");
qzlocalizedtext qzguitips_HelpText(kTips, "qzguitips", "HelpText", u"Help");
qzlocalizedtext qzguitips_CloseText(kTips, "qzguitips", "CloseText", u"Close");
qzlocalizedtext qzguitips_TipTitle(kTips, "qzguitips", "TipTitle", u"Tip Of The Day");
qzlocalizedtext qzguitips_ShowTipsText(kTips, "qzguitips", "ShowTipsText", u"Show Tips on startup");
qzlocalizedtext qzguitoolbox_TextLoad(kToolbox, "qzguitoolbox", "none", u"Load");
qzlocalizedtext qzguitoolbox_TextFilename(kToolbox, "qzguitoolbox", "none", u"Filename");
qzlocalizedtext qzguitoolbox_TextSave(kToolbox, "qzguitoolbox", "none", u"Save");
qzlocalizedtext qzguitoolbox_TextSaveAs(kToolbox, "qzguitoolbox", "none", u"Save As");
qzlocalizedtext qzguitoolbox_TextDescription(kToolbox, "qzguitoolbox", "none", u"Description");
qzlocalizedtext qzguitoolbox_TextDelete(kToolbox, "qzguitoolbox", "none", u"Delete");
qzlocalizedtext qzguitoolbox_ConfigText2(kToolbox, "qzguitoolbox", "ConfigText2", u"Configuration name: ");
// clang-format on
