#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

class qzmemberbase;

// The input links of one model that read a published output, kept while the model is linked so that the linker
// can refuse the one link that would close a loop: an output that reads inputs of its own object (a sum, a motor's
// shaft speed) bound through any chain of such outputs back into one of those inputs would recurse at its first
// read until the stack overflows. Checked when a link is made, so a read in flight costs nothing. Owned by the
// model; loading thread only.
class qzmodel_inputgraph
{
public:
    // True when input of inputObject, bound to output of sourceObject, would come back to read itself.
    bool ClosesLoop(const void* inputObject, const qzmemberbase& input, const void* sourceObject,
                    const qzmemberbase& output) const;

    // input of inputObject now reads output of sourceObject, in place of what it read before.
    void Connect(const void* inputObject, const qzmemberbase& input, const void* sourceObject,
                 const qzmemberbase& output);
    // input of inputObject reads output of sourceObject as well (one element of a list of inputs).
    void Add(const void* inputObject, const qzmemberbase& input, const void* sourceObject, const qzmemberbase& output);
    // input of inputObject reads no output any more (a constant replaced the link).
    void Disconnect(const void* inputObject, const qzmemberbase& input);

    void Clear() { m_Sources.clear(); }

private:
    struct key
    {
        const void* object = nullptr;
        uint64_t name = 0; // the input's name hash, as outputs list the inputs they read

        bool operator==(const key&) const = default;
    };

    struct key_hash
    {
        size_t operator()(const key& k) const;
    };

    struct source
    {
        const void* object = nullptr;
        const qzmemberbase* output = nullptr;

        bool operator==(const source&) const = default;
    };

    struct source_hash
    {
        size_t operator()(const source& s) const;
    };

    std::unordered_multimap<key, source, key_hash> m_Sources; // by the input that reads the source; several for a list
};
