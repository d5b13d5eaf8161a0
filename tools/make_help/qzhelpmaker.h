#pragma once
#include <string>

class qztips;

// Builds the shipped help files from their texts and writes them in the property files' text form. Any thread;
// no shared state.
class qzhelpmaker
{
public:
    // The help ids the contest and training windows pass, in the order general_help.qzh holds their pages.
    static constexpr const char* kHelpIds[] = {"airrace",
                                               "balloonpop",
                                               "heli_precision",
                                               "limbo",
                                               "pylonrace",
                                               "torque_trainer",
                                               "hover_trainer",
                                               "spot_landing",
                                               "spot_landing_onesided",
                                               "spot_landing_circular",
                                               "spot_landing_autorot"};
    // The help id the tips of the day carry.
    static constexpr const char* kTipsId = "tipsoftheday";

    static void BuildGeneralHelp(qztips& tips);  // one English page for each of kHelpIds
    static void BuildTipsOfTheDay(qztips& tips); // a few English tips

    // Writes general_help.qzh and tipsoftheday.qzh into folder (with its trailing "/"); false when a write failed
    // (logged by the writer).
    static bool WriteHelpFiles(const std::string& folder);
};
