/*
 * Turns the literals that describe a look into a skin: the names become strings, the name list is
 * padded, and a texture matrix is built over the result. A plain, empty skin is shared by callers
 * of Default.
 */
#include "gui/qzguiskin.h"

#include "gui/qzguitexturematrix.h"

#include <cstring>

namespace
{
qzstring Text(const char* text)
{
    return qzstring::ConstructFromChars(std::strlen(text), text);
}
} // namespace

qzguiskin::qzguiskin(const char* typeName, std::initializer_list<const char*> elements, int32_t pointerShape,
                     int32_t preferredWidth, int32_t preferredHeight, const qzguimargin& outerMargin,
                     const qzguimargin& padding_, int32_t hitThreshold, uint64_t listSize)
    : type_name(Text(typeName))
    , pointer_shape(pointerShape)
    , preferred_width(preferredWidth)
    , preferred_height(preferredHeight)
    , outer_margin(outerMargin)
    , padding(padding_)
    , hit_threshold(hitThreshold)
{
    for (const char* name : elements)
    {
        element_names.PushBack(Text(name));
    }
    // Two names with a listSize of 6 gain four empty ones; a list already longer than listSize is
    // left whole.
    while (element_names.count < listSize)
    {
        element_names.PushBack(qzstring());
    }
    // Comes last because the matrix is handed the names' address and count, which must be final,
    // padding included.
    texture_matrix = std::make_unique<qzguitexturematrix>(element_names.data, element_names.count, &hit_threshold);
}

qzguiskin::~qzguiskin() = default;

const qzguiskin& qzguiskin::Default()
{
    // Made on first use: items are made long after the program entry, and no skin is needed before.
    static const qzguiskin skin("", {""}, 0, 0, 0, {}, {}, 0);
    return skin;
}
