#pragma once
#include "gui/base/qzguiframe.h"

// The raised frame of pages (tab frames build on it); no behaviour of its own. Owned by its frame; render thread.
class qzguiupframe : public qzguiframe
{
public:
    qzguiupframe();

    std::string_view GetTypeName() const override { return "qzguiupframe"; }

    const qzguiskin& GetSkin() const override;
};
