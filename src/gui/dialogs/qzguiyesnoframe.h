#pragma once
#include "gui/base/qzguiframe.h"

class qzguibutton;

// The row of Yes and No, left to right, at the bottom of a question: their clicks raise 66 and 67 on the row, which
// no handler takes, only bindings. Yes is the default button. Owned by its window; render thread.
class qzguiyesnoframe : public qzguiframe
{
public:
    qzguiyesnoframe();

    std::string_view GetTypeName() const override { return "qzguiyesnoframe"; }

    qzguibutton* GetYesButton() const { return m_Yes; }

    qzguibutton* GetNoButton() const { return m_No; }

private:
    qzguibutton* m_Yes = nullptr; // children
    qzguibutton* m_No = nullptr;
};
