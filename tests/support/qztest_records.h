#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"

#include <string>
#include <utility>
#include <vector>

// Helpers of the tests of registered records. Tests only.

// The keys a registered type declares, in registration order, each with the type name its files carry
// ("float64", "list_float64", "qzsettings_clouds").
inline std::vector<std::pair<std::string, std::string>> qztest_Keys(const qztype& type)
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (const qzmemberbase* member : type.GetMembers())
    {
        const qzstring_u8 typeName = member->GetTypeName();
        keys.emplace_back(std::string(member->GetName().GetText(), member->GetName().GetLength()),
                          std::string(typeName.GetData(), typeName.GetLength()));
    }
    return keys;
}

// The text with each unit cut to its low byte: enough for the ASCII texts of settings records.
inline std::string qztest_Narrow(const qzstring& text)
{
    std::string out;
    for (char16_t unit : text)
    {
        out.push_back(char(unit));
    }
    return out;
}
