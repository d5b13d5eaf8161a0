#pragma once
#include <cstdint>

class qzgraphics;
class qzscene_object;
class qztexture_ref;
class qzxglgeometry_base;

// One entry of a model's draw list, appended by its visual nodes when the model enters the scene; the scene
// makes one scene object of each. Kind 0 draws the geometry (or, without one, the node's custom geometry) with
// the node, kind 1 the same without casting a shadow (see-through parts), kind 2 a billboard of the node with the
// texture, kind 3 makes the node a point light.
struct qzmodel_drawentry
{
    static constexpr uint32_t kGeometry = 0;
    static constexpr uint32_t kNoShadow = 1; // a geometry that casts no shadow (translucent parts)
    static constexpr uint32_t kBillboard = 2;
    static constexpr uint32_t kPointLight = 3;

    qzgraphics* node = nullptr;             // not owned
    qzxglgeometry_base* geometry = nullptr; // not owned; null: none
    uint32_t kind = kGeometry;
    qztexture_ref* texture = nullptr;  // not owned; billboards
    qzscene_object** result = nullptr; // receives the scene object made for the entry, when wanted
};
