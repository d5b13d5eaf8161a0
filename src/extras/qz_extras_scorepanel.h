#pragma once
#include "extras/qz_extras_typename.h"
#include "gui/base/qzguiframe.h"

#include <cstdint>

class qzguidownframe;
class qzguitext;
class qzstring;
struct qzvector4f;

// The score panel of a contest or trainer window: a header block of four lines over four pilot blocks ("P1:" to
// "P4:"), each with four lines; line 1 of a pilot block is that pilot's status. Owned by its window; render thread.
class qz_extras_scorepanel : public qzguiframe, public qz_extras_typename
{
public:
    static constexpr int32_t kLines = 4;
    static constexpr int32_t kPilots = 4;

    qz_extras_scorepanel();

    // Shows the first count pilot blocks (clamped to 0..4) and hides the others.
    void SetVisiblePilots(int32_t count);

    // Line 1..4 of the header or of pilot block 1..4; anything else changes nothing. The colour follows the text.
    void SetHeaderLine(int32_t line, const qzstring& text, const qzvector4f& colour);
    void SetPilotLine(int32_t pilot, int32_t line, const qzstring& text, const qzvector4f& colour);

    // The width a pilot block needs to show its label and this line whole.
    int GetWidestPilotBlock(const qzstring& line) const;

    // Null outside the ranges above.
    qzguitext* GetHeaderLine(int32_t line) const;
    qzguitext* GetPilotLine(int32_t pilot, int32_t line) const;
    qzguidownframe* GetPilotBlock(int32_t pilot) const;
    qzguitext* GetPilotLabel(int32_t pilot) const;

    qzguidownframe* GetHeaderBlock() const { return m_Header; }

private:
    qzguidownframe* m_Header = nullptr;            // children
    qzguidownframe* m_Blocks[kPilots] = {};        // pilot blocks 1..4 at 0..3
    qzguitext* m_HeaderLines[kLines] = {};         // children of the header block
    qzguitext* m_PilotLines[kPilots][kLines] = {}; // children of the pilot blocks
    qzguitext* m_Labels[kPilots] = {};             // "P1:" to "P4:", children of the pilot blocks
};
