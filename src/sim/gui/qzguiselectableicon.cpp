/*
 * Builds an entry by wrapping picture and caption in one icon frame, inset by 2 at left and right.
 */
#include "sim/gui/qzguiselectableicon.h"

#include "gui/widgets/qzguiiconframe.h"
#include "gui/widgets/qzguipicture.h"

qzguiselectableicon::qzguiselectableicon(qzguipicture* picture, const qzstring& text)
    : qzguiselectorframe(0)
    , m_IconFrame(new qzguiiconframe(picture, text, 0))
{
    AddChild(m_IconFrame, 4, qzguimargin(2, 2, 0, 0), 1);
}
