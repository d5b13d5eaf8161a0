#pragma once

// Base of every renderer-side object (texture and mesh objects, programs, vertex arrays, queries, buffers,
// command lists). Its owner destroys it through this base; the back end that made it derives from it.
class qzrenderer_resource
{
public:
    qzrenderer_resource() = default;
    qzrenderer_resource(const qzrenderer_resource&) = delete;
    qzrenderer_resource& operator=(const qzrenderer_resource&) = delete;
    virtual ~qzrenderer_resource() = default;
};
