#pragma once
#include "core/strings/qzstring.h"
#include "core/threads/qzmessagepumpid.h"
#include "physics/visual/qzgraphics.h"

// Holds the last text of one model message (8-bit characters, each widened to one unit) and offers it as Output.
// Owned by its model; the scene's thread.
class graphics_input_text : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_input_text, qzgraphics, "graphics_input_text");

    qztype& GetObjectType() const override;
    // The payload up to its size or its first zero byte, whichever comes first.
    bool HandleMessage(const qzgraphics_message& message) override;

    const qzstring& GetOutput() const { return m_Text; }

    qzmessagepumpid m_InputID;
    qzstring m_Text;
};
