/*
 * Declares the localized session messages that simnet_texts.cpp defines, so that the session code
 * shares one object for each text. A new text needs both the declaration here and a definition
 * there, or its users fail to link.
 */
#pragma once
#include "core/strings/qzlocalizedtext.h"

// The session code's texts (context "simnet"); some are only registered for the translations.
extern qzlocalizedtext simnet_TextJoin;
// From here to simnet_TextHasDisconnected the texts are sentence fragments that begin with a
// blank, to follow a name.
extern qzlocalizedtext simnet_TextHasJoined;
extern qzlocalizedtext simnet_TextHasChangedModel;
extern qzlocalizedtext simnet_TextHasJoinedModified;
extern qzlocalizedtext simnet_TextHasChangedModelModified;
extern qzlocalizedtext simnet_TextHasJoinedUnkown;
extern qzlocalizedtext simnet_TextHasChangedModelUnkown;
extern qzlocalizedtext simnet_TextHasDisconnected;
extern qzlocalizedtext simnet_TextConnected;
extern qzlocalizedtext simnet_TextConnectedHost;
extern qzlocalizedtext simnet_TextIAmMaster;
extern qzlocalizedtext simnet_TextPlayerXIsMaster;
extern qzlocalizedtext simnet_TextSuccess;
extern qzlocalizedtext simnet_TextFailure;
extern qzlocalizedtext simnet_TextJoin1;
extern qzlocalizedtext simnet_TextJoin2;
extern qzlocalizedtext simnet_TextUnableToSendJoinMessage;
extern qzlocalizedtext simnet_TextServerQuit1;
extern qzlocalizedtext simnet_TextServerQuit2;
extern qzlocalizedtext simnet_TextSuccess2;
extern qzlocalizedtext simnet_TextFailure2;
