/*
 * Defines the session messages as global localized texts, each registered with this source file, a
 * shared context, a key and its English wording. Many are fragments to be joined with a player or
 * model name, so their blanks are part of the text. The objects are built during static
 * initialization, whose order between source files is not fixed, so another file's static
 * initializer must not read them.
 */
#include "sim/net/simnet_texts.h"

namespace
{
// One array for all the texts keeps them in the same context; it lives as long as the program, so
// a pointer to it stays valid.
constexpr char kSimnetTextContext[] = "simnet";
} // namespace

qzlocalizedtext simnet_TextJoin(__FILE__, kSimnetTextContext, "TextJoin", u"joining multiplayer session...");
// The blanks at both ends separate the fragment from the text put before and after it; a
// translation needs them too, or the words run together.
qzlocalizedtext simnet_TextHasJoined(__FILE__, kSimnetTextContext, "TextHasJoined", u" joined with model ");
qzlocalizedtext simnet_TextHasChangedModel(__FILE__, kSimnetTextContext, "TextHasChangedModel", u" changes model to ");
qzlocalizedtext simnet_TextHasJoinedModified(__FILE__, kSimnetTextContext, "TextHasJoinedModified",
                                             u" joined with modified model ");
// Ends in "a modified " so that the model name can follow directly, unlike the joined form, which
// has the word "model" before the name.
qzlocalizedtext simnet_TextHasChangedModelModified(__FILE__, kSimnetTextContext, "TextHasChangedModelModified",
                                                   u" changes model to a modified ");
// The key repeats the variable's spelling, "Unkown"; keep the two alike when searching or
// renaming.
qzlocalizedtext simnet_TextHasJoinedUnkown(__FILE__, kSimnetTextContext, "TextHasJoinedUnkown",
                                           u" joined with unknown model ");
qzlocalizedtext simnet_TextHasChangedModelUnkown(__FILE__, kSimnetTextContext, "TextHasChangedModelUnkown",
                                                 u" changes to unknown model ");
// No trailing blank: this fragment closes the line, with only a name in front.
qzlocalizedtext simnet_TextHasDisconnected(__FILE__, kSimnetTextContext, "TextHasDisconnected", u" has disconnected");
qzlocalizedtext simnet_TextConnected(__FILE__, kSimnetTextContext, "TextConnected", u"I am connected");
qzlocalizedtext simnet_TextConnectedHost(__FILE__, kSimnetTextContext, "TextConnectedHost",
                                         u"I am now hosting a multiplayer session. Other players may join.");
qzlocalizedtext simnet_TextIAmMaster(__FILE__, kSimnetTextContext, "TextIAmMaster", u"I am now master.");
qzlocalizedtext simnet_TextPlayerXIsMaster(__FILE__, kSimnetTextContext, "TextPlayerXIsMaster", u" is now master.");
qzlocalizedtext simnet_TextSuccess(__FILE__, kSimnetTextContext, "TextSuccess", u"Success");
qzlocalizedtext simnet_TextFailure(__FILE__, kSimnetTextContext, "TextFailure", u"Failure");
qzlocalizedtext simnet_TextJoin1(__FILE__, kSimnetTextContext, "TextJoin1", u"Joining Session");
// Ends with a colon and an empty line, so the reason appended to it starts a paragraph of its own.
qzlocalizedtext simnet_TextJoin2(__FILE__, kSimnetTextContext, "TextJoin2",
                                 u"An Error has occurred joining the Multiplayer session. Unable to connect for the "
                                 u"following reason:\n\n");
qzlocalizedtext simnet_TextUnableToSendJoinMessage(
    __FILE__, kSimnetTextContext, "TextUnableToSendJoinMessage",
    u"Sending the join message returned an error. Check that no Firewall is blocking rcsim.");
qzlocalizedtext simnet_TextServerQuit1(__FILE__, kSimnetTextContext, "TextServerQuit1", u"Server Error");
qzlocalizedtext simnet_TextServerQuit2(__FILE__, kSimnetTextContext, "TextServerQuit2",
                                       u"The Multiplayer server is either dead or has disconnected me.");
qzlocalizedtext
    simnet_TextSuccess2(__FILE__, kSimnetTextContext, "TextSuccess2",
                        u"You are now hosting a multiplayer session. Other players may now join your session.");
// Laid out like simnet_TextJoin2: the error goes after the empty line.
qzlocalizedtext simnet_TextFailure2(__FILE__, kSimnetTextContext, "TextFailure2",
                                    u"Unable to host a session. The program encountered the following error:\n\n");
