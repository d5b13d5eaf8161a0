#pragma once
#include "core/strings/qzstring.h"

// The user's own data folder (configuration, recordings, screenshots, music, own and modified aircraft) and the
// paths below it. Set up once at start on the main thread before other threads run, then only read.
namespace qzsim
{
// Makes the user folder with every missing parent and its subfolders "aircraft", "aircraft_mod", "scenery",
// "config", "music", "screenshots" and "recordings" and moves the log there. folder is the front end's choice;
// when it is shorter than 4 characters the documents folder + "rcsim/" is used. When it, a subfolder or the log
// in it cannot be made, the documents folder + "rcsim/" is used and the log and the terminal say so; when that
// fails too, the user folder stays empty, so every user path is relative to the working folder.
void CreateUserFolders(const qzstring& folder);

// The user folder with "/" separators and a trailing "/"; empty until CreateUserFolders succeeded.
qzstring GetUserFolder();
qzstring GetUserConfigFolder();           // + "config/"
qzstring GetUserRecordingsFolder();       // + "recordings/"
qzstring GetUserModifiedAircraftFolder(); // + "aircraft_mod/"
qzstring GetUserSoundFolder();            // + "sound/"

// Makes the one folder named ("\\" taken as "/"; its parent must exist). False when it is longer than 1023
// units, cannot be named or made; an existing folder counts as made.
bool CreateFolder(const qzstring& path);
} // namespace qzsim
