#pragma once
#include "xgl/shaders/qzxglshader.h"

#include <cstdint>

class qztexture;
struct qzmatrix4d;
struct qzvector3d;

// The scene's trees, instanced per tile from the tree data. Built by the scene's tree renderer; drawing thread.
class qzxglshader_object_tree : public qzxglshader
{
public:
    // With the flag the tree data comes from 2D textures instead of texel buffers ("_td2d").
    explicit qzxglshader_object_tree(bool treeData2D);

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // Binds the three textures by position (tree data position, tree data other, tree images) in a fresh set and
    // writes the tile uniforms with the maximum visibility 5000; the data base stays an int.
    void WriteDrawUniforms(qztexture* treeDataPosition, qztexture* treeDataOther, qztexture* treeImages,
                           const qzmatrix4d& tileWorldMatrix, const qzvector3d& tileCenterGlobalUp,
                           int32_t tileDataBase);

    bool HasTreeData2D() const { return m_TreeData2D; }

private:
    bool m_TreeData2D = false;
};
