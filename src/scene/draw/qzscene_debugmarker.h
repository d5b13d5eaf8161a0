#pragma once
#include <cstdint>

// The debug markers that frame the scene's drawing steps, sent through the current renderer (nothing without
// one), and the text of a marker that carries a name or a number. Marker texts are ASCII of at most 63
// characters: names come from files and may hold any byte. Render thread.
class qzscene_debugmarker
{
public:
    static constexpr uint64_t kMaxLength = 63;

    // Whether the renderer's debug output is on; markers that carry names are only built then.
    static bool IsOutputOn();
    static void Begin(const char* text);
    static void End(const char* text);

    // Appends as much as fits; bytes of 128 and above become '?'. The text stays terminated.
    qzscene_debugmarker& Append(const char* text, uint64_t length);
    qzscene_debugmarker& Append(const char* text); // zero-terminated; null appends nothing
    qzscene_debugmarker& AppendNumber(uint64_t value);

    const char* GetText() const { return m_Text; }

    uint64_t GetLength() const { return m_Length; }

private:
    char m_Text[kMaxLength + 1] = {};
    uint64_t m_Length = 0;
};
