#pragma once
#include "core/qzlist.h"
#include "core/qzstring.h"
#include "gui/qzguimargin.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class qzguitexturematrix;

// The static look and size of one GUI class: its element names, pointer shape, preferred size (−1 takes the
// skin image's), outer margin, padding and hit threshold, with the texture matrix over the names that the atlas
// loads resolve. One per class, made once and kept to the end; render thread.
class qzguiskin
{
public:
    // The element list is padded with empty names to at least listSize; the matrix takes the names up to the
    // first empty one and is registered, so every later atlas load resolves it.
    qzguiskin(const char* typeName, std::initializer_list<const char*> elements, int32_t pointerShape,
              int32_t preferredWidth, int32_t preferredHeight, const qzguimargin& outerMargin,
              const qzguimargin& padding, int32_t hitThreshold, uint64_t listSize = 6);
    ~qzguiskin();
    qzguiskin(const qzguiskin&) = delete;
    qzguiskin& operator=(const qzguiskin&) = delete;

    // The skin of every class without one of its own: no looks, size 0 × 0, threshold 0.
    static const qzguiskin& Default();

    qzstring type_name;
    int32_t pointer_shape = 0;
    int32_t preferred_width = -1;  // pixels; −1 the image's less its transparent border
    int32_t preferred_height = -1; // pixels
    qzguimargin outer_margin;
    qzguimargin padding;
    int32_t hit_threshold = 0; // 0-255
    qzlist<qzstring> element_names;
    std::unique_ptr<qzguitexturematrix> texture_matrix; // reads hit_threshold through a pointer: never moved
};
