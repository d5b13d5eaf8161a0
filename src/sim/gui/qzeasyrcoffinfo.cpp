/*
 * Holds back a notice that is requested over and over: Close sets m_Countdown, and each Open then
 * uses up one count without showing the window.
 */
#include "sim/gui/qzeasyrcoffinfo.h"

#include "gui/widgets/qzguicheckbox.h"
#include "sim/gui/qzeasyrcoffwarning.h"
#include "sim/gui/qzeasysetup_texts.h"

qzeasyrcoffinfo::qzeasyrcoffinfo(const qzstring& title, const qzstring& text)
    : qzguimessagebox(title, text)
{
    m_NeverShow = new qzguicheckbox(qzeasysetup_TextNeverShow.GetText());
    AddChild(m_NeverShow, 12, qzguimargin(8), 1);
    AddCloseButton();
}

void qzeasyrcoffinfo::Open()
{
    if (m_NeverShow->IsChecked())
    {
        return;
    }
    if (m_Countdown > 0)
    {
        --m_Countdown;
        return;
    }
    qzguiwindow::Open();
}

void qzeasyrcoffinfo::Close()
{
    m_Countdown = kSuppressedOpens;
    qzguiwindow::Close();
}

void qzeasyrcoffinfo::OnPeriodic()
{
    if (qzeasysetup_DeviceHasChannels(m_Controller))
    {
        // The base class's Close, because this class's own would start the countdown again.
        qzguiwindow::Close();
        m_Countdown = 0;
    }
}
