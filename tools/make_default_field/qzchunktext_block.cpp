/*
 * Builds a tree of blocks in memory, each parent holding its children by value, then appends it to
 * a string depth first, children in the order they were added.
 */
#include "qzchunktext_block.h"

#include <charconv>
#include <utility>

qzchunktext_block::qzchunktext_block(std::string type, std::string name, std::string value)
    : m_Type(std::move(type))
    , m_Name(std::move(name))
    , m_Value(std::move(value))
{
}

qzchunktext_block& qzchunktext_block::Add(std::string type, std::string name, std::string value)
{
    m_Children.emplace_back(std::move(type), std::move(name), std::move(value));
    // The reference points into the vector, and the next Add on this parent may move it: finish
    // one child before adding its sibling.
    return m_Children.back();
}

std::string qzchunktext_block::Number(double value)
{
    // The shortest form of a double needs at most 24 characters, as in -1.7976931348623157e+308;
    // to_chars writes no terminator, so its end pointer bounds the string.
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

std::string qzchunktext_block::Vector(double x, double y, double z)
{
    return Number(x) + " " + Number(y) + " " + Number(z);
}

void qzchunktext_block::Write(std::string& out, int depth) const
{
    const std::string indent(size_t(depth) * 4, ' ');
    out += indent + "<[" + m_Type + "][" + m_Name + "][" + m_Value + "]";
    if (m_Children.empty())
    {
        out += ">\n";
        return;
    }
    out += "\n";
    for (const qzchunktext_block& child : m_Children)
    {
        child.Write(out, depth + 1);
    }
    out += indent + ">\n";
}
