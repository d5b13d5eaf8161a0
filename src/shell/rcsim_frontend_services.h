#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>

class rcsim_frontend;
class rcsim_vrholder;
class module_config;
class qzprogrammodule;
class qzshell_painter;
class qzshell_simulator;
class qzsysasm_stickmover;
class qzsyssound;

// The arguments a menu factory hands to the screen it makes.
struct rcsim_menu_request
{
    enum kind_type : int32_t
    {
        kMain,
        kSettings,
        kUpdate,
        kSupport,
        kKeys,
    };

    kind_type kind = kMain;
    qzstring_u8 name;
    float scale = 1.0f;              // effective height / width
    module_config* config = nullptr; // main, settings and support menus (its page addresses)
    qzstring space_text;             // main menu: the display text of SPACE
    qzstring_u8 language;            // update menu
    // Update menu: the settings of these names, copied under the settings mutex when the screen is made.
    qzstring_u8 update_host; // empty: no update server is set
    qzstring_u8 update_path;
    int32_t update_port = 443;
    qzstring_u8 update_ca_file;
    qzstring_u8 update_cipher_key; // secret: never logged
    qzstring_u8 update_cipher_iv;
    rcsim_frontend* frontend = nullptr; // the update menu reaches the load screen through it
};

// What the front end calls outside the shell: the simulator, the 2D painter and the menu screens above it, and
// the devices below it that it makes or searches (sound system, stick mover, VR headset). The devices' defaults
// are the real ones; the program wires the simulator, the painter and the menus, which lie above the shell, so
// the defaults for those are stand-ins for front ends made without the program: no simulator, no painter, menus
// that show one colour. Render thread, except IsHeadsetPresent and CreateVrHolder (window thread).
class rcsim_frontend_services
{
public:
    virtual ~rcsim_frontend_services() = default;

    // The one stand-in set, for front ends made without the program's.
    static rcsim_frontend_services& GetStandIn();

    // The simulator's user folder with its trailing "/".
    virtual qzstring GetSimulatorUserFolder();
    virtual void PrepareSimulator(module_config& config, bool loadConfiguration, const qzstring_u8& language);
    // The front end gives the configuration object, the load screen and the VR holder.
    virtual void StartSimulator(rcsim_frontend& frontend);
    // The simulator stores its files and releases its objects.
    virtual void ShutdownSimulator();
    // Under the stick-mover mutex: the stick mover the simulator's frame feeds (maybe none).
    virtual void SetSimulatorStickMover(qzsysasm_stickmover* mover);

    // Replaces the painter (with a command list) by a new one for the language; the menus' painter pointer and
    // focus highlight follow with SetMenuPainter.
    virtual void CreatePainter(const qzstring_u8& language);
    virtual void DestroyPainter();

    // The painter CreatePainter made (the load screen draws with it), null while there is none.
    virtual qzshell_painter* GetPainter() { return nullptr; }

    virtual void SetMenuPainter();
    virtual void SetMenuFocusHighlight();

    virtual qzprogrammodule* CreateMenu(const rcsim_menu_request& request);
    // The simulator the flight module runs; null: "sim" is a stand-in screen.
    virtual qzshell_simulator* GetSimulator();

    // A started sound system, or null when none starts.
    virtual qzsyssound* CreateSoundSystem();
    // The first serial port with a stick mover, or null.
    virtual qzsysasm_stickmover* FindStickMover();
    // Either back end's runtime reports a connected headset.
    virtual bool IsHeadsetPresent();
    // A holder not yet started, or null when no VR system is built in.
    virtual rcsim_vrholder* CreateVrHolder();
};
