#pragma once

class module_config;
class qzgroundheightprovider;
class qzstring;

// The simulator's preparation, run once by the front end before the start-up, on the render thread while no
// frame runs: it keeps the program's configuration object, reads the simulator settings and installs the ground-height
// service before anything asks for it.
namespace qzsim
{
// config: the program's configuration object (its settings are read under its mutex), not owned. readFile clear
// leaves main.mcf unread; text is passed on unused. A provider of an earlier call is replaced and deleted.
void Prepare(module_config* config, bool readFile, const qzstring& text);

module_config* GetConfig();                        // null before Prepare
qzgroundheightprovider* GetGroundHeightProvider(); // likewise
// Uninstalls and deletes the provider (the shutdown's last step, and tests).
void ReleaseGroundHeightProvider();
} // namespace qzsim
