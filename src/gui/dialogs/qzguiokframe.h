#pragma once
#include "gui/base/qzguiframe.h"

class qzguibutton;

// The row of one OK button at the bottom of a dialog: a click on the button raises 46 on the row, and so does a 46
// sent to the button itself (owners that drive the button send that). OK is the default button. Owned by its
// window; render thread.
class qzguiokframe : public qzguiframe
{
public:
    qzguiokframe();

    std::string_view GetTypeName() const override { return "qzguiokframe"; }

    qzguibutton* GetOKButton() const { return m_OK; }

private:
    qzguibutton* m_OK = nullptr; // children
};
