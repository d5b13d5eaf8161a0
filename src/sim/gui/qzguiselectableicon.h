#pragma once
#include "gui/widgets/qzguiselectorframe.h"

class qzguiiconframe;
class qzguipicture;

// A selectable entry made of a picture with a caption to its right, selected when pressed: the aircraft picker's
// folder entries. Owned by its list; render thread.
class qzguiselectableicon : public qzguiselectorframe
{
public:
    // The picture (may be none) goes into the icon frame, which becomes this entry's child.
    qzguiselectableicon(qzguipicture* picture, const qzstring& text);

    std::string_view GetTypeName() const override { return "qzguiselectableicon"; }

    qzguiiconframe* GetIconFrame() const { return m_IconFrame; }

private:
    qzguiiconframe* m_IconFrame = nullptr; // a child
};
