#pragma once
#include "gui/base/qzguiframe.h"

class qzguibutton;

// The row of one Cancel button at the bottom of a dialog: its click raises 47 on the row. No default button, so
// Return never cancels. Owned by its window; render thread.
class qzguicancelframe : public qzguiframe
{
public:
    qzguicancelframe();

    std::string_view GetTypeName() const override { return "qzguicancelframe"; }

    qzguibutton* GetCancelButton() const { return m_Cancel; }

private:
    qzguibutton* m_Cancel = nullptr; // children
};
