#pragma once

class qzfile_chunk;

// One node of a qztree: the data it carries (not owned) and its links.
struct qztree_node
{
    qzfile_chunk* data = nullptr;
    qztree_node* parent = nullptr;
    qztree_node* next = nullptr;
    qztree_node* previous = nullptr;
    qztree_node* first_child = nullptr;
    qztree_node* last_child = nullptr;
};

// A tree of nodes in child order, held by its root pointer. The nodes are owned by the tree; the data they
// carry is the caller's. Used by one thread at a time.
class qztree
{
public:
    qztree() = default;
    qztree(const qztree&) = delete;
    qztree& operator=(const qztree&) = delete;
    ~qztree(); // removes every node; the data is not touched

    // A new node for data: the root when the tree is empty (parent ignored), else the parent's last child.
    // Null only when memory ran out.
    static qztree_node* AppendChild(qztree& tree, qztree_node* parent, qzfile_chunk* data);

    // Deletes the node and its subtree without unlinking it; the data is not touched.
    static void DeleteNode(qztree_node* node);

    // Unlinks the node from its parent and siblings (or empties the tree when it is the root), then deletes it
    // with its subtree.
    static void RemoveNode(qztree& tree, qztree_node* node);

    qztree_node* root = nullptr;
};
