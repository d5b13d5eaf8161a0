#pragma once
#include "xgl/shaders/qzxglshader.h"

// Terrain trees drawn per tile from the tree data. Built by the Vulkan start-up; drawing thread.
class qzxglshader_terrain_tree : public qzxglshader
{
public:
    // With the flag the tree data comes from 2D textures instead of texel buffers ("_td2d").
    explicit qzxglshader_terrain_tree(bool treeData2D);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    bool HasTreeData2D() const { return m_TreeData2D; }

private:
    bool m_TreeData2D = false;
};
