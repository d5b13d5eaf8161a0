#pragma once
#include "gui/base/qzguiwindow.h"

class qzguiokframe;
class qzguitext;

// A small modal window with a title, a message, an optional line under it and an OK button. Made once by its owner
// and kept: SetText fills it, Open shows it. OK raises 46 on the box and then closes it, so an owner's reaction
// bound to the box's 46 runs while the box is still open. Owned by its parent; render thread.
class qzguimessagebox : public qzguiwindow
{
public:
    qzguimessagebox(const qzstring& title, const qzstring& message);

    std::string_view GetTypeName() const override { return "qzguimessagebox"; }

    // The message; the title stays.
    void SetText(const qzstring& text) override;

    qzguiokframe* GetOKFrame() const { return m_OKFrame; }

    qzguitext* GetMessageText() const { return m_Message; }

    // Empty when made; owners may fill it.
    qzguitext* GetSecondText() const { return m_Second; }

private:
    qzguiokframe* m_OKFrame = nullptr; // children of the content frame
    qzguitext* m_Message = nullptr;
    qzguitext* m_Second = nullptr;
};
