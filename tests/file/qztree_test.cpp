/*
 * Exercises the tree that links nodes by parent, sibling and child pointers while only storing the
 * data pointers it is given. The Children helper walks the forward links and checks the backward
 * ones on the way, so each comparison of a child list also tests the whole chain. The qztree tests
 * use made-up pointers from Tag as data, and the last test does the same work with real objects
 * through qztree_of.
 */
#include "file/qztree.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The data pointers of node's children, in order, checked against the backward links.
std::vector<qzfile_chunk*> Children(const qztree_node* node)
{
    std::vector<qzfile_chunk*> out;
    const qztree_node* previous = nullptr;
    for (const qztree_node* child = node->first_child; child != nullptr; child = child->next)
    {
        EXPECT_EQ(child->previous, previous);
        EXPECT_EQ(child->parent, node);
        out.push_back(child->data);
        previous = child;
    }
    // After the loop, previous is the last child visited, or null when there were none, so this
    // also covers a node without children.
    EXPECT_EQ(node->last_child, previous);
    return out;
}

qzfile_chunk* Tag(uintptr_t n)
{
    return reinterpret_cast<qzfile_chunk*>(n); // never dereferenced: the tree does not touch its data
}
} // namespace

TEST(qztree, FirstAppendBecomesRootAndLaterOnesLastChildren)
{
    qztree tree;
    // A null parent makes the node the root of an empty tree.
    qztree_node* root = qztree::AppendChild(tree, nullptr, Tag(1));
    EXPECT_EQ(tree.root, root);
    EXPECT_EQ(root->parent, nullptr);
    for (uintptr_t i = 2; i <= 4; ++i)
    {
        qztree::AppendChild(tree, root, Tag(i));
    }
    EXPECT_EQ(Children(root), (std::vector<qzfile_chunk*>{Tag(2), Tag(3), Tag(4)}));
}

TEST(qztree, RemoveNodeRelinksSiblingsAndParent)
{
    // Each row gives the index of the child to remove and the data left afterwards. The first,
    // middle and last child each need different links repaired: first_child, the two neighbours,
    // or last_child.
    const std::pair<int, std::vector<qzfile_chunk*>> cases[] = {
        {0, {Tag(3), Tag(4)}},
        {1, {Tag(2), Tag(4)}},
        {2, {Tag(2), Tag(3)}},
    };
    for (const auto& [index, left] : cases)
    {
        SCOPED_TRACE(index);
        qztree tree;
        qztree_node* root = qztree::AppendChild(tree, nullptr, Tag(1));
        std::vector<qztree_node*> nodes;
        for (uintptr_t i = 2; i <= 4; ++i)
        {
            nodes.push_back(qztree::AppendChild(tree, root, Tag(i)));
        }
        qztree::AppendChild(tree, nodes[index], Tag(9)); // a subtree that goes with it
        qztree::RemoveNode(tree, nodes[index]);
        EXPECT_EQ(Children(root), left);
    }
}

TEST(qztree, RemovingTheRootEmptiesTheTree)
{
    qztree tree;
    qztree_node* root = qztree::AppendChild(tree, nullptr, Tag(1));
    // The inner call returns the new node for Tag(2), which becomes the parent of Tag(3), giving a
    // chain three levels deep.
    qztree::AppendChild(tree, qztree::AppendChild(tree, root, Tag(2)), Tag(3));
    qztree::RemoveNode(tree, root);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_NE(qztree::AppendChild(tree, nullptr, Tag(5)), nullptr); // usable again; the destructor frees it
}

TEST(qztree_of, HoldsDataOfAnyTypeAndLeavesItAlone)
{
    struct item
    {
        int value = 0;
    };

    item items[3] = {{1}, {2}, {3}};
    {
        qztree_of<item> tree;
        qztree_of<item>::node* root = qztree_of<item>::AppendChild(tree, nullptr, &items[0]);
        qztree_of<item>::AppendChild(tree, qztree_of<item>::AppendChild(tree, root, &items[1]), &items[2]);
        EXPECT_EQ(root->first_child->data->value, 2);
        EXPECT_EQ(root->first_child->first_child->data, &items[2]);
    } // the destructor frees the nodes, not the items
    // Reading the items after the tree is gone shows their values unchanged: 1 + 2 + 3 = 6.
    EXPECT_EQ(items[0].value + items[1].value + items[2].value, 6);
}
