#pragma once

class qzgroundheightprovider;
class qzsettings_sim;
class qzstring;

// The simulator's preparation, run once by the front end before the start-up, on the render thread while no
// frame runs: it keeps the shell's settings object, reads the simulator settings and installs the ground-height
// service before anything asks for it.
namespace qzsim
{
// settings: the shell's, not owned, read under its mutex. readFile clear leaves main.mcf unread; text is passed
// on unused. A provider of an earlier call is replaced and deleted.
void Prepare(qzsettings_sim* settings, bool readFile, const qzstring& text);

qzsettings_sim* GetShellSettings();                // null before Prepare
qzgroundheightprovider* GetGroundHeightProvider(); // likewise
// Uninstalls and deletes the provider (the shutdown's last step, and tests).
void ReleaseGroundHeightProvider();
} // namespace qzsim
