#pragma once
#include "server/server_options.h"

#include <cstdint>

class qzsysnet;

// The console server's steps, each writing through the log under the module "server". Main thread.

// The log: "qz_server.log" in the working directory, emptied, lines without module names, echoed to standard
// output; the program's clock starts here.
void server_SetUpLog();

// The problems found on the command line, the banner, the usage lines, the "creating server session" line (which
// says whether a password is set, never the password) and the "central root server" line.
void server_WriteStartLines(const server_options& options);

// Starts the session server (or the central server) on net with a new voice key pair; 0 when it runs. A failed
// start writes "unable to start server due to the following error:" and the error text, and returns -1.
int32_t server_Start(qzsysnet& net, const server_options& options);

// The main loop's voice check: when net's voice-chat server has reported an error, the report is cleared, the
// voice-chat server stopped for good and the error logged once. True when it stopped it.
bool server_CheckVoiceServer(qzsysnet& net);

// Prints the player list when the number of players differs from previousCount, which it then updates; the list
// is a copy taken under net's mutex. True when it printed.
bool server_PrintPlayerList(qzsysnet& net, int32_t& previousCount);

// The server's orderly end: the server thread stops (telling each player the session closes), then the voice-chat
// server; net is left to be destroyed.
void server_Stop(qzsysnet& net);
