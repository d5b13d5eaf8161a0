#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <vector>

class qzmemberbase;
class qztype;
class qzuniverse;

// Copies of the plain value members (bool, whole numbers, float64 and its vectors and matrices) of a model's
// components, written back in place on request: what the model editor edits, kept so that the model can go back
// to the values it was loaded with. The components must outlive the copies (the model clears them with its
// components). Owned by its model; render thread.
class qzmodel_membervalues
{
public:
    // Appends the values of every component of the list, each class's own members and then its bases'.
    void Capture(const qzlist<qzuniverse*>& components);
    // Writes every copy back to the member it was taken from.
    void Restore() const;
    void Clear();

    // Appends the class's own members, then its bases' depth first; a member a class hides by name is taken once,
    // from the class that hides it. Also the model editor's order of a part's properties.
    static void CollectMembers(const qztype& type, std::vector<const qzmemberbase*>& members);

    bool IsEmpty() const { return m_Values.empty(); }

    uint64_t GetCount() const { return m_Values.size(); }

private:
    struct value
    {
        void* address = nullptr; // the member in its component
        uint64_t offset = 0;     // of its copy in m_Bytes
        uint64_t size = 0;       // bytes
    };

    std::vector<value> m_Values;
    std::vector<uint8_t> m_Bytes;
};
