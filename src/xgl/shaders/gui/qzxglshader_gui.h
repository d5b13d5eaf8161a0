#pragma once
#include "xgl/shaders/qzxglshader.h"

class qztexture;
class qzxgltexture_set;

// The GUI toolkit's shader: vertex colour times the diffuse texture, greyed as far as the third texture
// coordinate asks. One global object exists, owned by the GUI toolkit (CreateGlobal / DestroyGlobal). Built by its
// users as a member or on the heap; drawing thread.
class qzxglshader_gui : public qzxglshader
{
public:
    qzxglshader_gui();

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override;

    // The one object of the GUI toolkit, made at its start and destroyed at exit; null in between.
    static qzxglshader_gui* GetGlobal();
    static void CreateGlobal();
    static void DestroyGlobal();
};

// Replaces the global gui object's texture set by one binding, index 0 to the texture (it feeds the object's one
// sampler), key reset, and returns that set. Without a global object only the set is returned.
qzxgltexture_set qzxgltexture_set_Single(qztexture* texture);
