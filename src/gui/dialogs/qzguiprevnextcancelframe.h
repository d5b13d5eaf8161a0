#pragma once
#include "gui/base/qzguiframe.h"

class qzguibutton;

// The row of a step-by-step dialog: Previous, Next and Cancel, left to right, raising 48, 49 and 47 on the row. Next
// is the default button; owners show, hide, enable and relabel the buttons as the steps go. Owned by its window;
// render thread.
class qzguiprevnextcancelframe : public qzguiframe
{
public:
    qzguiprevnextcancelframe();

    std::string_view GetTypeName() const override { return "qzguiprevnextcancelframe"; }

    qzguibutton* GetPreviousButton() const { return m_Previous; }

    qzguibutton* GetNextButton() const { return m_Next; }

    qzguibutton* GetCancelButton() const { return m_Cancel; }

private:
    qzguibutton* m_Previous = nullptr; // children
    qzguibutton* m_Next = nullptr;
    qzguibutton* m_Cancel = nullptr;
};
