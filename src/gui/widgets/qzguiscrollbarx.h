#pragma once
#include "gui/widgets/qzguiscrollbaraxis.h"

// The horizontal scroll bar a frame makes when its content is wider than its view. Render thread.
class qzguiscrollbarx : public qzguiscrollbaraxis
{
public:
    explicit qzguiscrollbarx(qzguiframe* owner)
        : qzguiscrollbaraxis(owner, 0)
    {
    }

    std::string_view GetTypeName() const override { return "qzguiscrollbarx"; }

    int HandleEvent(int id, void* parameter) override;

    qzguiitem* FindScrollBarX() override { return this; }
};

// Makes frames build these bars (and the vertical ones) when they need them.
void qzguiscrollbars_Install();
