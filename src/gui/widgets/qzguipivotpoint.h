#pragma once
#include "gui/base/qzguiitem.h"

// A point of a pivot plot that the user drags; selecting it (event 50) shows its selected look (skin variant 1),
// deselecting it (event 51) the plain one. Owned by its plot; render thread.
class qzguipivotpoint : public qzguiitem
{
public:
    std::string_view GetTypeName() const override { return "qzguipivotpoint"; }

    const qzguiskin& GetSkin() const override;

    void OnSelected() override;
    void OnUnselected() override;

    bool IsSelected() const { return m_Selected; }

private:
    bool m_Selected = false;
};
