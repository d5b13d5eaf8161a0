/*
 * Lays out the score display: a header block above one block per pilot, each pilot block with a
 * label on the left and a stack of lines beside it. The constructor creates all the text items
 * once, empty; later calls change text and colour or open and close blocks. Pilots and lines are
 * numbered from 1 in the setters and getters, and a number out of range is ignored or gives null.
 */
#include "extras/qz_extras_scorepanel.h"

#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguimargin.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguidownframe.h"

#include <cstdio>

namespace
{
constexpr int kScoreFontSize = 14;
constexpr int kScoreTop = 7;  // stacked from the top
constexpr int kScoreLeft = 4; // flowing from the left
constexpr int kScoreTopLeft = 12;

// The lines take their colours with their texts, light ones on a light frame: a dark outline keeps them legible.
// The block labels stay black on the frame.
constexpr int kScoreOutlined = 5;

qzguitext* MakeScoreLine(const qzstring& text)
{
    return new qzguitext(text, 0, kScoreFontSize, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, kScoreOutlined);
}

qzguitext* MakeScoreLabel(const qzstring& text)
{
    return new qzguitext(text, 0, kScoreFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}

qzguidownframe* MakeScoreBlock()
{
    auto* block = new qzguidownframe;
    block->SetSizing(1, 4);
    block->SetNaturalSize(0, 24);
    block->SetExtraPadding(qzguimargin(2));
    return block;
}

// Checks one-based numbers: with a count of 2, it accepts 1 and 2 and rejects 0 and 3.
bool ValidScoreIndex(int32_t index, int32_t count)
{
    return index >= 1 && index <= count;
}
} // namespace

qz_extras_scorepanel::qz_extras_scorepanel()
{
    SetNaturalSize(0, 10);
    SetSizing(1, 4);

    m_Header = MakeScoreBlock();
    AddChild(m_Header, kScoreTop, {}, 1);
    // Iterating by reference stores each new item in the member array, which the getters read
    // later.
    for (qzguitext*& line : m_HeaderLines)
    {
        line = MakeScoreLine(qzstring());
        m_Header->AddChild(line, kScoreTop, {}, 1);
    }

    for (int32_t pilot = 0; pilot < kPilots; ++pilot)
    {
        qzguidownframe* block = MakeScoreBlock();
        m_Blocks[pilot] = block;
        AddChild(block, kScoreTop, {}, 1);
        char label[16];
        // Pilot index 0 becomes "P1:". The longest int takes 11 characters, so with the P, the
        // colon and the terminator 14 of the 16 bytes suffice.
        std::snprintf(label, sizeof label, "P%d:", int(pilot + 1));
        m_Labels[pilot] = MakeScoreLabel(qzstring::ConstructFromChars(sizeof label, label));
        block->AddChild(m_Labels[pilot], kScoreLeft, qzguimargin(2), 1);
        // The lines get a frame of their own so that they stack beside the label; added straight
        // to the block, they would be laid out at the same level as it.
        auto* lines = new qzguiframe;
        lines->SetSizing(1, 4);
        block->AddChild(lines, kScoreLeft, qzguimargin(2), 1);
        for (qzguitext*& line : m_PilotLines[pilot])
        {
            line = MakeScoreLine(qzstring());
            lines->AddChild(line, kScoreTopLeft, {}, 1);
        }
    }
}

// Takes a number of pilots, not an index: 1 opens the first block and closes the rest, 0 or less
// closes all, and a count above kPilots opens all.
void qz_extras_scorepanel::SetVisiblePilots(int32_t count)
{
    for (int32_t pilot = 0; pilot < kPilots; ++pilot)
    {
        if (pilot < count)
        {
            m_Blocks[pilot]->Open();
        }
        else
        {
            m_Blocks[pilot]->Close();
        }
    }
}

void qz_extras_scorepanel::SetHeaderLine(int32_t line, const qzstring& text, const qzvector4f& colour)
{
    if (qzguitext* item = GetHeaderLine(line))
    {
        item->SetText(text);
        item->SetColour(colour);
    }
}

void qz_extras_scorepanel::SetPilotLine(int32_t pilot, int32_t line, const qzstring& text, const qzvector4f& colour)
{
    if (qzguitext* item = GetPilotLine(pilot, line))
    {
        item->SetText(text);
        item->SetColour(colour);
    }
}

int qz_extras_scorepanel::GetWidestPilotBlock(const qzstring& line) const
{
    // Measured on a line of its own: the panel's lines keep their texts.
    qzguitext probe(line, 0, kScoreFontSize, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
    probe.Relayout();
    const qzguimargin& padding = m_Blocks[0]->GetPadding();
    // The 4 * 2 is the margin of 2 on both sides of the label and of the lines frame, 8 in all. A
    // label 20 wide, a text 100 wide and padding of 2 on each side give 20 + 100 + 8 + 4 = 132.
    // The first block stands for the others.
    return m_Labels[0]->GetOuterSize(0) + probe.GetOuterSize(0) + 4 * 2 + padding.left + padding.right;
}

qzguitext* qz_extras_scorepanel::GetHeaderLine(int32_t line) const
{
    return ValidScoreIndex(line, kLines) ? m_HeaderLines[line - 1] : nullptr;
}

qzguitext* qz_extras_scorepanel::GetPilotLine(int32_t pilot, int32_t line) const
{
    return ValidScoreIndex(pilot, kPilots) && ValidScoreIndex(line, kLines) ? m_PilotLines[pilot - 1][line - 1]
                                                                            : nullptr;
}

qzguidownframe* qz_extras_scorepanel::GetPilotBlock(int32_t pilot) const
{
    return ValidScoreIndex(pilot, kPilots) ? m_Blocks[pilot - 1] : nullptr;
}

qzguitext* qz_extras_scorepanel::GetPilotLabel(int32_t pilot) const
{
    return ValidScoreIndex(pilot, kPilots) ? m_Labels[pilot - 1] : nullptr;
}
