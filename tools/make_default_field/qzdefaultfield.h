#pragma once
#include "world/qzdefaultcontent.h"

#include <string>

// The default scenery "default-field": a 2 km grass field with one runway, two start positions (an airplane on
// the runway, a glider on a winch beside it) and a light breeze. Writes its definition and its textures; the
// content is fixed, so every run writes the same bytes. One thread.
class qzdefaultfield
{
public:
    static constexpr const char* kName = qzdefaultcontent::kScenery;

    // The definition file's text.
    static std::string GetDefinition();

    // folder/default-field.tsc, and the textures of the recipe under folder/default-field/. False, with the
    // reason, when a file cannot be written or the recipe not read.
    static bool Write(const std::string& recipePath, const std::string& folder, std::string& error);
};
