#pragma once
#include "sim/gui/qzguiselectableicon.h"

class qzmodelfolder;

// One folder of the aircraft picker's folder pane. Points to its folder record, which the picker owns for as long
// as the entry lives. Render thread.
class qzeasymodelfolder : public qzguiselectableicon
{
public:
    qzeasymodelfolder(qzguipicture* picture, const qzstring& text, qzmodelfolder* folder)
        : qzguiselectableicon(picture, text)
        , m_Folder(folder)
    {
    }

    std::string_view GetTypeName() const override { return "qzeasymodelfolder"; }

    qzmodelfolder* GetFolder() const { return m_Folder; }

private:
    qzmodelfolder* m_Folder = nullptr; // not owned
};
