/*
 * Builds the tree depth program in one of two forms and passes its description and draws to
 * helpers declared for the terrain shaders. The flag given to the constructor decides both the
 * define and, through m_TreeData2D, the samplers, so the compiled source and the described
 * interface stay in step.
 */
#include "xgl/shaders/object/qzxglshader_object_tree_depth.h"

#include "xgl/shaders/terrain/qzxglshader_terrain.h"

// Both forms share one source name; the "_td2d" suffix keeps their program names apart.
qzxglshader_object_tree_depth::qzxglshader_object_tree_depth(bool treeData2D)
    : qzxglshader(treeData2D ? qzstring_u8("object_tree_depth_td2d") : qzstring_u8("object_tree_depth"),
                  "object_tree_depth",
                  treeData2D ? qzxglshader_literal("USE_2D_TEXTURE_FOR_TREE_DATA") : qzxglshader_literal(""))
    , m_TreeData2D(treeData2D)
{
}

qzxglshader_description& qzxglshader_object_tree_depth::DescribeInterface(qzxglshader_description& description)
{
    return qzxglshader_interface{qzxglshader_kTreeDepthUniforms, qzxglshader_kTreeInputs,
                                 qzxglshader_TreeSamplers(m_TreeData2D)}
        .Describe(description);
}

void qzxglshader_object_tree_depth::WriteDrawUniforms(qztexture* treeDataPosition, qztexture* treeDataOther,
                                                      qztexture* treeImages, const qzmatrix4d& tileWorldMatrix,
                                                      const qzvector3d& tileCenterGlobalUp, int32_t tileDataBase)
{
    // The shared helper gets this shader as its target, and the arguments go through unchanged and
    // in order.
    qzxglshader_WriteTreeDraw(*this, treeDataPosition, treeDataOther, treeImages, tileWorldMatrix, tileCenterGlobalUp,
                              tileDataBase, false);
}
