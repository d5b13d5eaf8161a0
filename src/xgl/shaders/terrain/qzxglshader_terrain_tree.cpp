/*
 * Sets up the tree shader in one of two forms, chosen by where the tree data is read from.
 */
#include "xgl/shaders/terrain/qzxglshader_terrain_tree.h"

#include "xgl/shaders/terrain/qzxglshader_terrain.h"

qzxglshader_terrain_tree::qzxglshader_terrain_tree(bool treeData2D)
    : qzxglshader(treeData2D ? qzstring_u8("terrain_tree_td2d") : qzstring_u8("terrain_tree"), "terrain_tree",
                  treeData2D ? qzxglshader_literal("USE_2D_TEXTURE_FOR_TREE_DATA") : qzxglshader_literal(""))
    , m_TreeData2D(treeData2D)
{
}

qzxglshader_description& qzxglshader_terrain_tree::DescribeInterface(qzxglshader_description& description)
{
    // The flag that chose the define also chooses the samplers, so the declared interface matches
    // the program that was built.
    return qzxglshader_interface{qzxglshader_kTreeUniforms, qzxglshader_kTreeInputs,
                                 qzxglshader_TreeSamplers(m_TreeData2D)}
        .Describe(description);
}
