/*
 * Gives a pull-down's entry its skin and access to the note in its right column.
 */
#include "gui/dialogs/qzguipulldownselector.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"

qzguipulldownselector::qzguipulldownselector(int entryMode)
    : qzguiselectorframe(entryMode)
{
    ApplySkin();
}

const qzguiskin& qzguipulldownselector::GetSkin() const
{
    return qzguiskin_PullDownSelector();
}

void qzguipulldownselector::SetNote(const qzstring& note)
{
    // An unchanged note skips the relayout; a new one may need a different width.
    if (m_Note != nullptr && m_Note->GetText() != note)
    {
        m_Note->SetText(note);
        Relayout();
    }
}

const qzstring& qzguipulldownselector::GetNote() const
{
    // Static because a reference is returned, which must outlive the call.
    static const qzstring kNone;
    return m_Note != nullptr ? m_Note->GetText() : kNone;
}
