#pragma once
#include "gui/base/qzguiframe.h"

// A group box: a skinned frame around its children with a header (a text, or any item such as a check box) set
// into a gap of its top border, centred on the border line. The header sits in a strip frame that fits it.
// Owned by its frame; render thread.
class qzguiframebox : public qzguiframe
{
public:
    // Blank space between the border line's ends and the header, on each side, in pixels.
    static constexpr int32_t kGapEnd = 4;

    // A left-aligned text as header.
    explicit qzguiframebox(const qzstring& header);
    // The header item becomes a child of the strip.
    explicit qzguiframebox(qzguiitem* header);

    std::string_view GetTypeName() const override { return "qzguiframebox"; }

    const qzguiskin& GetSkin() const override;

    // Horizontally: the strip first, its margins from the gap geometry, then the box; vertically the box, then
    // the strip.
    void LayoutAxis(int axis) override;
    // The gap follows the strip wherever placement put it, so it is always as wide as the header.
    void PlaceLayoutChildren() override;

    qzguiitem* GetHeader() const { return m_Header; }

    qzguiframe* GetHeaderStrip() const { return m_Strip; }

protected:
    // The shared body of the constructors, for makers of other headers.
    void BuildFrame(qzguiitem* header);

private:
    // Where the gap may begin: the opaque width of the skin's left column, 0 without a skin.
    int32_t GapOffset() const;
    int32_t RightCornerWidth() const;
    void FitStripMargins();

    qzguiitem* m_Header = nullptr; // child of the strip
    qzguiframe* m_Strip = nullptr; // a child
};
