#pragma once
#include <new>

class qzfile_chunk;

// One node of a qztree_of: the data it carries (not owned) and its links.
template <typename T> struct qztree_node_of
{
    T* data = nullptr;
    qztree_node_of* parent = nullptr;
    qztree_node_of* next = nullptr;
    qztree_node_of* previous = nullptr;
    qztree_node_of* first_child = nullptr;
    qztree_node_of* last_child = nullptr;
};

// A tree of nodes in child order, held by its root pointer. The nodes are owned by the tree; the data they
// carry is the caller's: chunks of a file (qztree), the controls of a menu screen. Used by one thread at a time.
template <typename T> class qztree_of
{
public:
    using node = qztree_node_of<T>;

    qztree_of() = default;
    qztree_of(const qztree_of&) = delete;
    qztree_of& operator=(const qztree_of&) = delete;
    ~qztree_of(); // removes every node; the data is not touched

    // A new node for data: the root when the tree is empty (parent ignored), else the parent's last child.
    // Null only when memory ran out.
    static node* AppendChild(qztree_of& tree, node* parent, T* data);

    // Deletes the node and its subtree without unlinking it; the data is not touched.
    static void DeleteNode(node* doomed);

    // Unlinks the node from its parent and siblings (or empties the tree when it is the root), then deletes it
    // with its subtree.
    static void RemoveNode(qztree_of& tree, node* doomed);

    node* root = nullptr;
};

// The chunk tree of a property file.
using qztree_node = qztree_node_of<qzfile_chunk>;
using qztree = qztree_of<qzfile_chunk>;

template <typename T> qztree_of<T>::~qztree_of()
{
    if (root != nullptr)
    {
        RemoveNode(*this, root);
    }
}

template <typename T> typename qztree_of<T>::node* qztree_of<T>::AppendChild(qztree_of& tree, node* parent, T* data)
{
    node* added = new (std::nothrow) node();
    if (added == nullptr)
    {
        return nullptr;
    }
    added->data = data;
    if (tree.root == nullptr)
    {
        tree.root = added;
        return added;
    }
    added->parent = parent;
    added->previous = parent->last_child;
    if (parent->last_child != nullptr)
    {
        parent->last_child->next = added;
    }
    else
    {
        parent->first_child = added;
    }
    parent->last_child = added;
    return added;
}

template <typename T> void qztree_of<T>::DeleteNode(node* doomed)
{
    // Iterative over siblings, recursive over depth only: wide trees must not exhaust the stack.
    node* child = doomed->first_child;
    while (child != nullptr)
    {
        node* next = child->next;
        DeleteNode(child);
        child = next;
    }
    delete doomed;
}

template <typename T> void qztree_of<T>::RemoveNode(qztree_of& tree, node* doomed)
{
    if (doomed == nullptr)
    {
        return;
    }
    if (doomed == tree.root)
    {
        tree.root = nullptr;
    }
    else
    {
        if (doomed->previous != nullptr)
        {
            doomed->previous->next = doomed->next;
        }
        else if (doomed->parent != nullptr)
        {
            doomed->parent->first_child = doomed->next;
        }
        if (doomed->next != nullptr)
        {
            doomed->next->previous = doomed->previous;
        }
        else if (doomed->parent != nullptr)
        {
            doomed->parent->last_child = doomed->previous;
        }
    }
    DeleteNode(doomed);
}

// The chunk tree is compiled once, in qztree.cpp.
extern template class qztree_of<qzfile_chunk>;
