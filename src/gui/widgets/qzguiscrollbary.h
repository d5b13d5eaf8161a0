#pragma once
#include "gui/widgets/qzguiscrollbaraxis.h"

// The vertical scroll bar a frame makes when its content is taller than its view. Render thread.
class qzguiscrollbary : public qzguiscrollbaraxis
{
public:
    explicit qzguiscrollbary(qzguiframe* owner)
        : qzguiscrollbaraxis(owner, 1)
    {
    }

    std::string_view GetTypeName() const override { return "qzguiscrollbary"; }

    int HandleEvent(int id, void* parameter) override;

    qzguiitem* FindScrollBarY() override { return this; }
};
