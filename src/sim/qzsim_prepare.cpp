/*
 * Keeps the configuration pointer and owns the ground-height provider, both set by one preparation
 * call that loads the main settings in between.
 */
#include "sim/qzsim_prepare.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "world/qzgroundheightprovider.h"

#include <memory>

namespace
{
module_config* g_Config = nullptr;
std::unique_ptr<qzgroundheightprovider> g_GroundHeights;
} // namespace

void qzsim::Prepare(module_config* config, bool readFile, const qzstring& text)
{
    // Stored before the settings load, so GetConfig already answers with the new object while
    // LoadMainSettings runs.
    g_Config = config;
    const qzstring userFolder = GetUserFolder();
    qzsysdebug::Debug(false, "sim", "user and config folder = '%s'\n", userFolder);
    LoadMainSettings(userFolder, readFile, text);
    // Installed before the old one goes, so no reader ever finds none.
    auto provider = std::make_unique<qzgroundheightprovider>();
    // The environment gets only the raw pointer; ownership goes to g_GroundHeights on the next
    // line.
    qzsimenvironment::SetCurrent(provider.get());
    g_GroundHeights = std::move(provider);
}

module_config* qzsim::GetConfig()
{
    return g_Config;
}

qzgroundheightprovider* qzsim::GetGroundHeightProvider()
{
    return g_GroundHeights.get();
}

void qzsim::ReleaseGroundHeightProvider()
{
    g_GroundHeights.reset(); // its destructor uninstalls it
}
