#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"

#include <cstdint>
#include <utility>

// How a settings page binds an option control to one value of the settings record: the getter and the setter each
// take the settings mutex once, for that value only, and never call out while holding it. A setter marks the
// settings changed unless the page asks to leave the mark, and may then run a follow-up with the value (a value
// text to update). Without a settings holder a getter gives T() and a setter does nothing. Render thread.
class menu_settings_option
{
public:
    enum mark_type : uint8_t
    {
        kMarkChanged,
        kLeaveMark,
    };

    // read: (const qzsettings_sim&) -> T.
    template <typename T, typename Read> static qzfunction<T()> Getter(module_config* settings, Read read)
    {
        return [settings, read]() -> T
        {
            T value = T();
            if (settings != nullptr)
            {
                settings->Read([&value, &read](const qzsettings_sim& values) { value = read(values); });
            }
            return value;
        };
    }

    // write: (qzsettings_sim&, T). after: run with the value once the mutex is released.
    template <typename T, typename Write>
    static qzfunction<void(T)> Setter(module_config* settings, Write write, mark_type mark = kMarkChanged,
                                      qzfunction<void(T)> after = qzfunction<void(T)>())
    {
        return [settings, write, mark, after = std::move(after)](T value)
        {
            if (settings == nullptr)
            {
                return;
            }
            const auto store = [&write, &value](qzsettings_sim& values) { write(values, value); };
            if (mark == kMarkChanged)
            {
                settings->Write(store);
            }
            else
            {
                settings->WriteUnmarked(store);
            }
            if (after)
            {
                after(value);
            }
        };
    }

    // A value text: value in fixed point with decimals places ("%.Nf", N from 0 to 9), at most 31 characters;
    // empty when it does not fit or cannot be formatted.
    static qzstring FormatValue(double value, int32_t decimals);
};
