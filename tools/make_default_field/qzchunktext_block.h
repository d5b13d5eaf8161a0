#pragma once
#include <string>
#include <vector>

// One block of a chunk file in its text form: "<[type][name][value]", the child blocks indented by four spaces,
// then ">" (a block without children closes on its own line). Values are written as given, so they must hold no
// "]". Enough of the format for the content tools, which write files the program reads. One thread.
class qzchunktext_block
{
public:
    qzchunktext_block(std::string type, std::string name, std::string value = std::string());

    // Appends a child and returns it, for its own children.
    qzchunktext_block& Add(std::string type, std::string name, std::string value = std::string());

    // Numbers as the tools write them: the shortest decimal that reads back to the same float64.
    static std::string Number(double value);
    static std::string Vector(double x, double y, double z);

    // The block and its children, each line ending in "\n", the first line indented by depth × 4 spaces.
    void Write(std::string& out, int depth = 0) const;

private:
    std::string m_Type;
    std::string m_Name;
    std::string m_Value;
    std::vector<qzchunktext_block> m_Children;
};
