#pragma once
#include "core/strings/qzstring.h"
#include "sim/settings/qzsim_aircraftscaling.h"

// What saving a modified copy asks of the aircraft and of pilot 0. The simulator implements it over the model's
// definition and information writers, the pilot's settings and the aircraft reset.
class qzsim_modifiedmodeltarget
{
public:
    qzsim_modifiedmodeltarget() = default;
    qzsim_modifiedmodeltarget(const qzsim_modifiedmodeltarget&) = delete;
    qzsim_modifiedmodeltarget& operator=(const qzsim_modifiedmodeltarget&) = delete;
    virtual ~qzsim_modifiedmodeltarget();

    virtual bool SaveDefinition(const qzstring& path) = 0;  // the component definitions (.qzd)
    virtual bool SaveInformation(const qzstring& path) = 0; // the model information (.qzc)
    virtual void SetModelConfig(const qzstring& name) = 0;  // pilot 0's model_config
    virtual qzstring GetModelName() = 0;                    // pilot 0's model: the aircraft's folder name
    virtual qzsim_scaling GetScaling() = 0;                 // the size, mass and stall factors it flies with
    virtual void ResetModel() = 0;                          // pilot 0's aircraft, every reset option off
};

// Copies of aircraft changed in the model editor, kept under the user's "aircraft_mod/" folder as base + "__" +
// three digits ("pt40__002"), or base + "__max" once all thousand are taken. Names may come from settings files
// and network peers: the functions that build paths refuse a name holding "/", "\", "..", a control character
// or a leading "." (logged; empty result). Main or render thread.
namespace qzsim
{
// The text before the first "__" when that is not at the very start; else the whole name.
qzstring GetModelBaseName(const qzstring& name);
// False only when the last "__" is followed by a digit.
bool IsOriginalModelName(const qzstring& name);

// user aircraft_mod folder + base name (no trailing "/"), and the definition and information files of name in it.
qzstring GetModifiedModelFolder(const qzstring& name);
qzstring GetModifiedModelQzdPath(const qzstring& name);
qzstring GetModifiedModelQzcPath(const qzstring& name);

// The first of base__000 ... base__999 whose definition file does not exist yet, else base__max.
qzstring GetNewModifiedModelName(const qzstring& name);

// Writes the aircraft as the modified copy name (making its folder) and stores its scaling under the key model
// name + "/" + name, by which loading the copy looks it up; then makes name pilot 0's model and resets the
// aircraft. False, with an error line, when the name is refused or a writer fails: pilot 0's model stays
// and nothing is reset.
bool SaveModifiedModel(qzsim_modifiedmodeltarget& aircraft, const qzstring& name);

// True when name may become part of a path: not empty, no separator, "..", control character or leading ".".
bool IsSafeModelName(const qzstring& name);
} // namespace qzsim
