#pragma once
#include "gui/widgets/qzguiplot.h"

#include <cstdint>

class qzguipivotpoint;

// A plot whose curve is the piecewise-linear line through up to 64 draggable pivot points, kept in x order and
// inside the plot. In edit mode 1 a press within 16 pixels of the curve inserts a point that the same press drags
// on, and Backspace or Delete removes the selected one. A point's value position is its centre. The plot raises
// 36 with the point when one is pressed or dragged and 36 with none after an insertion; owners read the pivots
// then. The points are children of the plot. Render thread.
class qzguipivotplot : public qzguiplot
{
public:
    static constexpr int32_t kMaxPoints = 64;
    static constexpr int32_t kKeyBackspace = 264;
    static constexpr int32_t kKeyDelete = 266;

    // The curve of source (the plot's own pivot line when none) over x from xMinimum to 1; no points, edit mode 0,
    // focus mode 2 (the plot holds the focus for its points).
    qzguipivotplot(float xMinimum, float yMinimum, float yMaximum, qzguiobject* source = nullptr);

    std::string_view GetTypeName() const override { return "qzguipivotplot"; }

    void OnLeftDown() override;
    void OnChildEvent(qzguiobject* sender) override;

    float EvaluateCurve(float x) override { return Evaluate(x); }

    int OnKeyDown(int key, int modifiers, int character) override;

    // Deleting the children deletes the points: the plot forgets them.
    void DeleteAllChildren() override;
    void DeleteChildren() override;

    // Stores the edit mode, makes missing points, takes out the points beyond the count (negative, or arrays
    // missing, count as 0) and centres point i on the pixel nearest (x[i], y[i]).
    void SetPivots(int count, const float* x, const float* y, int editMode);
    // The first count points' centres in values; the answer is how many were written.
    int GetPivots(int count, float* x, float* y) const;
    // The y value of a point's centre; 0 for an index out of range.
    float GetPivotY(int index) const;
    // Makes a point at a free array place below the maximum; none when the place is taken or out of range. The
    // point count is the caller's to raise.
    qzguipivotpoint* AddPivotPoint(int index);
    // A point at the pixel (x, y) from the plot's corner, when that lies within 16 pixels of the curve and there
    // is room; it becomes the pressed item.
    void InsertPivotAt(int x, int y);
    // The pivot line: the first point's y left of it, the last point's right of it, 0 without points.
    float Evaluate(float x) const;

    int32_t GetPointCount() const { return m_PointCount; }

    qzguipivotpoint* GetPoint(int index) const;

    int32_t GetEditMode() const { return m_EditMode; }

    // 1 vertical drags only, 2 horizontal only, else free; for points made afterwards.
    void SetDragKind(int32_t kind) { m_DragKind = kind; }

    int32_t GetDragKind() const { return m_DragKind; }

    // Kept within 0 to 64.
    void SetMaxPoints(int32_t maximum);

    int32_t GetMaxPoints() const { return m_MaxPoints; }

private:
    void RemovePoint(int index);
    int CentreX(int index) const;
    int CentreY(int index) const;

    qzguipivotpoint* m_Points[kMaxPoints] = {}; // children of the plot, in x order; the first m_PointCount used
    int32_t m_PointCount = 0;
    int32_t m_EditMode = 0;
    int32_t m_DragKind = 0;
    int32_t m_MaxPoints = kMaxPoints;
};
