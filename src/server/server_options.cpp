/*
 * Turns the command line and an optional password from the environment into a server_options
 * value. Read goes through the arguments once, left to right, over the defaults, so the last valid
 * use of an option wins. Values are attached directly to their option, as in -p4300. Unknown or
 * too short arguments are passed over silently, while bad values for -p and -maxip are noted in
 * problems for the caller to print.
 */
#include "server/server_options.h"

#include <cstring>

namespace
{
// The decimal number of text as a whole: false for anything else or a value outside low..high.
bool OptionsDecimal(const char* text, int32_t low, int32_t high, int32_t& value)
{
    // An empty text would skip the loop and count as 0, so it is refused here.
    if (*text == 0)
    {
        return false;
    }
    int64_t number = 0;
    for (const char* c = text; *c != 0; ++c)
    {
        if (*c < '0' || *c > '9')
        {
            return false;
        }
        number = number * 10 + (*c - '0');
        // Checked at every digit, so number never exceeds high before the next multiplication and
        // a long row of digits cannot overflow the 64 bits.
        if (number > high)
        {
            return false;
        }
    }
    if (number < low)
    {
        return false;
    }
    // Written only on success; on failure the caller's earlier value stays, which Read relies on
    // to keep its defaults.
    value = int32_t(number);
    return true;
}

// minimum counts the whole argument, prefix included: with -p and 4, -p80 matches and -p8 does
// not.
bool OptionsStartsWith(const char* text, size_t length, const char* prefix, size_t minimum)
{
    return length >= minimum && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

qzstring OptionsText(const char* text)
{
    return qzstring::ConstructFromChars(4096, text);
}
} // namespace

server_options server_options::Read(int argc, const char* const* argv, const char* environmentPassword)
{
    server_options options;
    bool passwordGiven = false;
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i];
        // A null entry is skipped before strlen would read through it.
        if (argument == nullptr)
        {
            continue;
        }
        const size_t length = std::strlen(argument);
        if (OptionsStartsWith(argument, length, "-p", 4))
        {
            // A port outside 1..65535 would be cut to another one by the socket layer: the previous one stays.
            if (!OptionsDecimal(argument + 2, 1, 65535, options.game_port))
            {
                options.problems.push_back("-p takes a port number in 1..65535; '" + std::string(argument + 2) +
                                           "' is ignored");
            }
        }
        else if (OptionsStartsWith(argument, length, "-maxip", 7))
        {
            if (!OptionsDecimal(argument + 6, 1, 15, options.players_per_address))
            {
                options.problems.push_back("-maxip takes a number of players in 1..15; '" + std::string(argument + 6) +
                                           "' is ignored");
            }
        }
        else if (std::strcmp(argument, "-vcoff") == 0)
        {
            options.voice = false;
        }
        else if (std::strcmp(argument, "-c") == 0)
        {
            options.central = true;
        }
        else if (OptionsStartsWith(argument, length, "-csp", 5))
        {
            // The result is not looked at: a value outside 1024..65535 leaves the port as it was,
            // with no entry in problems.
            OptionsDecimal(argument + 4, 1024, 65535, options.central_port);
        }
        else if (OptionsStartsWith(argument, length, "-s", 6))
        {
            options.session_name = OptionsText(argument + 2);
        }
        else if (OptionsStartsWith(argument, length, "-l", 6))
        {
            options.password = OptionsText(argument + 2);
            // Remembered apart from the text, so that a password from -l takes precedence over the
            // environment.
            passwordGiven = true;
        }
        else if (OptionsStartsWith(argument, length, "-csh", 5))
        {
            options.central_host = OptionsText(argument + 4);
        }
        else if (OptionsStartsWith(argument, length, "-vcpw", 6))
        {
            options.voice_password = OptionsText(argument + 5);
        }
    }
    if (!passwordGiven && environmentPassword != nullptr && *environmentPassword != 0)
    {
        options.password = OptionsText(environmentPassword);
    }
    return options;
}
