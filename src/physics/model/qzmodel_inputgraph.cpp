/*
 * Records which outputs each input reads and finds out, before a link is made, whether it would
 * lead back to its own input. The links are held backwards, from the reading input to its sources,
 * so the search starts at the proposed source and follows the inputs that each output reads.
 * Searching changes nothing; Connect, Add and Disconnect keep the map in step with the links.
 */
#include "physics/model/qzmodel_inputgraph.h"

#include "core/types/qzmemberbase.h"

#include <functional>
#include <unordered_set>
#include <vector>

size_t qzmodel_inputgraph::key_hash::operator()(const key& k) const
{
    return std::hash<const void*>()(k.object) ^ std::hash<uint64_t>()(k.name);
}

size_t qzmodel_inputgraph::source_hash::operator()(const source& s) const
{
    // The shift keeps two equal pointers from cancelling to 0.
    return std::hash<const void*>()(s.object) ^ (std::hash<const void*>()(s.output) << 1);
}

bool qzmodel_inputgraph::ClosesLoop(const void* inputObject, const qzmemberbase& input, const void* sourceObject,
                                    const qzmemberbase& output) const
{
    const key closing{inputObject, input.GetNameHash()};
    // Depth first on a stack of our own, as a damaged file may chain thousands of outputs. No link made so far
    // closes a loop, so the walk ends; the seen set keeps shared branches from being walked again.
    std::vector<source> pending{source{sourceObject, &output}};
    std::unordered_set<source, source_hash> seen{pending.back()};
    while (!pending.empty())
    {
        const source at = pending.back();
        pending.pop_back();
        // Suppose A.sum reads A.in, and A.in is linked to B.out, which reads B.x. Binding B.x to
        // A.sum starts at A.sum, finds B.out through A.in, then meets B.x, the closing input, and
        // returns true.
        for (const uint64_t name : at.output->GetInputsRead())
        {
            const key read{at.object, name};
            if (read == closing)
            {
                return true;
            }
            const auto [first, last] = m_Sources.equal_range(read);
            for (auto found = first; found != last; ++found)
            {
                if (seen.insert(found->second).second)
                {
                    pending.push_back(found->second);
                }
            }
        }
    }
    return false;
}

void qzmodel_inputgraph::Connect(const void* inputObject, const qzmemberbase& input, const void* sourceObject,
                                 const qzmemberbase& output)
{
    const key k{inputObject, input.GetNameHash()};
    // Erases every source of the input, so links put there by Add go as well.
    m_Sources.erase(k);
    m_Sources.emplace(k, source{sourceObject, &output});
}

void qzmodel_inputgraph::Add(const void* inputObject, const qzmemberbase& input, const void* sourceObject,
                             const qzmemberbase& output)
{
    m_Sources.emplace(key{inputObject, input.GetNameHash()}, source{sourceObject, &output});
}

void qzmodel_inputgraph::Disconnect(const void* inputObject, const qzmemberbase& input)
{
    m_Sources.erase(key{inputObject, input.GetNameHash()});
}
