#pragma once
#include "gui/base/qzguiframe.h"

// A flow container: a column (0), a line (1), wrapping columns (2) or lines (4) of varying size, or uniform cells
// of the largest child filled column by column (3) or line by line (5). A mode above 5 lays nothing out.
class qzguilist : public qzguiframe
{
public:
    explicit qzguilist(int mode);
    ~qzguilist() override;

    std::string_view GetTypeName() const override { return "qzguilist"; }

    void PlaceLayoutChildren() override;
    void PlaceAxis(int axis) override;
    void LayoutAxis(int axis) override;
    // Without the frame's flow rules: no nested frames when the direction changes.
    void AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight) override;

    // Appends, then moves the item before the child at the index in all four child lists; an index at or past
    // the end leaves it last.
    virtual void InsertAt(int index, qzguiitem* item, int code, const qzguimargin& margin, int weight);

    virtual void Reserved() {}

    virtual void Clear();

    void Layout();

    int32_t GetMode() const { return m_Mode; }

    int32_t GetLargestWidth() const { return m_LargestWidth; }

    int32_t GetLargestHeight() const { return m_LargestHeight; }

private:
    int32_t m_Mode = 0;
    int32_t m_LargestWidth = 0;
    int32_t m_LargestHeight = 0;
};
