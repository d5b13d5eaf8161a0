#pragma once
#include "sim/gui/qzguiselectableicon.h"

class qzsceneryfolder;

// One folder of the scenery picker's folder pane. Points to its folder, which the picker owns for as long as the
// item lives. Render thread.
class qzeasysceneryfolder : public qzguiselectableicon
{
public:
    qzeasysceneryfolder(qzguipicture* picture, const qzstring& text, qzsceneryfolder* folder)
        : qzguiselectableicon(picture, text)
        , m_Folder(folder)
    {
    }

    std::string_view GetTypeName() const override { return "qzeasysceneryfolder"; }

    qzsceneryfolder* GetFolder() const { return m_Folder; }

private:
    qzsceneryfolder* m_Folder = nullptr; // not owned
};
