#pragma once
#include "gui/base/qzguiframe.h"

class qzguibutton;

// The row of OK and Cancel, left to right, at the bottom of a dialog: their clicks raise 46 and 47 on the row. OK
// is the default button. Owned by its window; render thread.
class qzguiokcancelframe : public qzguiframe
{
public:
    qzguiokcancelframe();

    std::string_view GetTypeName() const override { return "qzguiokcancelframe"; }

    qzguibutton* GetOKButton() const { return m_OK; }

    qzguibutton* GetCancelButton() const { return m_Cancel; }

private:
    qzguibutton* m_OK = nullptr; // children
    qzguibutton* m_Cancel = nullptr;
};
