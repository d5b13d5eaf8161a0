#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "textool/qztextool_shape.h"

#include <cstdint>
#include <string>

class qzimage;

// One procedural image of a texture recipe: a pattern that blends colour0 into colour1 (R, G, B, A, 0 to 255)
// over the picture, with shapes painted over it in order, written as a BMP and, when a type is named, converted to a
// ".ttx" beside it. The texture tool's own record, read from recipe files through the registry. One thread.
class qztextool_recipeimage
{
public:
    QZ_DECLARE_TYPE(qztextool_recipeimage, void, "qztextool_recipeimage");

    static constexpr int32_t kMaxSize = 16384; // texels a side

    // The picture, its first row at the bottom as BMP files store it: 3 components when every alpha is 255,
    // else 4. Text shapes read their fonts below dataFolder. False with the reason when a field is out of range or
    // names an unknown pattern or direction, or a shape cannot be painted.
    bool Render(qzimage& image, const std::string& dataFolder, std::string& error) const;
    // Letters, digits, "_" and "-" only: the name becomes a file name in the output folder.
    bool HasSafeName() const;

    qzstring_u8 name; // "name": file stem of the outputs
    // "pattern": checker, gradient, colorbars, noise, alpharamp, arrow, cross (a plus sign), ring (an outline) or
    // normals (the normal map of the noise as a height field, tiling when cells divide the size; colours unused)
    qzstring_u8 pattern;
    int32_t width = 64;                        // "width": texels
    int32_t height = 64;                       // "height": texels
    int32_t colour0[4] = {0, 0, 0, 255};       // "colour0": where the blend is 0
    int32_t colour1[4] = {255, 255, 255, 255}; // "colour1": where the blend is 1
    // "cells": checker squares, noise lattice spacing, the cross's arms and the ring's width, texels
    int32_t cells = 8;
    qzstring_u8 direction = "horizontal"; // "direction": gradient and alpha ramp: horizontal, vertical or radial
    int32_t seed = 1;                     // "seed": noise
    int32_t vignette = 0;                 // "vignette": 1 fades alpha out to a circle, 2 a soft-rimmed disc
    qzstring_u8 type;                     // "type": texture type of the ".ttx"; empty for the BMP alone
    qzstring_u8 fit = "principal_axis";   // "fit": block endpoint fit, principal_axis or bounding_box
    int32_t mipmaps = 1;                  // "mipmaps": 1 stores the chain down to 1 × 1
    qzlist<qztextool_shape> shapes;       // "shapes": painted over the pattern, first to last
};
