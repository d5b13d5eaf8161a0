#include "file/qztree.h"

#include <new>

qztree::~qztree()
{
    if (root != nullptr)
    {
        RemoveNode(*this, root);
    }
}

qztree_node* qztree::AppendChild(qztree& tree, qztree_node* parent, qzfile_chunk* data)
{
    qztree_node* node = new (std::nothrow) qztree_node();
    if (node == nullptr)
    {
        return nullptr;
    }
    node->data = data;
    if (tree.root == nullptr)
    {
        tree.root = node;
        return node;
    }
    node->parent = parent;
    node->previous = parent->last_child;
    if (parent->last_child != nullptr)
    {
        parent->last_child->next = node;
    }
    else
    {
        parent->first_child = node;
    }
    parent->last_child = node;
    return node;
}

void qztree::DeleteNode(qztree_node* node)
{
    // Iterative over siblings, recursive over depth only: wide trees must not exhaust the stack.
    qztree_node* child = node->first_child;
    while (child != nullptr)
    {
        qztree_node* next = child->next;
        DeleteNode(child);
        child = next;
    }
    delete node;
}

void qztree::RemoveNode(qztree& tree, qztree_node* node)
{
    if (node == nullptr)
    {
        return;
    }
    if (node == tree.root)
    {
        tree.root = nullptr;
    }
    else
    {
        if (node->previous != nullptr)
        {
            node->previous->next = node->next;
        }
        else if (node->parent != nullptr)
        {
            node->parent->first_child = node->next;
        }
        if (node->next != nullptr)
        {
            node->next->previous = node->previous;
        }
        else if (node->parent != nullptr)
        {
            node->parent->last_child = node->previous;
        }
    }
    DeleteNode(node);
}
