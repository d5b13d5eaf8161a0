// The update server's reply: the outcome digit, the message between the separators and the page address behind
// them, read as the check reads a received body (up to its first zero byte).
#include "menu/menu_update.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    menu_update_result result;
    if (menu_update::ParseReply(text, result))
    {
        // What the screen does with a valid reply: the message is shown and the page address is measured.
        volatile uint64_t shown = result.message.GetLength() + result.page.GetLength();
        (void)shown;
    }
    return 0;
}
