/*
 * Builds the version and build-date texts on first use and keeps them in function-local statics,
 * so the returned pointers stay valid until the program's statics are destroyed.
 */
#include "core/qzversion.h"

#include <cstring>
#include <string>

namespace
{
// __DATE__ reads "Mmm dd yyyy", the day padded with a space.
struct builddate
{
    builddate()
    {
        constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
        const char* date = __DATE__;
        int month = 0;
        // Each name takes three characters: "Mar" matches at index 2, and the increment below
        // makes it month 3.
        while (month < 12 && std::strncmp(kMonths + 3 * month, date, 3) != 0)
        {
            ++month;
        }
        ++month;
        // "Mar  5 2024" becomes "20240305"; the ninth char stays zero and ends the text.
        std::memcpy(text, date + 7, 4);
        text[4] = char('0' + month / 10);
        text[5] = char('0' + month % 10);
        text[6] = date[4] == ' ' ? '0' : date[4];
        text[7] = date[5];
    }

    char text[9] = {};
};
} // namespace

namespace qzversion
{
const char* GetVersionText()
{
    static const std::string text = std::string(QZ_PRODUCT_NAME " ") + GetVersionNumberText();
    return text.c_str();
}

const char* GetVersionNumberText()
{
    static const std::string text =
        std::to_string(kNumbers[0]) + "." + std::to_string(kNumbers[1]) + "." + std::to_string(kNumbers[2]);
    return text.c_str();
}

const char* GetBuildDate()
{
    static const builddate date;
    return date.text;
}
} // namespace qzversion
