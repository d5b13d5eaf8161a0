// Chunk files in the binary form, packed ones ("compressed_file") included, and the lazy reading of their
// children while the tree is walked.
#include "file/qzfile.h"
#include "file/qztree.h"
#include "qzfuzz_input.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Visits at most a bounded number of nodes: a hostile file may describe a very wide tree.
void Walk(qzfile& file, qztree_node* node, int depth, int& budget)
{
    if (node == nullptr || depth > 64 || --budget < 0)
    {
        return;
    }
    file.EnsureChildren(node);
    for (qztree_node* child = node->first_child; child != nullptr && budget > 0; child = child->next)
    {
        Walk(file, child, depth + 1, budget);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qzfuzz_WriteFile("input.bin", data, size);
    qzfile file;
    const qzfile_chunkref root = file.Load(qzfuzz_String(path));
    int budget = 4096;
    Walk(file, root.node, 0, budget);
    return 0;
}
