#pragma once
#include "core/strings/qzlocalizedtext.h"

// The menu bar's texts (context "qzmainmenu") that the menu refresh writes into its entries.
extern qzlocalizedtext qzsimgui_TextMultiplayerLeave;
extern qzlocalizedtext qzsimgui_TextMultiplayerStopServer;
extern qzlocalizedtext qzsimgui_TextMultiplayerUnknown;
extern qzlocalizedtext qzsimgui_TextMultiplayerLookAtPlayer;
extern qzlocalizedtext qzsimgui_TextMultiplayerLookAtMyself;
