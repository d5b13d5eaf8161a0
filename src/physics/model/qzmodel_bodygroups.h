#pragma once
#include <cstdint>

class qzuniverse;

// The loader's table of joined bodies: at most kMaxGroups groups, numbered from a first number (0 for body
// systems, 1 for multibody chains), each a list of at most kMaxBodies bodies in insertion order. A body is
// in at most one non-empty group; a group emptied by a merge keeps its number. Loading thread only.
class qzmodel_bodygroups
{
public:
    static constexpr int32_t kMaxGroups = 32;
    static constexpr int32_t kMaxBodies = 32;

    explicit qzmodel_bodygroups(int32_t firstGroup)
        : m_First(firstGroup)
        , m_End(firstGroup)
    {
    }

    // Joins the two bodies: a new group of b0 then b1, or the missing one appended to the other's group, or
    // b1's group appended to b0's and emptied; nothing when they already share a group. False, with the table
    // unchanged, when that would start a group beyond the table or fill a group past kMaxBodies; group is then
    // the group number that overflowed, else the group that holds both (-1 for a body joined to itself outside any
    // group).
    bool Join(qzuniverse* b0, qzuniverse* b1, int32_t& group);

    // The group that holds the body, or -1.
    int32_t Find(const qzuniverse* body) const;

    // One past the last group started.
    int32_t GetEnd() const { return m_End; }

    int32_t GetCount(int32_t group) const { return IsValid(group) ? m_Counts[group] : 0; }

    qzuniverse* GetBody(int32_t group, int32_t index) const { return m_Bodies[group][index]; }

private:
    bool IsValid(int32_t group) const { return group >= m_First && group < m_End; }

    int32_t m_First = 0;
    int32_t m_End = 0;
    int32_t m_Counts[kMaxGroups] = {};
    qzuniverse* m_Bodies[kMaxGroups][kMaxBodies] = {}; // not owned
};
