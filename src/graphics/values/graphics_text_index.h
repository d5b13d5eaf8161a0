#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/types/qzgetinput.h"
#include "physics/visual/qzgraphics.h"

// Output the position of the first Map entry equal to the Input text (case-sensitive), 0 when none is: a text
// state as a number for a selection. Owned by its model; the scene's thread.
class graphics_text_index : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_text_index, qzgraphics, "graphics_text_index");

    qztype& GetObjectType() const override;

    double GetOutput() const;

    qzgetinput<qzstring> m_Input;
    qzlist<qzstring> m_Map;
};
