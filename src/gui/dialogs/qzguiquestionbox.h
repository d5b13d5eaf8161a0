#pragma once
#include "gui/base/qzguiwindow.h"

class qzguitext;
class qzguiyesnoframe;

// A small modal window with a title, a question and Yes and No buttons, shown centred on the root screen it joins
// when made. Yes raises 66 on the box, No 67; the box closes itself first, so an owner's reaction bound to either
// finds it closed. Made once by its owner and kept; SetText fills it, Open shows it. Owned by the root screen;
// render thread.
class qzguiquestionbox : public qzguiwindow
{
public:
    qzguiquestionbox(const qzstring& title, const qzstring& question);

    std::string_view GetTypeName() const override { return "qzguiquestionbox"; }

    // The question; the title stays.
    void SetText(const qzstring& text) override;

    qzguiyesnoframe* GetYesNoFrame() const { return m_YesNoFrame; }

    qzguitext* GetQuestionText() const { return m_Question; }

private:
    qzguiyesnoframe* m_YesNoFrame = nullptr; // children of the content frame
    qzguitext* m_Question = nullptr;
};
